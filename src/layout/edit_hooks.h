// What a layout operation needs from the editor around it: an undo snapshot of the staves it
// is about to change, the modified mark, and the page image's width.
#pragma once

namespace nv {

class LayoutHooks {
public:
    virtual ~LayoutHooks() = default;
    // Records staves first..last so that the change can be undone.
    virtual void saveStaves(int first, int last) {}
    virtual void markModified() {}
    // The width of the page image in units; objects beyond it are off the paper.
    virtual int pageWidth() const { return 1 << 30; }
};

} // namespace nv

// What a layout operation needs from the editor around it: undo snapshots of the staves it is
// about to change, the modified mark, and the page image's size.
#pragma once

namespace nv {

class LayoutHooks {
public:
    virtual ~LayoutHooks() = default;
    // Records staves first..last so that the change can be undone as one step.
    virtual void saveStaves(int first, int last) {}
    // The finer snapshots the stave operations take, with the undo kinds of the undo ring:
    // one stave; a group of n headed by `stave`; staves first..last.
    virtual void saveStave(int stave, int kind) {}
    virtual void saveStaveGroup(int stave, int kind, int n) {}
    virtual void saveStaveRange(int first, int last, int kind) {}
    virtual void markModified() {}
    // The width of the page image in units; objects beyond it are off the paper.
    virtual int pageWidth() const { return 1 << 30; }
};

} // namespace nv

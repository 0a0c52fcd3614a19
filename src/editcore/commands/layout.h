// The layout commands of the score window that work with the mouse: compressing a system by a
// drag from the cursor, with the limit marker drawn over the page while the button is held.
#pragma once

#include <functional>
#include <optional>

#include "editcore/outputs.h"
#include "layout/compress_align.h"
#include "layout/edit_hooks.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::editcore {

class EditContext;

// Layout hooks that hand snapshots and the modified mark to the editor.
class EditorLayoutHooks : public LayoutHooks {
public:
    EditorLayoutHooks(std::function<void(int, int)> save, std::function<void()> modified, int pageWidth)
        : m_save(std::move(save)), m_modified(std::move(modified)), m_width(pageWidth) {}
    void saveStaves(int first, int last) override { m_save(first, last); }
    void saveStave(int stave, int) override { m_save(stave, stave); }
    void saveStaveGroup(int stave, int, int n) override { m_save(stave, stave + std::max(n, 1) - 1); }
    void saveStaveRange(int first, int last, int) override { m_save(first, last); }
    void markModified() override { m_modified(); }
    int pageWidth() const override { return m_width; }

private:
    std::function<void(int, int)> m_save;
    std::function<void()> m_modified;
    int m_width;
};

// The hooks through which a layout operation keeps for undo the staves it names and marks the
// score modified.
EditorLayoutHooks LayoutHooksOf(EditContext& ctx);

// "Neaten this system", "Neaten this page", "Neaten whole score" and "Neaten Bars...": the left
// spacing and the durational factor the dialog last chose are kept for the window.
class Neatening {
public:
    explicit Neatening(int factor) : m_factor(factor) {}
    // `extent` is a neaten level, or -1 for the "Neaten Stave(s)" dialog first.
    void run(EditContext& ctx, int extent);

private:
    int m_leftSpacing = 1;
    int m_factor = 500; // thousandths: 0 durational .. 1000 equal
};

// A compress drag: once the pointer, with the left button held, is more than 5 units left or
// right of the cursor, the direction is fixed and the compression starts; releasing the button
// compresses towards the release point.
class CompressDrag {
public:
    // The pointer moved to x with the left button held on the current stave: answers whether the
    // compression has started.
    bool move(EditContext& ctx, int x);
    // The button was released at x: the system is compressed (kept for undo through the
    // context) and Music mode comes back.
    void release(EditContext& ctx, int x);
    void cancel();
    bool started() const { return m_state.active(); }
    int anchor() const { return m_anchor; }
    // The limit marker: a red line two units thick, inverted, across the system.
    std::optional<OverlayItem> marker() const;

private:
    CompressState m_state;
    int m_anchor = 0;
    bool m_tried = false; // a start was attempted (and answered) during this drag
};

} // namespace nv::editcore

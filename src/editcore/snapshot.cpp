// What the window shows besides the page: commands, tool bar, pointer, hints, caption, the main
// window's info line and mode panel, and the overlay drawn over the page.
#include <cstdlib>

#include <algorithm>

#include "editcore/commands/navigation.h"
#include "editcore/controller.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"

namespace nv::editcore {

namespace {

// Maps the note defaults' stem code 0..3 to its mode panel word; any code outside that range reads
// as "Auto", the same as code 3.
std::string_view noteStemName(int stem) {
    static constexpr std::string_view names[] = {"Up", "Down", "None", "Auto"};
    return stem >= 0 && stem < 4 ? names[stem] : "Auto";
}

// Style codes 0..5 index the table; anything else, negative or 6 and up, shows as "Normal".
std::string_view noteStyleName(int style) {
    static constexpr std::string_view names[] = {"Normal",  "Small",    "Style 3",
                                                 "Style 4", "X-headed", "Acciacc"};
    return style >= 0 && style < 6 ? names[style] : "Normal";
}

} // namespace

// Builds the mode panel text. Music mode joins the default duration, stem and style with " | ", so
// stem 1 and style 4 end in "| Down | X-headed". Modes without a case of their own, and Text mode
// when not entering a lyric, fall out of the switch to the generic suffix message built from the
// mode's name; only Nothing gives an empty string.
std::string EditorController::modeText() const {
    switch (m_state.Mode) {
    case EditMode::Music: {
        const NoteDefaults& d = m_state.noteDefaults;
        return std::string(DurationName(d.duration, m_options.american)) + " | " +
               std::string(noteStemName(d.stem)) + " | " + std::string(noteStyleName(d.style));
    }
    case EditMode::Selecting:
        // One selected object gets its own wording; zero or several use the counted message.
        return m_selection.size() == 1 ? std::string(MessageText(msg::ModeSelectingOne))
                                       : Message(msg::ModeSelecting, static_cast<int>(m_selection.size()));
    case EditMode::Text:
        if (m_drawingTools.lyric()) return std::string(MessageText(msg::ModeLyric));
        break;
    case EditMode::MovingObject:
        return std::string(MessageText(msg::ModeMovingObject));
    case EditMode::Movestave:
        return std::string(MessageText(msg::ModeMovingStave));
    case EditMode::Justify:
        return std::string(MessageText(msg::ModeJustifying));
    case EditMode::BlockVb:
        return std::string(MessageText(msg::ModeMovingBlock));
    case EditMode::BlockCpy:
        return std::string(MessageText(msg::ModeCopyingBlock));
    case EditMode::Compressing:
        return std::string(MessageText(msg::ModeCompressing));
    case EditMode::Dragging:
        return std::string(MessageText(msg::ModeDragging));
    case EditMode::Saving:
        return std::string(MessageText(msg::ModeSavingFile));
    case EditMode::Nothing:
        return {};
    default:
        break;
    }
    return Message(msg::ModeSuffix, ModeName(m_state.Mode));
}

// Fills the info line and reports through `italic` whether it is slanted; this method always
// clears the flag itself. No score, or mode Nothing, gives an empty line, and the two block modes
// hand the whole text to the block mode.
std::string EditorController::infoText(bool& italic) const {
    italic = false;
    if (!m_score || m_state.Mode == EditMode::Nothing) return {};
    if (m_state.Mode == EditMode::BlockVb || m_state.Mode == EditMode::BlockCpy)
        return m_blockMode.infoText(*m_score);
    // Stave 0 is the header and footer stave, so it shows only its object count instead of system
    // and stave numbers.
    if (m_state.CurrentStave == 0)
        return Message(msg::InfoHeadFoot, static_cast<int>(m_score->staves[0].Nobjec));
    int s = m_state.CurrentStave;
    const StaveTable& staves = m_score->staves;
    // Arguments in order: the current stave's system number, the number of systems, the stave
    // number, the stave count and the stave's object count.
    return Message(msg::InfoMusic, staves.SystemNumberOf(s), staves.NumberOfSystems(), s, m_score->Nstaves(),
                   static_cast<int>(staves[s].Nobjec));
}

// Decides which commands are enabled and which are checked, from the mode, the current stave and
// its page. The rules run in order and a later set call replaces an earlier one, so the first loop
// gives every action the Music-mode default and the specific rules after it narrow or widen that.
void EditorController::computeActions(UiSnapshot& snap) const {
    EditMode mode = m_state.Mode;
    bool music = mode == EditMode::Music;
    bool headFoot = IsHeadFoot(mode);
    int s = m_state.CurrentStave;
    int page = m_score ? PageOfStave(*m_score, s) : 0;
    int nstaves = m_score ? m_score->Nstaves() : 0;
    // Every enable is also tied to having a score, so with no score open no command is enabled,
    // whatever the rule says.
    auto set = [&](Act a, bool enabled) {
        snap.actions[static_cast<size_t>(a)].enabled = enabled && m_score;
    };
    // Every command works in Music mode unless a rule below says otherwise.
    for (const ActionInfo& info : AllActions()) set(info.id, music);

    set(Act::Music, mode != EditMode::Music && mode != EditMode::Nothing && mode != EditMode::Saving);
    // One drawing mode leads to another when nothing is under way in it.
    const bool switching = leavesFreely();
    set(Act::TextMode, music || headFoot || switching);
    set(Act::Lyric, music || switching);
    // Each drawing mode can be entered from Music, or from another mode whenever leavesFreely
    // reports that nothing is pending there.
    for (Act a :
         {Act::SymbolMode, Act::LineMode, Act::CurveMode, Act::HairpinMode, Act::ShapeMode, Act::BlockMode})
        set(a, music || switching);
    set(Act::HeadFoot, music || headFoot);
    set(Act::Preview, music || mode == EditMode::Preview);
    set(Act::Close, music || mode == EditMode::Preview);
    set(Act::ToggleEdit, music || headFoot);
    set(Act::Undo, music && m_ports.undo.canUndo());
    set(Act::Redo, music && m_ports.undo.canRedo());
    // Clefs, key and time signatures go on a music stave, so stave 0 (header and footer) rules
    // them out.
    bool entry = music && s >= 1;
    set(Act::AddClef, entry);
    set(Act::AddKeysig, entry);
    set(Act::AddTimesig, entry);
    set(Act::AddEnding, entry || (mode == EditMode::Selecting && !m_selection.empty()));
    set(Act::NextPage, music && page >= 1 && page < PageCount(*m_score));
    set(Act::PrevPage, music && page > 1);
    set(Act::Top, music && s > 1);
    set(Act::End, music && nstaves >= 2 && s < nstaves);
    set(Act::DeleteStave, music && nstaves >= 2);
    set(Act::NeatenScore, music && s >= 1 && !m_state.ProvisionalPending);
    // Saving parts and templates is for users past the first level.
    set(Act::SavePart, music && m_options.userLevel > 1);
    set(Act::SaveTemplate, music && m_options.userLevel > 1);
    // The bar-moving and joining rules read stave s and the stave after it, so they run only with
    // a score and a music stave selected.
    if (m_score && s >= 1) {
        // Bars move only between neighbouring systems of the same size.
        set(Act::MoveLastDown, music && CanMoveLastBarDown(m_score->staves, s));
        set(Act::MoveFirstUp, music && CanMoveFirstBarUp(m_score->staves, s));
        // Joins and braces: never from the last stave of a page.
        const Stave& st = m_score->staves[s];
        // The last stave of the score counts as last on its page, and testing s >= nstaves first
        // keeps staves[s + 1] from being read. Example: staves 4 and 5 on pages 2 and 3 make stave
        // 4 last on its page, so it cannot be joined down.
        bool lastOnPage = s >= nstaves || m_score->staves[s + 1].PageNum != st.PageNum;
        set(Act::JoinDown, music && !lastOnPage && !st.JoinNext);
        set(Act::NoJoinDown, music && !lastOnPage && st.JoinNext);
        set(Act::BraceBelow, music && !lastOnPage && st.JoinNext && !st.BraceNext);
        set(Act::NoBraceBelow, music && !lastOnPage && st.BraceNext);
    }

    // Checked marks are set apart from enabling: they show which mode or toggle is active even
    // where the command is greyed.
    auto check = [&](Act a, bool on) { snap.actions[static_cast<size_t>(a)].checked = on; };
    check(Act::TextMode, mode == EditMode::Text && !m_drawingTools.lyric());
    check(Act::Lyric, mode == EditMode::Text && m_drawingTools.lyric());
    check(Act::LineMode, mode == EditMode::Line);
    check(Act::SymbolMode, mode == EditMode::Symbol);
    // Every stage of block work, from waiting for a block through defining, selecting, moving and
    // copying it, marks the block command as active.
    check(Act::BlockMode, mode == EditMode::Blocksoon || mode == EditMode::DefBlock ||
                              mode == EditMode::Selecting || mode == EditMode::BlockVb ||
                              mode == EditMode::BlockCpy);
    check(Act::HairpinMode, mode == EditMode::Hairpin);
    check(Act::CurveMode, mode == EditMode::Curve);
    check(Act::ShapeMode, mode == EditMode::Drawing);
    check(Act::HeadFoot, headFoot);
    check(Act::Preview, mode == EditMode::Preview);
    check(Act::ToggleEdit, m_state.EditingReleased);
    check(Act::Rulers, m_rulers);
    set(Act::Rulers, music || mode == EditMode::Preview);

    // Hints come from the action table first. The Preview and ToggleEdit entries are then
    // overwritten, because their caption and hint depend on whether preview or editing is on.
    for (const ActionInfo& info : AllActions())
        snap.actions[static_cast<size_t>(info.id)].hint = std::string(info.hint);
    auto& preview = snap.actions[static_cast<size_t>(Act::Preview)];
    bool inPreview = mode == EditMode::Preview;
    preview.caption = std::string(MessageText(inPreview ? msg::CaptionClosePreview : msg::CaptionPreview));
    preview.hint = std::string(MessageText(inPreview ? msg::HintReturnNormal : msg::HintPreviewPage));
    snap.actions[static_cast<size_t>(Act::ToggleEdit)].hint =
        std::string(MessageText(m_state.EditingReleased ? msg::HintDisableEditing : msg::HintEnableEditing));
    // Block-related actions are settled last, so any value SetBlockActions writes stands over the
    // rules above.
    if (m_score) SetBlockActions(snap, *m_score, m_state, m_selection);
}

// Copies into one value everything the window draws besides the page: tool bar, pointer, caption,
// info and mode texts, page numbers, focus, selection, preview objects and drawing-tool settings,
// and finally the command states.
UiSnapshot EditorController::Snapshot() const {
    UiSnapshot snap;
    snap.mode = m_state.Mode;
    snap.toolBar = InfoOf(m_state.Mode).toolBar;
    snap.emptyToolBarText = m_emptyToolBarText;
    snap.cursor = m_pointer;
    // With hints off the instruction is sent empty; the stored instruction itself is left as it
    // is.
    snap.instruction = m_hintsOn ? m_instruction : std::string();
    snap.hintsOn = m_hintsOn;
    // The caption is the file name, with the modified suffix appended while the score is marked
    // modified.
    snap.caption = m_state.FileName + (m_state.Modified ? std::string(MessageText(msg::ModifiedSuffix)) : "");
    snap.infoText = infoText(snap.infoItalic);
    snap.modeText = modeText();
    snap.modeAlert = m_state.Mode == EditMode::Saving;
    snap.diagnosticText = m_options.diagnostics ? m_state.Diagnostic : std::string();
    // Page count and current page are 0 with no score, in mode Nothing and in the header/footer
    // modes, so those views show no page numbers.
    bool showsPages = m_score && m_state.Mode != EditMode::Nothing && !IsHeadFoot(m_state.Mode);
    snap.pageCount = showsPages ? PageCount(*m_score) : 0;
    snap.currentPage = showsPages ? m_state.CurrentPage : 0;
    snap.firstPageNumber = m_score ? m_score->header.Page1 : 1;
    snap.textKeysTaken = m_state.Mode == EditMode::Text;
    snap.toolbarMask = m_options.toolbarMask;
    if (m_provisional && m_score) {
        snap.provisionalStave = m_provisional->stave;
        // The provisional slot is the stave's object count at the time of the snapshot.
        snap.provisionalSlot = m_score->staves[m_provisional->stave].Nobjec;
    }
    // A focus needs a stave index of 0 or more and a slot of at least 1; otherwise the snapshot
    // keeps its default focus fields.
    if (m_score && m_state.FocusStave >= 0 && m_state.FocusIndex >= 1) {
        snap.focusStave = m_state.FocusStave;
        snap.focusSlot = m_state.FocusIndex;
    }
    snap.selected = m_selection;
    if (m_score) {
        int stave = -1;
        // previewObjects reports its stave through `stave`, and that stave is passed on only when
        // there are preview objects.
        snap.preview = m_drawingTools.previewObjects(m_score.get(), m_state, stave);
        if (!snap.preview.empty()) snap.previewStave = stave;
        snap.previewFont = m_drawingTools.state().font;
    }
    snap.lineThickness = m_drawingTools.state().lineThickness;
    snap.lineStyle = m_drawingTools.state().lineStyle;
    snap.curveThickness = m_drawingTools.state().curveThickness;
    snap.curveStyle = m_drawingTools.state().curveStyle;
    snap.hairpinThickness = m_drawingTools.state().hairpinThickness;
    snap.textFlags = m_drawingTools.state().flags;
    snap.lyric = m_drawingTools.lyric();
    computeActions(snap);
    return snap;
}

// Lists what is drawn over the page for the current mode: stave strings, the stave drag outline,
// the compression marker, the block rubber band, the attachment string and the stave cursor,
// followed by whatever block mode and inspection append. With no score or mode Nothing the list is
// empty.
std::vector<OverlayItem> EditorController::Overlay() const {
    std::vector<OverlayItem> items;
    if (!m_score || m_state.Mode == EditMode::Nothing) return items;
    int s = m_state.CurrentStave;
    // Only staves 1..Nstaves are music staves; stave 0 and out-of-range values get neither strings
    // nor cursor.
    bool haveStave = s >= 1 && s <= m_score->Nstaves();
    if (haveStave && ShowsStrings(m_state.Mode)) {
        OverlayItem lines{OverlayItem::Kind::StaveLines, Role::Strings};
        lines.stave = s;
        lines.y1 = m_score->staves[s].Ycoord;
        items.push_back(lines);
    }
    if (m_state.Mode == EditMode::Movestave)
        if (std::optional<OverlayItem> outline = m_staveDrag.outline(*m_score)) items.push_back(*outline);
    if (m_state.Mode == EditMode::Compressing)
        if (std::optional<OverlayItem> limit = m_compress.marker()) items.push_back(*limit);
    if (m_state.Mode == EditMode::DefBlock) {
        // The box runs from the corner where the drag began to the current mouse position,
        // whichever way the mouse has moved.
        OverlayItem box{OverlayItem::Kind::FilledBox, Role::Block, true};
        box.x1 = m_boxCorner.x;
        box.y1 = m_boxCorner.y;
        box.x2 = m_mouse.x;
        box.y2 = m_mouse.y;
        items.push_back(box);
    }
    if (haveStave && (m_state.Mode == EditMode::Line || m_state.Mode == EditMode::Curve ||
                      m_state.Mode == EditMode::Hairpin)) {
        // The attachment string: from the stave's centre line to the pointer, starting as far
        // to the left of the pointer as the pointer is from the line.
        const Stave& st = m_score->staves[s];
        OverlayItem string{OverlayItem::Kind::Line, Role::Strings, true};
        // Example: mouse at (300, 120) with the stave centre at 100 gives x1 = 300 - 20 = 280, as
        // far left as the pointer is below the line; near the stave ends the start is clamped to
        // LeftX..RightX.
        string.x1 = std::clamp(m_mouse.x - std::abs(m_mouse.y - st.Ycoord), static_cast<int>(st.LeftX),
                               static_cast<int>(st.RightX));
        string.y1 = st.Ycoord;
        string.x2 = m_mouse.x;
        string.y2 = m_mouse.y;
        items.push_back(string);
    }
    // The stave cursor hides while an object has the focus.
    bool focus = m_state.FocusStave >= 0 && m_state.FocusIndex >= 1;
    if (m_state.CursorShown && haveStave && !focus) {
        OverlayItem cursor{OverlayItem::Kind::StaveCursor, Role::Cursor, true};
        cursor.x1 = m_state.CursorX;
        cursor.y1 = m_score->staves[s].Ycoord;
        cursor.style = m_options.cursorType;
        // A configured thickness of 0 or less is drawn as 1.
        cursor.thickness = std::max(1, m_options.cursorThickness);
        items.push_back(cursor);
    }
    // Block mode and the inspector append after the rest, so their items come last in the list.
    m_blockMode.overlay(*m_score, m_state.Mode, m_selection, items);
    inspectOverlay(items);
    return items;
}

} // namespace nv::editcore

// The mode machine: SetMode with each mode's entry and exit work, the mode commands and the
// editing lock.
#include <algorithm>
#include <functional>

#include "editcore/commands/navigation.h"
#include "editcore/controller.h"
#include "layout/neaten.h"

#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "transpose/transpose.h"

namespace nv::editcore {

// Returns true, after telling the user to finish the provisional object first, while one is
// pending. Callers use it as a guard that ends the command: `if (refuseWhilePending()) return`.
bool EditorController::refuseWhilePending() {
    if (!m_state.ProvisionalPending) return false;
    m_ports.ui.suppressible(msg::FinishProvisionalFirst, 3, false, false);
    return true;
}

// The result checks the mode actually reached rather than just reporting success. SetMode can
// redirect Music to a header or footer screen, refuse Edit on a small stave, or fall back to Music
// when the symbol chooser is cancelled.
bool EditorController::RequestMode(EditMode mode) {
    if (refuseWhilePending()) return false;
    SetMode(mode);
    return m_state.Mode == mode;
}

// The steps run in this order: redirections, refusals, recording the previous mode, the exit work
// (only when going to Music), the entry work, starting the drawing tools, and refreshing the
// pointer.
void EditorController::SetMode(EditMode mode) {
    // Asking for the mode already in force does nothing, so no entry or exit work runs twice.
    if (mode == m_state.Mode) return;
    EditMode old = m_state.Mode;
    // A drag that began on the header or footer screen returns there.
    if (old == EditMode::Dragging && mode == EditMode::Music && IsHeadFoot(m_state.PreviousMode))
        mode = m_state.PreviousMode;
    // Without a current stave (the header and footer screens) Music means the screen that was
    // left for Text or a drag; the screens themselves are left by their own command.
    if (m_state.CurrentStave == 0 && mode == EditMode::Music && m_state.Loaded) {
        if (IsHeadFoot(old)) return;
        if (IsHeadFoot(m_state.PreviousMode)) mode = m_state.PreviousMode;
    }
    // A redirection above can name the mode that is already current, so the check is repeated.
    if (mode == old) return;
    // Edit is refused on a small stave, and the mode stays as it was. Only users below level 3 see
    // the warning.
    if (mode == EditMode::Edit && m_score && m_score->staves.exists(m_state.CurrentStave) &&
        m_state.CurrentStave > 0 && m_score->staves[m_state.CurrentStave].isSmall()) {
        if (m_options.userLevel < 3)
            m_ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::CannotEditSmallStave)));
        return;
    }
    // The previous mode is recorded before any entry work, because later redirections and
    // headFootCommand read it to find the screen to return to.
    m_state.PreviousMode = old;
    m_state.Mode = mode;
    // MovingObject keeps whatever pointer is current. Every other mode takes the pointer from its
    // table entry.
    if (mode != EditMode::MovingObject) m_pointer = InfoOf(mode).cursor;
    // The exit work of the old mode runs only on the way into Music. A move straight from one
    // drawing mode to another skips it.
    if (mode == EditMode::Music) enterMusicFrom(old);
    enterMode(mode, old);
    // enterMode may have called SetMode(Music) itself, for example when the symbol chooser is
    // cancelled. The tools are started only if the requested mode still stands.
    if (m_state.Mode == mode && m_score) {
        EditContext ctx = context();
        m_drawingTools.start(ctx, mode);
    }
    refreshMouseCursor();
}

// The exit work of the mode being left, done when Music is entered.
void EditorController::enterMusicFrom(EditMode old) {
    // Each case undoes what entering that mode set up. The shared tail after the switch runs for
    // every old mode.
    switch (old) {
    case EditMode::Edit:
        // The stave is tidied, and its whole system is redrawn rather than just the stave.
        if (m_score && m_state.CurrentStave > 0) {
            TidyStave(m_score->staves, m_state.CurrentStave, false);
            auto sys = m_score->staves.SystemOf(m_state.CurrentStave);
            requestRedrawStaves(sys.first, sys.last);
        }
        break;
    case EditMode::Text:
        if (m_state.CurrentStave > 0) requestRedrawStaves(m_state.CurrentStave, m_state.CurrentStave);
        m_drawingTools.leave();
        break;
    case EditMode::Blocksoon:
    case EditMode::DefBlock:
    case EditMode::Selecting:
    case EditMode::BlockVb:
    case EditMode::BlockCpy:
        // The block modes turned hints on through ShowInstruction, so they are switched off here.
        m_hintsOn = false;
        break;
    case EditMode::Preview:
        requestRedrawPage();
        break;
    default:
        break;
    }
    // The chosen symbol and shape are dropped on every return to Music. A later Symbol or Shape
    // entry therefore has to choose again.
    m_emptyToolBarText.clear();
    m_drawingTools.symbol().reset();
    m_drawingTools.shape().reset();
    // Coming back from a header or footer screen with no current stave, there is no stave to tidy
    // and no cursor to show. The instruction text is kept in this case.
    if (IsHeadFoot(old) && m_state.CurrentStave == 0) return;
    if (m_score && m_state.CurrentStave > 0 && m_score->staves.exists(m_state.CurrentStave))
        TidyStave(m_score->staves, m_state.CurrentStave, false);
    m_instruction.clear();
    // Every way back to Music shows the stave cursor again.
    if (m_state.Loaded) ShowCursor(true);
}

// Runs after Mode and PreviousMode have been set. The old mode matters only to Text and to the
// header and footer screens.
void EditorController::enterMode(EditMode mode, EditMode old) {
    switch (mode) {
    case EditMode::Blocksoon:
        m_emptyToolBarText = std::string(MessageText(msg::BlockDragBox));
        break;
    case EditMode::DefBlock:
        // DefBlock anchors the block's box at the mouse position at the moment of entry.
        m_boxCorner = m_mouse;
        break;
    case EditMode::Text:
        if (m_score) {
            EditContext ctx = context();
            m_drawingTools.enterText(ctx, old, m_mouse);
        }
        break;
    case EditMode::Symbol: {
        std::optional<SymbolChoice>& symbol = m_drawingTools.symbol();
        // When modeCommand has already chosen a symbol, it is kept. The dialog is shown only when
        // none is held. A cancelled dialog drops back to Music, and the return skips the
        // instruction.
        if (!symbol) {
            symbol = m_ports.dialogs.chooseSymbol();
            if (!symbol) {
                SetMode(EditMode::Music);
                return;
            }
        }
        if (symbol->instruction > 0) ShowInstruction(symbol->instruction);
        break;
    }
    case EditMode::Line:
    case EditMode::Curve:
    case EditMode::Hairpin:
        ShowCursor(false);
        ShowInstruction(InfoOf(mode).instruction);
        break;
    case EditMode::Drawing:
        ShowCursor(false);
        if (const auto& shape = m_drawingTools.shape())
            ShowInstruction(msg::InstrShapeRectangle + 2 * (shape->kind / 2));
        break;
    case EditMode::BlockVb:
    case EditMode::BlockCpy:
        ShowInstruction(InfoOf(mode).instruction);
        break;
    case EditMode::Head:
    case EditMode::Foot:
        // Back from a drag or from Text, the screen is already shown.
        if (old == EditMode::Music) {
            // The view is saved here, while CurrentStave is still set, so that headFootCommand can
            // restore the stave, page and cursor position later.
            m_savedView = {m_state.CurrentStave, m_state.CurrentPage, m_state.CursorX};
            ShowCursor(false);
            // Stave 0 marks the header and footer screens. Attachment is unbounded there.
            m_state.CurrentStave = 0;
            m_state.AttachTop = kUnboundedTop;
            m_state.AttachBottom = kUnboundedBottom;
            requestRedrawPage();
        }
        break;
    case EditMode::Preview:
        ShowCursor(false);
        requestRedrawPage();
        break;
    default:
        break;
    }
}

// True only in the listed drawing and block modes, and only while nothing is half made; for Curve,
// that means no curve has been started. Every other mode, Text included, returns false.
bool EditorController::leavesFreely() const {
    switch (m_state.Mode) {
    case EditMode::Blocksoon:
    case EditMode::Symbol:
    case EditMode::Line:
    case EditMode::Hairpin:
    case EditMode::Drawing:
        return !m_drawingTools.underWay();
    case EditMode::Curve:
        return !m_drawingTools.curveStarted();
    default:
        return false;
    }
}

void EditorController::modeCommand(EditMode mode) {
    // The drawing modes start only from Music (Text also from the header and footer screens),
    // and never while a grey object waits to be completed or abandoned. A drawing mode with
    // nothing half made is left on the way, as its Esc would leave it (Text keeps the keys it
    // is typed with).
    if (mode != m_state.Mode && leavesFreely()) SetMode(EditMode::Music);
    // For example, in Line mode with nothing drawn, the Curve command first returns to Music and
    // so passes this check. In Text mode, the Line command passes neither test and does nothing.
    // Repeating the current mode's command also does nothing.
    bool fromHere = m_state.Mode == EditMode::Music || (mode == EditMode::Text && IsHeadFoot(m_state.Mode));
    if (!fromHere) return;
    if (refuseWhilePending()) return;
    switch (mode) {
    case EditMode::Symbol: {
        std::optional<SymbolChoice>& symbol = m_drawingTools.symbol();
        // The Symbol command always asks again and replaces any symbol held. Cancelling leaves the
        // mode as it was. Because the symbol is set before SetMode runs, enterMode will not ask a
        // second time.
        symbol = m_ports.dialogs.chooseSymbol();
        if (!symbol) return;
        EditContext ctx = context();
        m_drawingTools.explainSymbol(ctx, *symbol);
        break;
    }
    case EditMode::Drawing:
        // The chosen shape's kind later picks the Drawing instruction in enterMode. A cancelled
        // chooser leaves the mode unchanged.
        m_drawingTools.shape() = m_ports.dialogs.chooseShape();
        if (!m_drawingTools.shape()) return;
        break;
    case EditMode::Blocksoon:
        ShowCursor(false);
        break;
    default:
        break;
    }
    SetMode(mode);
}

// Toggles between the music and the header and footer screens. Leaving a screen sets Mode
// directly, without SetMode, so the Music redirections and enterMode do not apply.
void EditorController::headFootCommand() {
    if (IsHeadFoot(m_state.Mode)) {
        // Back to the music as it was left.
        EditMode old = m_state.Mode;
        m_state.PreviousMode = old;
        m_state.Mode = EditMode::Music;
        m_pointer = InfoOf(EditMode::Music).cursor;
        // The saved page and stave are clamped to what the score has now. For example, a saved
        // page 7 in a score of 5 pages gives page 5, and an empty score still gives 1.
        int page = std::clamp(m_savedView.page, 1, std::max(1, PageCount(*m_score)));
        m_state.CurrentPage = page;
        SetCurrentStave(std::clamp(m_savedView.stave, 1, std::max(1, m_score->Nstaves())));
        m_state.CursorX = m_savedView.cursorX;
        requestRedrawPage();
        // Passing Music as the old mode skips every case-specific exit step. It still runs the
        // shared tail: tidy the restored stave, clear the instruction and show the cursor.
        enterMusicFrom(EditMode::Music);
        return;
    }
    // Entering a screen is allowed only from Music with nothing pending. The chooser is shown the
    // current header and footer, and an empty choice means it was cancelled.
    if (m_state.Mode != EditMode::Music || refuseWhilePending()) return;
    auto choice = m_ports.dialogs.chooseHeadFoot(m_score->page.Header, m_score->page.Footer);
    if (!choice) return;
    SetMode(*choice == HeadFootChoice::Header ? EditMode::Head : EditMode::Foot);
}

// Esc in Music abandons the provisional object. In Curve it keeps the curve as drawn so far, and
// in Text it abandons the text. In the listed modes it returns to Music. Every other mode ignores
// it.
void EditorController::escapeKey() {
    switch (m_state.Mode) {
    case EditMode::Music:
        AbandonProvisional();
        break;
    case EditMode::Selecting:
        endSelecting();
        break;
    case EditMode::Curve: {
        // Esc finishes the curve with the points given.
        EditContext ctx = context();
        m_drawingTools.storeCurve(ctx);
        break;
    }
    case EditMode::Blocksoon:
    case EditMode::Symbol:
    case EditMode::Line:
    case EditMode::Hairpin:
    case EditMode::Drawing:
    case EditMode::BlockVb:
    case EditMode::BlockCpy:
    case EditMode::Preview:
        SetMode(EditMode::Music);
        break;
    case EditMode::Text: {
        EditContext ctx = context();
        m_drawingTools.abandonText(ctx);
        break;
    }
    default:
        break;
    }
}

void EditorController::enterKey() {
    switch (m_state.Mode) {
    case EditMode::Music:
        CompleteProvisional(false);
        break;
    default:
        break;
    }
}

// A busy controller ignores every action. With no score, or while closing, only Close has an
// effect, and it only sets the close flag.
void EditorController::Execute(Act action) {
    if (m_busy) return;
    if (!m_score || m_closing) {
        if (action == Act::Close) m_out.close = true;
        return;
    }
    // The editing commands of the table run over the context.
    EditContext ctx = context();
    // Actions that have a run function in the table go straight to it. They skip every mode and
    // pending check in the switch below.
    if (CommandFn run = InfoOf(action).run) {
        run(ctx);
        return;
    }
    switch (action) {
    case Act::Save:
        if (m_state.Mode == EditMode::Music) SaveScore();
        break;
    case Act::SaveAs:
        if (m_state.Mode == EditMode::Music) SaveScoreAs();
        break;
    case Act::SavePart:
        // Saving a part or a template needs a user level above 1, as well as Music mode and
        // nothing pending.
        if (m_state.Mode == EditMode::Music && m_options.userLevel > 1 && !refuseWhilePending())
            m_ports.documents.savePart(*m_score, m_ports.ui);
        break;
    case Act::SaveTemplate:
        if (m_state.Mode == EditMode::Music && m_options.userLevel > 1 && !refuseWhilePending())
            m_ports.documents.saveTemplate(*m_score, m_state.FileName, m_ports.ui);
        break;
    case Act::ExportAbc:
        if (m_state.Mode == EditMode::Music && !refuseWhilePending())
            m_ports.documents.exportAbc(*m_score, m_ports.ui);
        break;
    case Act::Close:
        // Leaving Preview through SetMode first gives the page its redraw before the window
        // closes.
        if (m_state.Mode == EditMode::Preview) SetMode(EditMode::Music);
        m_out.close = true;
        break;
    case Act::Music:
        // The Music command leaves a header or footer screen through its own command and gives up
        // any text being typed. Any other mode goes through SetMode, which may redirect.
        if (IsHeadFoot(m_state.Mode))
            headFootCommand();
        else if (m_state.Mode == EditMode::Text)
            m_drawingTools.abandonText(ctx);
        else
            SetMode(EditMode::Music);
        break;
    case Act::TextMode:
        modeCommand(EditMode::Text);
        break;
    case Act::Lyric:
        modeCommand(EditMode::Text);
        // The lyric is started only if modeCommand actually reached Text. It can be refused while
        // an object is pending or from a mode that does not lead to Text.
        if (m_state.Mode == EditMode::Text) {
            m_drawingTools.setLyric(true);
            m_drawingTools.startLyric(ctx);
        }
        break;
    case Act::SymbolMode:
        modeCommand(EditMode::Symbol);
        break;
    case Act::LineMode:
        modeCommand(EditMode::Line);
        break;
    case Act::CurveMode:
        modeCommand(EditMode::Curve);
        break;
    case Act::HairpinMode:
        modeCommand(EditMode::Hairpin);
        break;
    case Act::ShapeMode:
        modeCommand(EditMode::Drawing);
        break;
    case Act::BlockMode:
        modeCommand(EditMode::Blocksoon);
        break;
    case Act::HeadFoot:
        headFootCommand();
        break;
    case Act::Preview:
        if (m_state.Mode == EditMode::Preview)
            SetMode(EditMode::Music);
        else if (m_state.Mode == EditMode::Music && !refuseWhilePending())
            SetMode(EditMode::Preview);
        break;
    case Act::ToggleEdit:
        if (m_state.Mode == EditMode::Music || IsHeadFoot(m_state.Mode)) {
            // Editing can be toggled only from Music or a header or footer screen. Turning it off
            // clears the focus, setting both values to -1, so no object stays marked for moving.
            m_state.EditingReleased = !m_state.EditingReleased;
            if (!m_state.EditingReleased) m_state.FocusStave = m_state.FocusIndex = -1;
            refreshMouseCursor();
        }
        break;
    case Act::NextPage:
    case Act::PrevPage:
    case Act::Top:
    case Act::End:
    case Act::PageTop:
    case Act::PageBottom:
    case Act::Redraw:
    case Act::RedrawSystem:
    case Act::RedrawStave:
        PageCommand(ctx, action);
        break;
    case Act::GotoPage:
    case Act::GotoSystem:
    case Act::GotoStave:
        AskGoto(ctx, action);
        break;
    case Act::Undo:
    case Act::Redo:
        // Undo and Redo act only in Music, with nothing pending, and only when the undo store has
        // something to apply. The focus is cleared first, as the change can replace the focused
        // object.
        if (m_state.Mode == EditMode::Music && !refuseWhilePending() &&
            (action == Act::Undo ? m_ports.undo.canUndo() : m_ports.undo.canRedo())) {
            clearFocus();
            auto place = action == Act::Undo ? m_ports.undo.undo(*m_score, m_ports.ui)
                                             : m_ports.undo.redo(*m_score, m_ports.ui);
            // An empty place means nothing was applied, so the score is not marked modified.
            if (place) {
                SetModified(true);
                // Back where the change was made; a stave that no longer exists gives the last.
                m_state.CursorX = place->cursorX;
                // For example, a change recorded on stave 12 of a score now holding 9 staves goes
                // to stave 9. A stave of 0 goes to stave 1.
                int stave = std::clamp(place->stave, 1, std::max(1, m_score->Nstaves()));
                // The stave's page is shown first, and the stave on it is then made current.
                GoToPage(ctx, PageOfStave(*m_score, stave));
                SetCurrentStave(stave);
                requestRedrawPage();
            }
        }
        break;
    case Act::Transpose:
        if (m_state.Mode == EditMode::Music && !refuseWhilePending() && m_state.CurrentStave > 0) {
            // Adapts a lambda to TransposeHooks. Each range of staves the transposition is about
            // to change is passed to ctx.keep. The lambda captures ctx by reference, which is safe
            // because ctx lives through the dialog call.
            class SnapshotHooks : public TransposeHooks {
            public:
                explicit SnapshotHooks(std::function<void(int, int)> save) : m_save(std::move(save)) {}
                void saveStaves(int first, int last) override { m_save(first, last); }

            private:
                std::function<void(int, int)> m_save;
            } hooks([&ctx](int first, int last) { ctx.keep(StaveScope::range(first, last)); });
            if (m_ports.dialogs.transpose(*m_score, m_state.CurrentStave, hooks, m_ports.ui)) {
                SetModified(true);
                requestRedrawPage();
            }
        }
        break;
    case Act::Print:
        if (m_state.Mode == EditMode::Music && !refuseWhilePending())
            m_ports.dialogs.print(*m_score, std::max(1, m_state.CurrentPage), m_state.FileName, m_ports.ui);
        break;
    case Act::PagePicture:
        if (m_state.Mode == EditMode::Music && !refuseWhilePending())
            m_ports.dialogs.pagePicture(*m_score, std::max(1, m_state.CurrentPage), std::nullopt, false,
                                        m_ports.ui);
        break;
    case Act::PageToClip:
        if (m_state.Mode == EditMode::Music && !refuseWhilePending())
            m_ports.dialogs.pagePicture(*m_score, std::max(1, m_state.CurrentPage), std::nullopt, true,
                                        m_ports.ui);
        break;
    case Act::AlignNotes:
        alignNotes();
        break;
    case Act::Rulers:
        // The rulers can be toggled in any mode.
        m_rulers = !m_rulers;
        break;
    case Act::ScoreInfo:
        // Score information is shown from Music or Preview. A true result means the information
        // was changed.
        if ((m_state.Mode == EditMode::Music || m_state.Mode == EditMode::Preview) &&
            m_ports.dialogs.scoreInformation(*m_score, m_state.FileName, m_ports.ui)) {
            SetModified(true);
            requestRedrawPage();
        }
        break;
    case Act::NeatenSystem:
    case Act::NeatenPage:
    case Act::NeatenScore:
    case Act::NeatenBars: {
        // -1: the "Neaten Stave(s)" dialog first.
        const int extent = action == Act::NeatenSystem  ? NeatenThisSystem
                           : action == Act::NeatenPage  ? NeatenThisPage
                           : action == Act::NeatenScore ? NeatenAllButLast
                                                        : -1;
        m_neatening.run(ctx, extent);
        break;
    }
    case Act::Compress:
        // A drag from the cursor then squeezes or stretches the system (commands/layout.cpp).
        if (m_state.Mode == EditMode::Music && !refuseWhilePending()) SetMode(EditMode::Compressing);
        break;
    default:
        // The rest belong to editing work this window does not do yet and their menu items are
        // shown disabled.
        break;
    }
}

// Only Music sets the pointer here. Without released editing, it is the arrow. Without Ctrl, it
// shows a move pointer only over a focused object. With Ctrl, a focused barline or object sets it;
// with no focus, a stave under the mouse or, elsewhere, page dragging.
void EditorController::refreshMouseCursor() {
    if (m_state.Mode != EditMode::Music) return;
    m_pointer = CursorKind::Arrow;
    if (!m_state.EditingReleased) return;
    // The focus counts only when both its stave and its index are set. ToggleEdit clears both to
    // -1.
    bool focus = m_state.FocusStave >= 0 && m_state.FocusIndex >= 0;
    if (!m_ctrlHeld) {
        if (focus) m_pointer = CursorKind::MoveObject;
        return;
    }
    if (focus) {
        ScoreObject o = m_score->staves.GetObject(m_state.FocusStave, m_state.FocusIndex);
        m_pointer = o.is(ObjectType::Barline) ? CursorKind::MoveBarline : CursorKind::MoveObject;
    } else if (staveUnder(m_mouse.y) > 0) {
        m_pointer = CursorKind::MoveStaveHint;
    } else {
        m_pointer = CursorKind::PageDrag;
    }
}

void EditorController::ShowInstruction(int number) {
    // Users at level 3 and above get no hints.
    if (m_options.userLevel >= 3) {
        m_hintsOn = false;
        return;
    }
    // Each instruction is two messages joined: the number given and the one after it.
    m_instruction = std::string(MessageText(number)) + std::string(MessageText(number + 1));
    m_hintsOn = true;
    m_out.showHint = true;
}

} // namespace nv::editcore

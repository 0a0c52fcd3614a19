// The score window without its window: the editing state, the mode machine, navigation, the
// provisional object, saving and closing. Keys, mouse events in page units, commands and timer
// ticks go in; model changes, redraw requests, an overlay and a snapshot of what the window
// shows come out. Questions go through the ports.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editcore/actions.h"
#include "editcore/commands/blocks.h"
#include "editcore/commands/drag.h"
#include "editcore/commands/drawing.h"
#include "editcore/commands/layout.h"
#include "editcore/commands/note_entry.h"
#include "editcore/edit_context.h"
#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "editcore/inspect/views.h"
#include "editcore/outputs.h"
#include "editcore/ports.h"
#include "editcore/viewport.h"
#include "model/extent.h"
#include "model/fonts.h"
#include "model/object.h"

namespace nv {
struct Score;
struct Stave;
struct FontRecord;
class GlyphMetrics;
class UserDialogs;
} // namespace nv

namespace nv::editcore {

class EditorController : private CommandHost {
public:
    using Ports = EditPorts;
    // The window of a score: `fileName` is the file to open, or the window's name for a new
    // score (`newScore`), made from template `templateIndex` when that is not negative.
    EditorController(Ports ports, EditorOptions options, std::string fileName, bool newScore,
                     int templateIndex = -1);
    ~EditorController();

    // Life cycle.
    void FormCreate();
    // Loads the score once (the deferred load); false when it failed and the window closes.
    bool Load();
    // Sets the window's modified state as the main window opens it (a recovered score starts
    // modified).
    void SetModified(bool on);
    // The window was asked to close: false keeps it open. Asks to save a modified score and
    // agrees only when the save succeeded.
    bool FormCloseQuery();
    void FormClose();
    // The window is going away: whether the automatic save file should be deleted, which is
    // only when this window wrote it or recovered a score from it.
    bool ShouldDeleteAutoSave() const;
    // The application gained or lost the focus.
    void Activate(bool on);
    void SetOptions(const EditorOptions& options);
    const EditorOptions& options() const { return m_options; }

    // Events.
    void KeyPress(const KeyEvent& e);
    void KeyRelease(const KeyEvent& e);
    void MousePress(const MouseEvent& e);
    void MouseMove(const MouseEvent& e);
    void MouseRelease(const MouseEvent& e);
    void Wheel(int delta, Mods mods);
    void Execute(Act action);
    void TimerTick(Timer timer);
    void SetViewport(const Viewport& view);
    // A page tab was clicked (page counted from 1).
    void SelectPage(int page);

    // Runs a command on the open score that a window outside this one asks for (the page setup,
    // the options); nothing without a score.
    void Run(const std::function<void(EditContext&)>& command);

    // Outputs. Taking them also measures again the extent of every stave changed since.
    Outputs TakeOutputs();
    void UpdateExtents();
    UiSnapshot Snapshot() const;
    std::vector<OverlayItem> Overlay() const;

    const EditorState& state() const { return m_state; }
    // Where the pointer was last seen on the page, in page units.
    PagePoint mousePosition() const { return m_mouse; }
    Score* score() { return m_score.get(); }
    const Score* score() const { return m_score.get(); }
    const Viewport& viewport() const { return m_view; }
    const std::optional<ProvisionalObject>& provisionalObject() const { return m_provisional; }
    const std::string& typedText() const { return m_drawingTools.typedText(); }

    // Operations the editing commands share.
    void SetMode(EditMode mode);
    // A mode change asked for while something may be pending: refused with a warning when a
    // provisional object exists.
    bool RequestMode(EditMode mode);
    void SetCurrentStave(int stave);
    void ShowCursor(bool on);
    void drawall(int page);
    void KeepVisible(PagePoint point);
    void ShowInstruction(int number);
    bool EditingReleased() const { return m_state.EditingReleased; }

    // The provisional object: made at the cursor on the current stave in Music mode, completed
    // into the score or abandoned.
    bool BeginProvisional(int kind, const ScoreObject& object);
    void MoveProvisional(int x);
    bool CompleteProvisional(bool spaceOn);
    void AbandonProvisional();

    // Shows an object named from outside (the engraving check's list): its page, its stave as the
    // current one, `where` scrolled into view and the object given the focus. Music mode only.
    void ShowObject(int stave, int slot, PagePoint where);

    // Saving; true when the file was written.
    bool SaveScore();
    bool SaveScoreAs();

    // The Add menu: a provisional clef, key or time signature set up in its dialog.

    // The object under a point of the page, and which of its handles: 0 its anchor (a line's
    // start), 1 a line's middle or a hairpin's start side, 2 a line's or hairpin's end.
    struct Hit {
        int stave = 0;
        int slot = 0;
        int handle = 0;
    };
    std::optional<Hit> FindObjectAt(PagePoint p) const;
    // Glyph sizes for hit-testing; the window hands in the music font's.
    void SetGlyphMetrics(const GlyphMetrics& metrics);
    // The focus object: deleted, made (in)visible, its attributes edited, its buffer applied.
    // The objects collected in Selecting mode, as (stave, slot).
    const std::vector<std::pair<int, int>>& selection() const { return m_selection; }
    void DeleteSelection();

    // The drawing modes (commands/drawing.cpp): text sizes from the window, the tool bars' tools
    // and the chosen text font.
    void SetTextMetrics(const TextMetrics& metrics);
    void DrawingTool(Tool tool, int value = 0);
    void SetTextFont(const FontRecord& font);
    const FontRecord& textFont() const;

    // Block mode (commands/blocks.cpp): the box outlined and where its copy goes.
    const BlockTarget& blockTarget() const { return m_blockMode.target(); }

    // ---- Looking at the score: note alignment, rulers, the inspection buttons (inspect/commands.cpp) ----
    // True while a command runs that must not be interrupted: events that arrive meanwhile (from
    // a message box's own event loop, say) are dropped.
    bool busy() const { return m_busy; }
    bool rulersShown() const { return m_rulers; }
    // The attachments and note-position tool buttons, pressed and released with a mouse button.
    enum class InspectTool { Attachments, NotePositions };
    void InspectPress(InspectTool tool, Button button, Mods mods);
    void InspectRelease(InspectTool tool, Button button, Mods mods);
    // The bar fill percentages written over the page; they go at the next redraw.
    const std::vector<FillText>& fillTexts() const { return m_fillTexts; }
    // ---- end of looking at the score ----

private:
    // The context the editing commands run in, and what they ask of the controller.
    EditContext context();
    void clearFocus() override;
    void endSelecting() override;
    bool refuseWhilePending() override;
    void setCurrentStave(int stave) override { SetCurrentStave(stave); }
    void showCursor(bool on) override { ShowCursor(on); }
    void staveLayoutChanged() override { recomputeAttachRange(); }
    void abandonProvisional() override { AbandonProvisional(); }
    void setMode(EditMode mode) override { SetMode(mode); }
    void showInstruction(int number) override { ShowInstruction(number); }
    void keepVisible(PagePoint point) override { KeepVisible(point); }
    PagePoint& pointer() override { return m_mouse; }
    void setToolBarText(std::string text) override { m_emptyToolBarText = std::move(text); }
    ProvisionalObject* provisional() override { return m_provisional ? &*m_provisional : nullptr; }
    bool beginProvisional(int kind, const ScoreObject& object) override {
        return BeginProvisional(kind, object);
    }
    bool completeProvisional(bool spaceOn) override { return CompleteProvisional(spaceOn); }
    void moveProvisional(int x) override { MoveProvisional(x); }
    void setFocus(int stave, int slot) override { setFocus(stave, slot, 0); }
    bool requestMode(EditMode mode) override { return RequestMode(mode); }
    void execute(Act action) override { Execute(action); }
    int provisionalStave() const override {
        return m_state.ProvisionalPending && m_provisional ? m_provisional->stave : 0;
    }

    void enterMusicFrom(EditMode old);
    void enterMode(EditMode mode, EditMode old);
    bool saveWith(bool askName);
    void recomputeAttachRange();
    void requestRedrawPage();
    void requestRedrawStaves(int first, int last);
    int staveUnder(int y) const;
    void placeCursor(const MouseEvent& e);
    void escapeKey();
    void enterKey();
    void headFootCommand();
    void modeCommand(EditMode mode);
    void autoBackupTick();
    // Whether the drawing mode shown can be left for another with nothing lost (no line, shape
    // or curve under way).
    bool leavesFreely() const;
    int backupInterval() const;
    void refreshMouseCursor();
    void pointToNearestObject();
    std::string modeText() const;
    std::string infoText(bool& italic) const;
    void computeActions(UiSnapshot& s) const;

    // The keys of Music mode, each handed to its note-entry function (keys.cpp).
    static uint32_t keyIdentity(const KeyEvent& e);
    bool musicKeyPress(const KeyEvent& e);
    void musicKeyRelease(const KeyEvent& e);
    ScoreObject* focusObject();

public:
    // Command lines an importer leaves for the score it made ("TUPLET s n [i,j,...]",
    // "NEATEN n", "GHB"): run once the score has been loaded and drawn, then forgotten.
    void SetPostLoadCommands(std::vector<std::string> lines);
    void playmacrocommands();

private:
    std::vector<std::string> m_postLoad;

    void settleEnteredNote(const ProvisionalObject& p, int s, int slot, bool automaticStem);
    void stepPastFullBar(int s, const ScoreObject& barline);

    // The focus object and the selection (focus.cpp).
    int textWidth(const Stave& st, int slot, int& height) const;
    void setFocus(int stave, int slot, int handle);
    void hover(PagePoint p);

    // A right click: its popup menu (commands/popups.cpp).
    void rightClick(PagePoint p);

    Ports m_ports;
    EditorOptions m_options;
    bool m_newScore;
    std::unique_ptr<Score> m_score;
    EditorState m_state;
    std::optional<ProvisionalObject> m_provisional;
    Viewport m_view;
    Outputs m_out;

    // Hints.
    std::string m_instruction;
    bool m_hintsOn = false;
    std::string m_emptyToolBarText;
    CursorKind m_pointer = CursorKind::Arrow;
    bool m_ctrlHeld = false;

    // KeepVisible handles each point once.
    std::optional<PagePoint> m_lastKept;
    // The pointer and the drags (commands/drag.cpp).
    PagePoint m_mouse;
    bool m_cursorHiddenByPress = false;
    PagePoint m_boxCorner;
    ObjectDrag m_objectDrag;
    StaveDrag m_staveDrag;
    PageDrag m_pageDrag;
    // The drawing modes: their settings and what is being drawn.
    DrawingTools m_drawingTools;
    // The music view put aside while the header or footer screen is shown.
    struct SavedView {
        int stave = 1;
        int page = 1;
        int cursorX = 0;
    } m_savedView;
    int m_headFootNotes = 0; // the note on header clicks is shown at most five times
    bool m_autoSaveOwned = false;
    // A score recovered from the automatic save file: it goes by its own name again, and its
    // first save asks where to write it.
    bool m_recovered = false;
    bool m_closing = false;

    // Keys whose press the view saw: only their release is acted on.
    std::map<uint32_t, Mods> m_keysDown;
    // Glyph sizes: the window's measured ones once it has found the music font (SetGlyphMetrics);
    // until then, and where no window sets them (the tests, the batch tool), the provisional ones.
    const ProvisionalMetrics m_provisionalSizes;
    const GlyphMetrics* m_metrics = &m_provisionalSizes;
    // Whether the focus object hid the stave cursor.
    bool m_cursorHiddenByFocus = false;
    std::vector<std::pair<int, int>> m_selection;
    std::set<int> m_changedStaves;
    CompressDrag m_compress;
    // The neaten commands of the Page and System menus (commands/layout.cpp).
    Neatening m_neatening{500};

    // Block mode: the box and the placing of its copy.
    BlockMode m_blockMode;

    // ---- Looking at the score (private) ----
    // "Fixup note Alignment": the dialog, then the alignment as one undo step. No event is
    // handled while it runs.
    void alignNotes();
    void inspectOverlay(std::vector<OverlayItem>& items) const;
    bool m_busy = false;
    bool m_rulers = false;
    bool m_showAttachments = false;
    bool m_showNotePositions = false;
    std::vector<FillText> m_fillTexts;
    // ---- end of looking at the score ----
};

} // namespace nv::editcore

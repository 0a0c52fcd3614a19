// The score window without its window: the editing state, the mode machine, navigation, the
// provisional object, saving and closing. Keys, mouse events in page units, commands and timer
// ticks go in; model changes, redraw requests, an overlay and a snapshot of what the window
// shows come out. Questions go through the ports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editcore/actions.h"
#include "editcore/commands/layout.h"
#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "editcore/outputs.h"
#include "editcore/ports.h"
#include "editcore/viewport.h"
#include "model/object.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::edit {

constexpr int kUnboundedTop = -2147483647;
constexpr int kUnboundedBottom = 2147483647;

// Provisional kind codes: what the grey object being entered is.
namespace provisional {
constexpr int Clef = 0;
constexpr int Keysig = 1;
constexpr int Timesig = 2;
constexpr int Barline = 4;
constexpr int Note = 5;
constexpr int Accidental = 7;
constexpr int Symbol = 13;
constexpr int Shape = 18;
} // namespace provisional

// The values new notes start from, shown in the mode panel.
struct NoteDefaults {
    int duration = 3; // crotchet
    int stem = 3;     // automatic
    int style = 0;    // normal
};

// The editing state every editing command reads and writes.
struct EditorState {
    EditMode Mode = EditMode::Nothing;
    EditMode PreviousMode = EditMode::Nothing;
    int CurrentStave = 0; // 0 while the header or footer screen is shown
    int CursorX = 0;
    int FocusStave = -1;
    int FocusIndex = -1;
    bool ProvisionalPending = false;
    int CurrentPage = 0;
    std::string FileName;
    int AttachTop = kUnboundedTop;
    int AttachBottom = kUnboundedBottom;

    bool Modified = false;
    int TemplateIndex = -1;
    bool Loaded = false;
    bool CursorShown = false;
    bool EditingReleased = false; // the padlock is open: objects react to the mouse
    NoteDefaults noteDefaults;
};

// The grey object being entered: it is the last object of its stave while it exists.
struct ProvisionalObject {
    ScoreObject object;
    int kind = 0;
    int stave = 0;
};

class EditorController {
public:
    struct Ports {
        UserDialogs& ui;
        EditorDialogs& dialogs;
        DocumentPort& documents;
        UndoPort& undo;
        const Clock& clock;
    };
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

    // Outputs.
    Outputs TakeOutputs();
    UiSnapshot Snapshot() const;
    std::vector<OverlayItem> Overlay() const;

    const EditorState& state() const { return m_state; }
    Score* score() { return m_score.get(); }
    const Score* score() const { return m_score.get(); }
    const Viewport& viewport() const { return m_view; }
    const std::optional<ProvisionalObject>& provisionalObject() const { return m_provisional; }
    const std::string& typedText() const { return m_typedText; }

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

    // Navigation.
    void GoToPage(int page);
    void GotoPageNumber(int requested);
    void GotoSystemNumber(int requested);
    void GotoStaveNumber(int requested);
    void StaveStep(int direction);  // PgDn (+1) / PgUp (-1)
    void SystemStep(int direction); // Ctrl+PgDn / Ctrl+PgUp
    int PageOfStave(int stave) const;
    int PageCount() const;

    // Saving; true when the file was written.
    bool SaveScore();
    bool SaveScoreAs();

private:
    void enterMusicFrom(EditMode old);
    void enterMode(EditMode mode, EditMode old);
    bool refuseWhilePending();
    bool saveWith(bool askName);
    void recomputeAttachRange();
    void requestRedrawPage();
    void requestRedrawStaves(int first, int last);
    void takeSnapshot(int first, int last);
    int nearestStaveOnPage(int y) const;
    int staveUnder(int y) const;
    bool samePage(int a, int b) const;
    void placeCursor(const MouseEvent& e);
    void startDragging(const MouseEvent& e);
    void finishMovestave(const MouseEvent& e);
    void escapeKey();
    void enterKey();
    void abandonText();
    void headFootCommand();
    void modeCommand(EditMode mode);
    void pageCommand(Act action);
    void askGoto(Act action);
    void autoBackupTick();
    void cursorHome(bool ctrl);
    void cursorEnd(bool ctrl);
    void cursorBy(int dx);
    void refreshMouseCursor();
    void pointToNearestObject();
    bool gotoMessagesShown() const { return m_options.userLevel < 3; }
    void reportClamp(const char* what, const char* lower, int requested, int used);
    std::string modeText() const;
    std::string infoText(bool& italic) const;
    void computeActions(UiSnapshot& s) const;
    // Compressing by a drag (commands/layout.cpp).
    void compressMove(int x);
    void compressRelease(int x);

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
    std::string m_diagnostic;
    CursorKind m_pointer = CursorKind::Arrow;
    bool m_ctrlHeld = false;

    // KeepVisible handles each point once.
    std::optional<PagePoint> m_lastKept;
    // Pointer and drag state.
    PagePoint m_mouse;
    PagePoint m_pressPage;
    PagePoint m_pressView;
    std::pair<int, int> m_pressScroll{0, 0};
    bool m_cursorHiddenByPress = false;
    int m_movestave = 0;
    int m_movestaveY = 0;
    PagePoint m_boxCorner;
    // Text mode.
    std::string m_typedText;
    PagePoint m_caret;
    bool m_lyric = false;
    // Symbol and shape modes: what the dialog chose.
    std::optional<SymbolChoice> m_symbol;
    std::optional<ShapeChoice> m_shape;
    // The music view put aside while the header or footer screen is shown.
    struct SavedView {
        int stave = 1;
        int page = 1;
        int cursorX = 0;
    } m_savedView;
    int m_headFootNotes = 0; // the note on header clicks is shown at most five times
    bool m_autoSaveOwned = false;
    bool m_closing = false;
    CompressDrag m_compress;
};

} // namespace nv::edit

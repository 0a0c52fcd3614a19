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
#include "editcore/commands/layout.h"
#include "editcore/edit_context.h"
#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "editcore/inspect/views.h"
#include "editcore/outputs.h"
#include "editcore/ports.h"
#include "editcore/viewport.h"
#include "model/fonts.h"
#include "model/object.h"

namespace nv {
struct Score;
struct Stave;
struct FontRecord;
class GlyphMetrics;
class UserDialogs;
} // namespace nv

namespace nv::edit {

// Provisional kind codes: what the grey object being entered is.
namespace provisional {
constexpr int Clef = 0;
constexpr int Keysig = 1;
constexpr int Timesig = 2;
constexpr int Barline = 4;
constexpr int Note = 5;
constexpr int Accidental = 7;
constexpr int Other = 14; // the arpeggiando
constexpr int Symbol = 13;
constexpr int Shape = 18;
} // namespace provisional

// The tools of the drawing modes' tool bars.
enum class Tool : uint8_t {
    TextComplete,
    TextAbort,
    TextCentre,
    Bold,
    Italic,
    Underline,
    Transposable,
    Immobile,
    Boxed,
    Global,
    FontSize, // value: points
    LyricToggle,
    LineThickness, // value 0..5
    LineStyle,     // value 0 solid, 1 dashed, 2 wavy, 3 with break
    LineLegs,
    DotSpacing, // value 3..50
    CurveThickness,
    CurveSolid,
    CurveDotted,
    CurveEditorial,
    CurveEnd,
    HairpinThickness, // value 0..3
    EndMode,
};

// The settings of the drawing modes, kept between uses, and what is being drawn.
struct DrawingState {
    // Text: the top left of the text's line box, its font and attribute byte.
    PagePoint origin;
    int lineStartX = 0;
    FontRecord font;
    bool fontChosen = false;
    uint8_t flags = 0;
    // Lyrics: syllables stored so far, where the last ended, whether it asked for a hyphen.
    int lyricSyllables = 0;
    int previousEnd = 0;
    bool previousHyphen = false;
    bool hyphenPending = false;
    // The stave the verse being typed was kept for Undo on (0: not yet).
    int lyricUndoStave = 0;
    // Lines and hairpins being dragged; shapes between their clicks.
    bool dragging = false;
    PagePoint start;
    PagePoint end;
    std::optional<PagePoint> shapeAnchor;
    int lineThickness = 1;
    int lineStyle = 0;
    int dotSpacing = 5;
    int legDirection = 0; // 0 down, 1 up, 2 left, 3 right
    int legEnds = 0;      // 0 neither, 1 both, 2 left, 3 right
    int legLength = 10;
    // Curves: the points clicked so far.
    std::vector<PagePoint> points;
    int curveThickness = 1;
    int curveStyle = 0;
    int hairpinThickness = 1;
    // Symbols follow the pointer; the trill's repeats.
    PagePoint symbolAt;
    int symbolRepeats = 0;
};

// The grey object being entered: it is the last object of its stave while it exists.
struct ProvisionalObject {
    ScoreObject object;
    int kind = 0;
    int stave = 0;
    // Dots typed on it so far: a note that joined a chord shows the chord's dots until then.
    int dotsTyped = 0;
    // Beamed or unbeamed by hand (Backspace): completion leaves its beam as it is.
    bool beamChosen = false;
};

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
    // Shows an object named from outside (the engraving check's list): its page, its stave as the
    // current one, `where` scrolled into view and the object given the focus. Music mode only.
    void ShowObject(int stave, int slot, PagePoint where);

    // Saving; true when the file was written.
    bool SaveScore();
    bool SaveScoreAs();

    // The Add menu: a provisional clef, key or time signature set up in its dialog.
    void AddClef();
    void AddKeysig();
    void AddTimesig();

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
    void acDelFocusobjectExecute();
    void acVisibleExecute();
    void acPropertiesExecute();
    void ApplyFocusBuffer();
    int focusHandle() const { return m_focusHandle; }
    // The objects collected in Selecting mode, as (stave, slot).
    const std::vector<std::pair<int, int>>& selection() const { return m_selection; }
    void DeleteSelection();

    // The drawing modes (drawing.cpp): text sizes from the window, the tool bars' tools, the
    // chosen text font, and what is being drawn, as objects to show grey after the last of
    // `stave`.
    void SetTextMetrics(const TextMetrics& metrics);
    void DrawingTool(Tool tool, int value = 0);
    void SetTextFont(const FontRecord& font);
    const FontRecord& textFont() const;
    const DrawingState& drawing() const { return m_drawing; }
    std::vector<ScoreObject> previewObjects(int& stave) const;

    // ---- Block mode (commands/blocks.cpp) ----
    // Block mode: the box outlined, its objects collected, the action chosen, the target placed.
    struct BlockTarget {
        int srcFirst = 0, srcLast = 0; // staves holding selected objects
        int tgtFirst = 0, tgtLast = 0;
        int left = 0, top = 0, right = 0, bottom = 0; // the source box
        int dx = 0;                                   // the target box's horizontal offset
        int freeDy = 0; // its vertical offset beyond the stave change (vertical-free blocks)
        bool many = false;
        bool verticalFree = false;
        PagePoint grab; // the pointer's offset from the target box's corner
    };
    const BlockTarget& blockTarget() const { return m_block; }
    // Collects the objects whose anchors lie in the box; false when nothing was enclosed.
    bool collectBlock(PagePoint a, PagePoint b);
    void blockAction(BlockAction action);
    void blockStep(int direction, bool system, bool page);
    void blockMoveTo(PagePoint pointer, bool shift);
    void blockNudge(int dx, int dy);
    void blockaccept(EditMode mode);
    void blockreject();
    void acDeleteBlkExecute();
    void acChgAttrExecute();
    void acAlignHExecute();
    void acAlignVExecute();
    // ---- end of block mode ----

    // ---- Looking at the score: note alignment, rulers, the inspection buttons (inspect/commands.cpp) ----
    // "Fixup note Alignment": the dialog, then the alignment as one undo step. No event is
    // handled while it runs.
    void AlignNotes1Click();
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
    void goToPage(int page) override { GoToPage(page); }
    int pageOfStave(int stave) const override { return PageOfStave(stave); }
    void setCurrentStave(int stave) override { SetCurrentStave(stave); }
    void staveLayoutChanged() override { recomputeAttachRange(); }

    void enterMusicFrom(EditMode old);
    void enterMode(EditMode mode, EditMode old);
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
    // Whether the drawing mode shown can be left for another with nothing lost (no line, shape
    // or curve under way).
    bool leavesFreely() const;
    int backupInterval() const;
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

    // Note entry (note_entry.cpp).
    static uint32_t keyIdentity(const KeyEvent& e);
    bool musicKeyPress(const KeyEvent& e);
    void musicKeyRelease(const KeyEvent& e);
    ScoreObject* pending();
    ScoreObject* pendingNote(bool articulation);
    Stave& currentStave();
    ScoreObject* focusObject();
    bool refuseSmallStave(bool signature);
    ScoreObject* makePending(int kind, ObjectType type, int y, int glyph);
    void redrawPending();
    int maxDots() const;
    std::vector<int> notesAt(int stave, int x, int stem, int except) const;
    void letterKey(char letter, bool shift, bool focus);
    void durationKey(int duration, bool focus);
    void restKey(bool shift);
    void octaveKey(int direction);
    void accidentalKey(int value, bool focus);
    void hashKey(bool focus);
    void dotKey(bool focus);
    void emphasisKey(char key, bool focus);
    void staccatoKey(bool focus);
    void graceKey(bool focus);
    void stemKey(int code, bool focus);
    void linkTie(Stave& st, int slot, bool over, bool slur);
    void unlinkTie(Stave& st, int slot);
    void tieKey(bool upperCase, bool slur, bool focus);
    void smallKey(bool focus);
    int beamPartner(const Stave& st, int slot) const;
    void unbeamPending();
    void backspaceKey(bool ctrl, bool focus);
    void stepToObject(int direction);
    void tabKey(bool back);
    void arpeggioKey(int change, bool focus);
    void barlineKey(bool focus);
    void keysigKey(bool sharp, bool focus);
    void clefKey();
    void headKey();
    void atKey();
    void sizeKey();
    void braceKey(bool brace);
    void joinKey();
    void applyClef(ScoreObject& o, const ClefAttributes& a);

    // ---- Staves, systems and bars (commands/staves.cpp, commands/bars.cpp) ----
public:
    // The commands that change the structure of the score; false for other commands.
    bool structureCommand(Act action);
    void changeStaveSize();
    void deleteStave();
    void newStave(bool above);
    void newSystem();
    // "Move last bar down" / "Move first bar up" on the current system.
    void moveBar(bool down);
    // The multi-bar rest count of the focus object, asked for in an input box.
    void multiBarRestValue();
    // Merges a file after stave `after`; answers whether it was merged.
    bool MergeScoreFile(int after, const std::string& path);
    void mergeCommand(Act action);
    // Forces the number of the barline `slot` of stave `stave` (0: follows the sequence).
    void forceBarNumber(int stave, int slot, int number);
    // The forced number of the focus barline, asked for in an input box (empty: the barline
    // follows the sequence).
    void askForcedBarNumber();
    // The random tune on the current (empty) stave.
    void randomTune(bool bass, int length, int complexity, const std::function<int(int, int)>& random);
    // Ctrl+Shift+M: the "Random Tune Generator" dialog, then the tune, on an empty stave.
    void randomTuneKey();
    // The Bar Maintenance dialog and what it asks for.
    void barMaintenance();
    // Command lines an importer leaves for the score it made ("TUPLET s n [i,j,...]",
    // "NEATEN n", "GHB"): run once the score has been loaded and drawn, then forgotten.
    void SetPostLoadCommands(std::vector<std::string> lines);
    void playmacrocommands();

private:
    void takeTailSnapshot(int first);
    EditorLayoutHooks tailHooks(int first);
    std::vector<std::string> m_postLoad;
    void repaginate();
    void changeJoin(int s, bool join);
    // ---- end of staves, systems and bars ----

    bool applyTimesig(ScoreObject& o, const TimesigAttributes& a);
    void propagateSignature(int stave, const ScoreObject& obj);
    void settleEnteredNote(const ProvisionalObject& p, int s, int slot, bool automaticStem);
    void stepPastFullBar(int s, const ScoreObject& barline);
    void detachPendingLinks(Stave& st, int slot);
    void startMovingSelection(const MouseEvent& e);
    void moveSelectionBy(int dx, int dy, bool shift);
    void finishMovingSelection(const MouseEvent& e);
    std::vector<int> groupMates(int s, int slot) const;
    void moveMates(int s, const std::vector<int>& mates, int dx, int dy);
    void attachPendingLinks(Stave& st, int slot);

    // The focus object and the selection (focus.cpp).
    int textWidth(const Stave& st, int slot, int& height) const;
    void setFocus(int stave, int slot, int handle);
    void hover(PagePoint p);
    void changeFocus(const std::function<void(ScoreObject&)>& change);
    void focusLetter(char letter);
    void focusDuration(int duration);
    void unbeam(int stave, int slot);
    void focusUpDown(int direction, bool ctrl);
    void nudgeFocus(int dx);
    void focusStep(int direction);
    void clearSlot(int s, int slot, std::set<int>& touched);
    std::vector<int> curvePoints(const Stave& st, int slot) const;
    void startMoving(const MouseEvent& e);
    void moveFocusBy(int dx, int dy, bool shift);
    void finishMoving(const MouseEvent& e);
    void toggleSelection(int stave, int slot);

    // The drawing modes (drawing.cpp).
    TextSize measure(const FontRecord& font, std::string_view cp1252) const;
    // Where a text typed at `baseline` has its top: the caret and the click mark the baseline.
    PagePoint textTopAt(PagePoint baseline) const;
    PagePoint clampToStave(PagePoint p) const;
    void startDrawingMode(EditMode mode);
    void startLyric();
    void typeCharacter(char32_t c, const Mods& mods);
    void redrawText();
    std::vector<ScoreObject> textPieces(const std::string& text, PagePoint at, int fontNumber,
                                        ObjectType type, int firstSlot) const;
    bool storeText(const std::string& text, PagePoint at);
    void completeText(bool newLine);
    void storeSyllable();
    void moveText(int dx, int dy);
    void centreText();
    void textKey(const KeyEvent& e);
    bool drawingPress(const MouseEvent& e);
    void drawingMove(const MouseEvent& e);
    void drawingRelease(const MouseEvent& e);
    ScoreObject lineObject() const;
    ScoreObject hairpinObject() const;
    ScoreObject shapeObject() const;
    ScoreObject symbolObject() const;
    bool appendDrawn(const ScoreObject& o);
    void placeSymbol();
    void addCurvePoint(PagePoint p);
    std::vector<ScoreObject> curveObjects(int firstSlot) const;
    void storeCurve();
    void storeShape();
    bool drawingKey(const KeyEvent& e);
    void applyToFocusLine();
    void explainSymbol(SymbolChoice& choice);

    // Popup menus and attribute dialogs (popups.cpp, properties.cpp).
    MenuItem visibilityItem(const ScoreObject& o) const;
    std::vector<MenuItem> focusMenu() const;
    std::vector<MenuItem> staveMenu(int stave) const;
    std::vector<MenuItem> pageMenu() const;
    void rightClick(PagePoint p);
    void notationGuide();
    void focusMenuChoice(int id);
    void changeShapeKind(ScoreObject& b, int kind);
    void setCurve(int s, int slot, int thickness, int style);
    void setTextFont(int s, int slot, const FontRecord& font);
    void applyNoteAttributes(int stave, int slot, const NoteAttributes& a);
    bool checkDurMod(const NoteAttributes& a);
    bool editAttributes(const std::vector<std::pair<int, int>>& targets);
    // The note dialog's beam settings over the notes given as (stave, slot).
    bool hasDuplicateNotes(const std::vector<std::pair<int, int>>& notes) const;
    bool principalBeamEligible(const std::vector<std::pair<int, int>>& notes) const;
    void beamTogether(const std::vector<std::pair<int, int>>& notes);
    bool editTextAttributes(const std::vector<std::pair<int, int>>& targets);
    bool replaceText(int s, int slot, const std::string& bytes);
    void selectionProperties();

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
    // A score recovered from the automatic save file: it goes by its own name again, and its
    // first save asks where to write it.
    bool m_recovered = false;
    bool m_closing = false;

    // Keys whose press the view saw: only their release is acted on.
    std::map<uint32_t, Mods> m_keysDown;
    const GlyphMetrics* m_metrics = nullptr;
    // The focus object: its handle, a copy that popup items change before it is applied, and
    // the state of a drag.
    int m_focusHandle = 0;
    ScoreObject m_focusBuffer{};
    bool m_cursorHiddenByFocus = false;
    PagePoint m_moveLast;
    PagePoint m_lineEnd;
    bool m_moveCtrl = false;
    int m_moveResidue = 0;
    bool m_movingSelection = false; // the drag moves the objects of the selection
    std::vector<std::pair<int, int>> m_selection;
    std::set<int> m_changedStaves;
    const TextMetrics* m_textMetrics = nullptr;
    DrawingState m_drawing;
    CompressDrag m_compress;
    // The layout commands of the Page and System menus (commands/layout.cpp).
    EditorLayoutHooks layoutHooks();
    void neatenCommand(int extent); // -1: the "Neaten Stave(s)" dialog first
    int m_neatenLeftSpacing = 1;    // kept per window
    int m_neatenFactor = 500;       // thousandths: 0 durational .. 1000 equal

    // ---- Block mode (private) ----
    bool blockKeyPress(const KeyEvent& e);
    bool blockMousePress(const MouseEvent& e);
    bool blockMouseMove(const MouseEvent& e);
    bool blockMouseRelease(const MouseEvent& e);
    void blockOverlay(std::vector<OverlayItem>& items) const;
    void blockActions(UiSnapshot& snap) const;
    std::string blockInfoText() const;
    std::pair<int, int> selectionRange(bool withPartners) const;
    void finishBlock(int stave);
    BlockTarget m_block;
    // ---- end of block mode ----

    // ---- Looking at the score (private) ----
    void inspectOverlay(std::vector<OverlayItem>& items) const;
    bool m_busy = false;
    bool m_rulers = false;
    bool m_showAttachments = false;
    bool m_showNotePositions = false;
    std::vector<FillText> m_fillTexts;
    // ---- end of looking at the score ----
};

} // namespace nv::edit

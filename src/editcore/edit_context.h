// What the editing commands share: the score, the editing state, the ports, the undo snapshots,
// the redraw requests and the options. A command is a function over an EditContext; the
// controller makes one for each command it runs and keeps the events, the modes and the focus.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editcore/actions.h"
#include "editcore/edit_mode.h"
#include "editcore/outputs.h"
#include "editcore/ports.h"

namespace nv {
struct Score;
struct Stave;
struct ScoreObject;
class GlyphMetrics;
class UserDialogs;
} // namespace nv

namespace nv::editcore {

struct ProvisionalObject;

constexpr int kUnboundedTop = -2147483647;
constexpr int kUnboundedBottom = 2147483647;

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
    // Which handle of the focus object the pointer holds: 0 its anchor (a line's start), 1 a
    // line's middle or a hairpin's start side, 2 a line's or hairpin's end.
    int FocusHandle = 0;
    bool ProvisionalPending = false;
    int CurrentPage = 0;
    std::string FileName;
    int AttachTop = kUnboundedTop;
    int AttachBottom = kUnboundedBottom;
    // The diagnostic line shown when the options ask for it (how long the page took to redraw).
    std::string Diagnostic;

    bool Modified = false;
    int TemplateIndex = -1;
    bool Loaded = false;
    bool CursorShown = false;
    bool EditingReleased = false; // the padlock is open: objects react to the mouse
    NoteDefaults noteDefaults;
};

// The ports of a score window.
struct EditPorts {
    UserDialogs& ui;
    EditorDialogs& dialogs;
    DocumentPort& documents;
    UndoPort& undo;
    const Clock& clock;
};

// The staves a change reaches: what is kept for undo before it is made. A scope that runs to the
// end of the score is taken to the end as the score is when the change starts.
struct StaveScope {
    int first = 1;
    int last = 0;
    bool toEnd = false;
    // The staves' extents are measured again after the change.
    bool remeasure = true;

    static StaveScope stave(int s) { return {s, s, false}; }
    static StaveScope range(int first, int last) { return {first, last, false}; }
    // `first` to the last stave, staves added or removed by the change included.
    static StaveScope from(int first) { return {first, 0, true}; }
    static StaveScope whole() { return from(1); }
    // The same staves, their extents left as they are: for the page-wide changes whose page is
    // drawn again from scratch.
    StaveScope asIs() const {
        StaveScope s = *this;
        s.remeasure = false;
        return s;
    }
};

// What only the window's controller can do for a command: the focus, the selection's end and the
// mode that goes with them.
class CommandHost {
public:
    virtual void clearFocus() = 0;
    virtual void endSelecting() = 0;
    // A mode change asked for while something may be pending: refused (false) with a warning when
    // a provisional object exists.
    virtual bool refuseWhilePending() = 0;
    // The current stave, with the attachment range and the view that follow it.
    virtual void setCurrentStave(int stave) = 0;
    // The stave cursor shown or hidden.
    virtual void showCursor(bool on) = 0;
    // Staves were joined, separated or moved: what depends on the stave's neighbours is worked
    // out again.
    virtual void staveLayoutChanged() = 0;
    // The grey object being entered is abandoned.
    virtual void abandonProvisional() = 0;
    // The mode machine's change of mode, with the work of leaving and entering modes.
    virtual void setMode(EditMode mode) = 0;
    // The hint numbered `number` (and its second line) for users below the top level.
    virtual void showInstruction(int number) = 0;
    // The stave of the grey object being entered, 0 when there is none.
    virtual int provisionalStave() const = 0;
    // The grey object being entered (null when there is none), made at the cursor of the
    // current stave (false when the stave is full), completed into the score (false when it
    // could not be).
    virtual ProvisionalObject* provisional() = 0;
    virtual bool beginProvisional(int kind, const ScoreObject& object) = 0;
    virtual bool completeProvisional(bool spaceOn) = 0;
    // The grey object moved along its stave to x.
    virtual void moveProvisional(int x) = 0;
    // The focus given to an object (its anchor handle).
    virtual void setFocus(int stave, int slot) = 0;
    // A mode change that is refused, with a warning, while a grey object exists.
    virtual bool requestMode(EditMode mode) = 0;
    // One of the window's own commands (a popup menu offers them).
    virtual void execute(Act action) = 0;
    // The view scrolled so that a point of the page shows.
    virtual void keepVisible(PagePoint point) = 0;
    // Where the pointer was last seen on the page; a command that moves the pointer moves it.
    virtual PagePoint& pointer() = 0;
    // The text shown in the tool bar while it has no tools.
    virtual void setToolBarText(std::string text) = 0;

protected:
    ~CommandHost() = default;
};

class EditContext {
    struct ScopeCheck {
        StaveScope scope;
        int staves = 0;
        std::vector<std::vector<unsigned char>> images; // staves 0..n outside the scope
    };

public:
    EditContext(Score& score, EditorState& state, EditPorts& ports, EditorOptions& options, Outputs& out,
                std::vector<std::pair<int, int>>& selection, const GlyphMetrics& metrics,
                std::set<int>& changedStaves, CommandHost& host)
        : score(score), state(state), ports(ports), options(options), out(out), selection(selection),
          metrics(metrics), m_changed(changedStaves), m_host(host) {}

    Score& score;
    EditorState& state;
    EditPorts& ports;
    EditorOptions& options;
    Outputs& out;
    // The objects collected in Selecting mode, as (stave, slot).
    std::vector<std::pair<int, int>>& selection;
    const GlyphMetrics& metrics;

    // The one way a command changes the score: the staves of `scope` are kept for undo, the score
    // is marked modified, and `change` runs. Their extents are measured again afterwards.
    template <class F> void change(StaveScope scope, F&& body) {
        ScopeCheck check = beginChange(scope);
        body();
        endChange(check);
    }
    // A change made over several events (a mouse drag): `open` keeps `scope` for undo as the drag
    // starts and `close` ends it when the button is let go; the scope check covers every event
    // between, and the staves are measured again once the change is closed. The drag keeps the
    // OpenChange between the events.
    class OpenChange {
    public:
        bool isOpen() const { return m_open; }

    private:
        friend class EditContext;
        ScopeCheck m_check;
        bool m_open = false;
    };
    OpenChange open(StaveScope scope);
    void close(OpenChange& change);
    // Keeps `scope` for undo for a change made by a library function that declares its own staves
    // (the layout operations call this through their hooks).
    void keep(StaveScope scope);
    void markModified();

    void redrawPage();
    void redrawStaves(int first, int last);
    // The systems holding staves first..last.
    void redrawSystems(int first, int last);

    // The focus object, or null.
    ScoreObject* focusObject();
    Stave& stave(int s);
    void clearFocus() { m_host.clearFocus(); }
    void endSelecting() { m_host.endSelecting(); }
    bool refuseWhilePending() { return m_host.refuseWhilePending(); }
    // The page shown (counted from 1) and the page a stave is on (0 for no stave).
    void goToPage(int page);
    int pageOfStave(int stave) const;
    void setCurrentStave(int stave) { m_host.setCurrentStave(stave); }
    void showCursor(bool on) { m_host.showCursor(on); }
    void staveLayoutChanged() { m_host.staveLayoutChanged(); }
    void abandonProvisional() { m_host.abandonProvisional(); }
    void setMode(EditMode mode) { m_host.setMode(mode); }
    void showInstruction(int number) { m_host.showInstruction(number); }
    int provisionalStave() const { return m_host.provisionalStave(); }
    ProvisionalObject* provisional() { return m_host.provisional(); }
    bool beginProvisional(int kind, const ScoreObject& object) {
        return m_host.beginProvisional(kind, object);
    }
    bool completeProvisional(bool spaceOn) { return m_host.completeProvisional(spaceOn); }
    void moveProvisional(int x) { m_host.moveProvisional(x); }
    void setFocus(int stave, int slot) { m_host.setFocus(stave, slot); }
    bool requestMode(EditMode mode) { return m_host.requestMode(mode); }
    void execute(Act action) { m_host.execute(action); }
    void keepVisible(PagePoint point) { m_host.keepVisible(point); }
    PagePoint& pointer() { return m_host.pointer(); }
    void setToolBarText(std::string text) { m_host.setToolBarText(std::move(text)); }
    // The focus object changed by `body`, its stave kept for undo and drawn again.
    template <class F> void changeFocus(F&& body) {
        ScoreObject* f = focusObject();
        if (!f) return;
        const int s = state.FocusStave;
        change(StaveScope::stave(s), [&] { body(*f); });
        redrawStaves(s, s);
    }

    // Tests turn this on: every change then checks that the staves outside its scope stayed as
    // they were, and counts the changes that reached further than they said.
    static inline bool checkScopes = false;
    static inline int scopeViolations = 0;

private:
    ScopeCheck beginChange(StaveScope scope);
    void endChange(const ScopeCheck& check);

    std::set<int>& m_changed;
    CommandHost& m_host;
};

} // namespace nv::editcore

// Beaming and block copies in the editing controller, with the real undo history: the beam
// commands on the last note of a 250-note group (the most a stave holds), and a block of 250
// objects copied to the first stave of every system of a 100-system score (99 copies, each an
// undo step, each stave tidied).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "editcore/controller.h"
#include "editcore/ring_undo.h"
#include "model/score.h"
#include "model/stave.h"
#include "model/user_dialogs.h"

namespace nv {
namespace {

using namespace editcore;

// Stands in for the document side of the controller. `load` moves `next` out, so only the first
// load after `next` is set gets a score; a later one gets an empty pointer. Every other method
// does nothing, returns nothing or reports failure.
class Documents : public DocumentPort {
public:
    std::unique_ptr<Score> next;
    Loaded load(const std::string&, UserDialogs&) override { return {std::move(next), 1.0}; }
    Loaded loadTemplate(int, UserDialogs&) override { return {}; }
    std::unique_ptr<Score> newScore() override { return nullptr; }
    bool save(Score&, std::string&, UserDialogs&) override { return false; }
    bool saveAs(Score&, std::string&, UserDialogs&) override { return false; }
    bool savePart(Score&, UserDialogs&) override { return false; }
    bool saveTemplate(Score&, const std::string&, UserDialogs&) override { return false; }
    void exportAbc(const Score&, UserDialogs&) override {}
    bool autoSave(Score&, const std::string&, UserDialogs&) override { return false; }
    bool isAutoSaveFile(const std::string&) const override { return false; }
};

// Declines every question with an empty optional or false, except `blockAction`, which returns
// `action`. That is empty unless a benchmark sets it, as the copy benchmark does with CopyMany
// before it enters block mode.
class Dialogs : public EditorDialogs {
public:
    std::optional<BlockAction> action;
    std::optional<int> askNumber(const std::string&, const std::string&) override { return std::nullopt; }
    CloseAnswer closingScore() override { return CloseAnswer::Discard; }
    std::optional<SymbolChoice> chooseSymbol() override { return std::nullopt; }
    std::optional<ShapeChoice> chooseShape() override { return std::nullopt; }
    std::optional<HeadFootChoice> chooseHeadFoot(double, double) override { return std::nullopt; }
    bool clef(ClefAttributes&) override { return false; }
    bool keySignature(KeysigAttributes&) override { return false; }
    bool timeSignature(TimesigAttributes&) override { return false; }
    bool note(NoteAttributes&) override { return false; }
    bool accidental(AccidentalAttributes&) override { return false; }
    bool line(LineAttributes&) override { return false; }
    bool curve(CurveAttributes&) override { return false; }
    bool arpeggiando(ArpeggiandoAttributes&) override { return false; }
    bool text(TextAttributes&) override { return false; }
    bool hairpin(HairpinAttributes&) override { return false; }
    std::optional<int> popup(const std::vector<MenuItem>&) override { return std::nullopt; }
    std::optional<BlockAction> blockAction() override { return action; }
};

class NoClock : public Clock {
public:
    // Always zero, so every time the controller reads is the same.
    double seconds() const override { return 0; }
};

// Member order matters. `ui` comes before `undo` because the undo history is built from it. `c` is
// declared last, so it is destroyed first, while the ports it was given are still alive.
struct Editor {
    RecordingDialogs ui;
    Dialogs dialogs;
    Documents documents;
    RingUndo undo{ui, 100};
    NoClock clock;
    std::unique_ptr<EditorController> c;

    explicit Editor(std::unique_ptr<Score> score) {
        // The score has to be in `documents.next` before `Load`, which fetches it through
        // `Documents::load` and so empties `next`.
        documents.next = std::move(score);
        EditorOptions options;
        options.userLevel = 3;
        options.objectsUnlocked = true;
        c = std::make_unique<EditorController>(EditorController::Ports{ui, dialogs, documents, undo, clock},
                                               options, "/bench.nvl", false);
        // The calls go in this order: the form is created, then the score is loaded, then the
        // outputs are taken once, all before any benchmark uses the editor.
        c->FormCreate();
        c->Load();
        c->TakeOutputs();
    }
    // Always sends a move to (x, y), with page and viewport coordinates the same, then optionally
    // a left press and/or release at that point. With both flags false only the move is sent; a
    // drag is a press at one point followed by a release at another.
    void mouse(int x, int y, bool press, bool release, Mods mods = {}) {
        MouseEvent e;
        e.page = e.viewport = {x, y};
        e.mods = mods;
        c->MouseMove(e);
        e.button = Button::Left;
        e.leftHeld = true;
        if (press) c->MousePress(e);
        if (release) c->MouseRelease(e);
    }
    // A full keystroke, press then release, with the same event.
    void key(Key k, Mods mods = {}) {
        KeyEvent e{k, mods, 0};
        c->KeyPress(e);
        c->KeyRelease(e);
    }
};

// `systems` one-stave systems, six to a page; stave 1 holds `notes` quavers 3 units apart.
std::unique_ptr<Score> scoreOf(int systems, int notes, bool beamed) {
    auto score = std::make_unique<Score>();
    score->staves.resize(systems);
    for (int s = 1; s <= systems; ++s) {
        Stave& st = score->staves[s];
        // Six systems share a page. For example, system 7 gets Ycoord 60 and PageNum 2 because
        // (7-1)%6 = 0 and (7-1)/6 = 1.
        st.Ycoord = 60 + 150 * ((s - 1) % 6);
        st.MinY = st.Ycoord - 30;
        st.MaxY = st.Ycoord + 30;
        st.LeftX = 17;
        st.RightX = 955;
        st.Lines = 5;
        st.PageNum = static_cast<uint8_t>(1 + (s - 1) / 6);
    }
    Stave& first = score->staves[1];
    for (int k = 1; k <= notes; ++k) {
        ScoreObject& o = first.Objects[k];
        o = EmptyObject();
        o.Type = ObjectType::Note;
        // Notes go at x = 33, 36, … up to 780 for k = 250, with y 0 to 16 units above the stave's
        // Ycoord, since the pitch k%5 runs from 0 to 4.
        o.X = static_cast<int16_t>(30 + 3 * k);
        o.note.Pitch = static_cast<int8_t>(k % 5);
        o.Y = static_cast<int16_t>(first.Ycoord - 4 * o.note.Pitch);
        o.note.Duration = 4;
        o.note.Stem = 1;
        // The last note stands apart, unbeamed, so that the pointer finds it alone.
        if (beamed && k == notes) o.X = static_cast<int16_t>(o.X + 20);
        // The links chain notes 1 to notes-1 both ways. Note notes-1 links back to notes-2 but has
        // no forward link, and note `notes` is linked to nothing.
        if (beamed && k > 1 && k < notes) o.note.BeamBack = static_cast<uint8_t>(k - 1);
        if (beamed && k < notes - 1) o.note.BeamOn = static_cast<uint8_t>(k + 1);
    }
    // 250 objects still fit in the uint8_t count, whose largest value is 255.
    first.Nobjec = static_cast<uint8_t>(notes);
    score->staves.ComputePartLinks();
    return score;
}

// Beam to previous, flat beam over the whole group, and unbeam, on the 250th note of a stave
// whose first 249 are one group.
void BM_BeamLargestGroup(benchmark::State& state) {
    Editor ed(scoreOf(1, kMaxEditObjects, true));
    // A reference into stave 1, read here before any command has run, so the pointer goes to the
    // note's starting coordinates.
    const ScoreObject& last = ed.c->score()->staves[1].Objects[kMaxEditObjects];
    // A move with no press, so focus is taken by hovering alone; the check below confirms the
    // focus landed on object 250.
    ed.mouse(last.X, last.Y, false, false);
    if (ed.c->state().FocusIndex != kMaxEditObjects)
        state.SkipWithError("the last note did not take the focus");
    // Every iteration runs the three commands on the same editor, so each one starts from whatever
    // state the previous Unbeam left.
    for (auto _ : state) {
        ed.c->Execute(editcore::Act::BeamToPrevious);
        ed.c->Execute(editcore::Act::FlatBeam);
        ed.c->Execute(editcore::Act::Unbeam);
    }
    state.SetLabel("beam + flat (250 notes) + unbeam");
}
BENCHMARK(BM_BeamLargestGroup)->Unit(benchmark::kMicrosecond);

// A box around the 250 objects of stave 1, Copy Many, then Ctrl+PgDn and Enter for each of the
// other 99 systems.
void BM_CopyBlockToEverySystem(benchmark::State& state) {
    const int systems = 100;
    for (auto _ : state) {
        // The editor and its 100-stave score are rebuilt outside the timing on each iteration,
        // because the copies fill every system.
        state.PauseTiming();
        auto ed = std::make_unique<Editor>(scoreOf(systems, kMaxEditObjects, false));
        ed->dialogs.action = BlockAction::CopyMany;
        state.ResumeTiming();
        ed->c->Execute(Act::BlockMode);
        // A box from (20, 20) to (800, 100) encloses every object of stave 1: x runs from 33 to
        // 780 and y from 44 to 60 on a stave whose Ycoord is 60.
        ed->mouse(20, 20, true, false);
        ed->mouse(800, 100, false, true);
        // Runs for systems 2 to 100, which gives 99 moves and 99 pastes.
        for (int s = 2; s <= systems; ++s) {
            ed->key(Key::PageDown, Mods{false, true, false});
            ed->key(Key::Enter);
        }
        ed->key(Key::Escape);
        state.PauseTiming();
        // Only stave 100 is checked, and the check is made with timing paused.
        if (ed->c->score()->staves[systems].Nobjec != kMaxEditObjects)
            state.SkipWithError("the copies did not land");
        // The teardown of the editor, its score and its undo history is kept out of the timing.
        ed.reset();
        state.ResumeTiming();
    }
    state.SetLabel("99 copies of 250 objects");
}
BENCHMARK(BM_CopyBlockToEverySystem)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nv

BENCHMARK_MAIN();

// A score window's controller with scripted ports: a score handed in, dialogs answered from a
// script, saves that succeed or fail on demand, and undo snapshots recorded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editcore/controller.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv::test {

class FakeDocuments : public edit::DocumentPort {
public:
    std::unique_ptr<Score> toLoad; // handed out by load(); null makes the load fail
    bool saveSucceeds = true;
    std::string saveAsName = "/scores/chosen.nvl";
    bool saveAsCancelled = false;
    int saves = 0;
    int autoSaves = 0;
    int partSaves = 0;
    int templateSaves = 0;
    int abcExports = 0;
    std::string autoSavePath = "/prog/AutoSave.NVL";

    Loaded load(const std::string&, UserDialogs&) override;
    Loaded loadTemplate(int, UserDialogs&) override { return {}; }
    // The score the New score dialog built, handed out by newScore(); without one a blank score.
    std::unique_ptr<Score> prepared;
    std::unique_ptr<Score> newScore() override { return prepared ? std::move(prepared) : NewScore(); }
    bool save(Score&, std::string& fileName, UserDialogs&) override;
    bool saveAs(Score&, std::string& fileName, UserDialogs&) override;
    bool savePart(Score&, UserDialogs&) override {
        ++partSaves;
        return saveSucceeds;
    }
    bool saveTemplate(Score&, const std::string&, UserDialogs&) override {
        ++templateSaves;
        return saveSucceeds;
    }
    void exportAbc(const Score&, UserDialogs&) override { ++abcExports; }
    std::optional<std::string> mergeFile; // the file the merge dialog chooses
    std::optional<std::string> chooseMergeFile(UserDialogs&) override { return mergeFile; }
    bool autoSave(Score&, const std::string& name, UserDialogs&) override;
    std::string autoSaveName() const override { return autoSavedName; }
    void discardAutoSave() override { ++autoSaveDiscards; }
    // What the automatic save last wrote: the name kept with it and each stave's object count.
    std::string autoSavedName;
    std::vector<int> autoSavedCounts;
    int autoSaveDiscards = 0;
    bool isAutoSaveFile(const std::string& path) const override { return path == autoSavePath; }
};

class FakeUndo : public edit::UndoPort {
public:
    std::vector<std::pair<int, int>> snapshots;
    std::vector<Place> places;
    void reset(Score&) override { snapshots.clear(); }
    void saveStaves(const Score&, int first, int last, Place place) override {
        snapshots.push_back({first, last});
        places.push_back(place);
    }
    bool canUndo() const override { return !snapshots.empty(); }
    std::optional<Place> undo(Score&, UserDialogs&) override;
};

class FakeDialogs : public edit::EditorDialogs {
public:
    std::deque<std::optional<int>> numbers;
    std::vector<std::string> numberCaptions;
    CloseAnswer closeAnswer = CloseAnswer::DontClose;
    int closeQuestions = 0;
    std::optional<edit::SymbolChoice> symbol;
    std::optional<edit::ShapeChoice> shape;
    std::optional<edit::HeadFootChoice> headFoot;

    std::optional<int> askNumber(const std::string& caption, const std::string&) override;
    CloseAnswer closingScore() override {
        ++closeQuestions;
        return closeAnswer;
    }
    std::optional<edit::SymbolChoice> chooseSymbol() override { return symbol; }
    std::optional<edit::ShapeChoice> chooseShape() override { return shape; }
    std::optional<edit::HeadFootChoice> chooseHeadFoot(double, double) override { return headFoot; }

    // Attribute dialogs: each scripted answer edits the values the dialog was shown with and
    // says whether OK was pressed; without one the dialog is cancelled. What each was shown is
    // kept.
    template <class T> struct Script {
        std::deque<std::function<bool(T&)>> answers;
        std::vector<T> shown;
        bool run(T& a) {
            shown.push_back(a);
            if (answers.empty()) return false;
            auto f = std::move(answers.front());
            answers.pop_front();
            return f(a);
        }
    };
    Script<edit::ClefAttributes> clefs;
    Script<edit::KeysigAttributes> keysigs;
    Script<edit::TimesigAttributes> timesigs;
    Script<edit::NoteAttributes> notes;
    Script<edit::AccidentalAttributes> accidentals;
    Script<edit::LineAttributes> lines;
    Script<edit::CurveAttributes> curves;
    Script<edit::ArpeggiandoAttributes> arpeggios;
    Script<edit::TextAttributes> texts;
    Script<edit::HairpinAttributes> hairpins;
    Script<edit::StaveAttrForm> staveForms;
    bool staveAttributes(edit::StaveAttrForm& f) override { return staveForms.run(f); }
    Script<edit::RandomTuneChoice> randomTunes;
    bool randomTune(edit::RandomTuneChoice& c) override { return randomTunes.run(c); }
    Script<edit::BarMaintenanceForm> barForms;
    bool barMaintenance(edit::BarMaintenanceForm& f) override { return barForms.run(f); }
    // Popup menus: the caption of the item to choose (nothing: dismissed); the menus shown.
    std::deque<std::string> popupChoices;
    std::vector<std::vector<edit::MenuItem>> popups;

    bool clef(edit::ClefAttributes& a) override { return clefs.run(a); }
    bool keySignature(edit::KeysigAttributes& a) override { return keysigs.run(a); }
    bool timeSignature(edit::TimesigAttributes& a) override { return timesigs.run(a); }
    bool note(edit::NoteAttributes& a) override { return notes.run(a); }
    bool accidental(edit::AccidentalAttributes& a) override { return accidentals.run(a); }
    bool line(edit::LineAttributes& a) override { return lines.run(a); }
    bool curve(edit::CurveAttributes& a) override { return curves.run(a); }
    bool arpeggiando(edit::ArpeggiandoAttributes& a) override { return arpeggios.run(a); }
    bool text(edit::TextAttributes& a) override { return texts.run(a); }
    bool hairpin(edit::HairpinAttributes& a) override { return hairpins.run(a); }
    std::optional<int> popup(const std::vector<edit::MenuItem>& items) override;

    // The block dialog, the object type choice, the tremolo and tuplet dialogs: each answer
    // is taken in turn; without one the dialog is cancelled.
    std::deque<edit::BlockAction> blockActions;
    int blockDialogs = 0;
    std::deque<int> objectTypes;
    std::vector<std::vector<int>> objectTypeChoices;
    std::deque<int> tremolos;
    std::vector<int> tremoloPresets;
    std::deque<std::function<bool(edit::TupletRequest&)>> tuplets;
    std::vector<edit::TupletRequest> tupletShown;
    // Page pictures asked for: the box (none: the whole page) and whether to the clipboard.
    std::vector<std::pair<std::optional<edit::PictureBox>, bool>> pictures;
    void pagePicture(Score&, int, const std::optional<edit::PictureBox>& box, bool toClipboard,
                     UserDialogs&) override {
        pictures.emplace_back(box, toClipboard);
    }
    std::optional<edit::BlockAction> blockAction() override {
        ++blockDialogs;
        if (blockActions.empty()) return std::nullopt;
        edit::BlockAction a = blockActions.front();
        blockActions.pop_front();
        return a;
    }
    std::optional<int> objectTypeSelection(const std::vector<int>& kinds) override {
        objectTypeChoices.push_back(kinds);
        if (objectTypes.empty()) return std::nullopt;
        int k = objectTypes.front();
        objectTypes.pop_front();
        return k;
    }
    std::optional<int> tremoloBeams(int preset) override {
        tremoloPresets.push_back(preset);
        if (tremolos.empty()) return std::nullopt;
        int n = tremolos.front();
        tremolos.pop_front();
        return n;
    }
    // The score information window: how often it opened, and whether it redefines a font.
    int informationShown = 0;
    bool informationChangesFont = false;
    bool scoreInformation(Score&, const std::string&, UserDialogs&) override {
        ++informationShown;
        return informationChangesFont;
    }
    // The note alignment dialog: each answer edits the request; without one it is aborted.
    std::deque<std::function<bool(edit::AlignRequest&)>> aligns;
    std::vector<edit::AlignRequest> alignShown;
    bool alignNotes(edit::AlignRequest& r) override {
        alignShown.push_back(r);
        if (aligns.empty()) return false;
        auto f = std::move(aligns.front());
        aligns.pop_front();
        return f(r);
    }
    bool insertTuplets(edit::TupletRequest& r) override {
        tupletShown.push_back(r);
        if (tuplets.empty()) return false;
        auto f = std::move(tuplets.front());
        tuplets.pop_front();
        return f(r);
    }
    // "Neaten Stave(s)": what it was shown, and the answer (none: cancelled).
    std::vector<edit::NeatenRequest> neatenShown;
    std::optional<edit::NeatenRequest> neatenAnswer;
    bool neaten(edit::NeatenRequest& r) override {
        neatenShown.push_back(r);
        if (!neatenAnswer) return false;
        r = *neatenAnswer;
        return true;
    }
    std::optional<bool> spacingAnswer;
    std::optional<bool> verticalSpacing() override { return spacingAnswer; }
};

class FakeClock : public edit::Clock {
public:
    double now = 0;
    double seconds() const override { return now; }
};

// Opens `score` in a controller and runs its deferred load. Every change a command makes is
// checked against the staves it keeps for undo: one that reaches further fails the test.
struct Harness {
    RecordingDialogs ui;
    FakeDialogs dialogs;
    FakeDocuments documents;
    FakeUndo undo;
    FakeClock clock;
    // A real undo history in place of the recording one, when a test asks for it.
    std::unique_ptr<edit::UndoPort> realUndo;
    edit::EditorOptions options;
    // Opened as a new score is (documents.prepared or a blank score), not loaded from a file.
    bool newScore = false;
    std::unique_ptr<edit::EditorController> c;

    explicit Harness(std::unique_ptr<Score> score, int userLevel = 2, std::string name = "/scores/test.nvl");
    ~Harness();
    // Not opened yet: set options or realUndo, then open().
    Harness() = default;
    // Builds the controller and loads; false when the load failed.
    bool open(std::string name = "/scores/test.nvl");
    edit::EditorController& operator*() { return *c; }
    edit::EditorController* operator->() { return c.get(); }
    const edit::EditorState& state() const { return c->state(); }

    void key(edit::Key k, edit::Mods mods = {});
    void type(const std::string& text);
    void press(int x, int y, edit::Button b = edit::Button::Left, edit::Mods mods = {});
    void move(int x, int y, bool leftHeld = false, edit::Mods mods = {});
    void release(int x, int y, edit::Button b = edit::Button::Left, edit::Mods mods = {});
    bool sawText(const std::string& text) const { return ui.saw(text); }
};

edit::Mods Ctrl();
edit::Mods Shift();
edit::Mods Alt();
edit::Mods CtrlShift();

// Three pages: staves 1-4 (two systems of two) on page 1, 5-8 on page 2, 9-10 on page 3.
std::unique_ptr<Score> ThreePageScore();

} // namespace nv::test

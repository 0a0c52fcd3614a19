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

class FakeDocuments : public editcore::DocumentPort {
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

class FakeUndo : public editcore::UndoPort {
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

class FakeDialogs : public editcore::EditorDialogs {
public:
    std::deque<std::optional<int>> numbers;
    std::vector<std::string> numberCaptions;
    CloseAnswer closeAnswer = CloseAnswer::DontClose;
    int closeQuestions = 0;
    std::optional<editcore::SymbolChoice> symbol;
    std::optional<editcore::ShapeChoice> shape;
    std::optional<editcore::HeadFootChoice> headFoot;

    std::optional<int> askNumber(const std::string& caption, const std::string&) override;
    CloseAnswer closingScore() override {
        ++closeQuestions;
        return closeAnswer;
    }
    std::optional<editcore::SymbolChoice> chooseSymbol() override { return symbol; }
    std::optional<editcore::ShapeChoice> chooseShape() override { return shape; }
    std::optional<editcore::HeadFootChoice> chooseHeadFoot(double, double) override { return headFoot; }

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
    Script<editcore::ClefAttributes> clefs;
    Script<editcore::KeysigAttributes> keysigs;
    Script<editcore::TimesigAttributes> timesigs;
    Script<editcore::NoteAttributes> notes;
    Script<editcore::AccidentalAttributes> accidentals;
    Script<editcore::LineAttributes> lines;
    Script<editcore::CurveAttributes> curves;
    Script<editcore::ArpeggiandoAttributes> arpeggios;
    Script<editcore::TextAttributes> texts;
    Script<editcore::HairpinAttributes> hairpins;
    Script<editcore::StaveAttrForm> staveForms;
    bool staveAttributes(editcore::StaveAttrForm& f) override { return staveForms.run(f); }
    Script<editcore::RandomTuneChoice> randomTunes;
    bool randomTune(editcore::RandomTuneChoice& c) override { return randomTunes.run(c); }
    Script<editcore::BarMaintenanceForm> barForms;
    bool barMaintenance(editcore::BarMaintenanceForm& f) override { return barForms.run(f); }
    // Popup menus: the caption of the item to choose (nothing: dismissed); the menus shown.
    std::deque<std::string> popupChoices;
    std::vector<std::vector<editcore::MenuItem>> popups;

    bool clef(editcore::ClefAttributes& a) override { return clefs.run(a); }
    bool keySignature(editcore::KeysigAttributes& a) override { return keysigs.run(a); }
    bool timeSignature(editcore::TimesigAttributes& a) override { return timesigs.run(a); }
    bool note(editcore::NoteAttributes& a) override { return notes.run(a); }
    bool accidental(editcore::AccidentalAttributes& a) override { return accidentals.run(a); }
    bool line(editcore::LineAttributes& a) override { return lines.run(a); }
    bool curve(editcore::CurveAttributes& a) override { return curves.run(a); }
    bool arpeggiando(editcore::ArpeggiandoAttributes& a) override { return arpeggios.run(a); }
    bool text(editcore::TextAttributes& a) override { return texts.run(a); }
    bool hairpin(editcore::HairpinAttributes& a) override { return hairpins.run(a); }
    std::optional<int> popup(const std::vector<editcore::MenuItem>& items) override;

    // The block dialog, the object type choice, the tremolo and tuplet dialogs: each answer
    // is taken in turn; without one the dialog is cancelled.
    std::deque<editcore::BlockAction> blockActions;
    int blockDialogs = 0;
    std::deque<int> objectTypes;
    std::vector<std::vector<int>> objectTypeChoices;
    std::deque<int> tremolos;
    std::vector<int> tremoloPresets;
    std::deque<std::function<bool(editcore::TupletRequest&)>> tuplets;
    std::vector<editcore::TupletRequest> tupletShown;
    // Page pictures asked for: the box (none: the whole page) and whether to the clipboard.
    std::vector<std::pair<std::optional<editcore::PictureBox>, bool>> pictures;
    void pagePicture(Score&, int, const std::optional<editcore::PictureBox>& box, bool toClipboard,
                     UserDialogs&) override {
        pictures.emplace_back(box, toClipboard);
    }
    std::optional<editcore::BlockAction> blockAction() override {
        ++blockDialogs;
        if (blockActions.empty()) return std::nullopt;
        editcore::BlockAction a = blockActions.front();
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
    std::deque<std::function<bool(editcore::AlignRequest&)>> aligns;
    std::vector<editcore::AlignRequest> alignShown;
    bool alignNotes(editcore::AlignRequest& r) override {
        alignShown.push_back(r);
        if (aligns.empty()) return false;
        auto f = std::move(aligns.front());
        aligns.pop_front();
        return f(r);
    }
    bool insertTuplets(editcore::TupletRequest& r) override {
        tupletShown.push_back(r);
        if (tuplets.empty()) return false;
        auto f = std::move(tuplets.front());
        tuplets.pop_front();
        return f(r);
    }
    // "Neaten Stave(s)": what it was shown, and the answer (none: cancelled).
    std::vector<editcore::NeatenRequest> neatenShown;
    std::optional<editcore::NeatenRequest> neatenAnswer;
    bool neaten(editcore::NeatenRequest& r) override {
        neatenShown.push_back(r);
        if (!neatenAnswer) return false;
        r = *neatenAnswer;
        return true;
    }
    std::optional<bool> spacingAnswer;
    std::optional<bool> verticalSpacing() override { return spacingAnswer; }
};

class FakeClock : public editcore::Clock {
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
    std::unique_ptr<editcore::UndoPort> realUndo;
    editcore::EditorOptions options;
    // Opened as a new score is (documents.prepared or a blank score), not loaded from a file.
    bool newScore = false;
    std::unique_ptr<editcore::EditorController> c;

    explicit Harness(std::unique_ptr<Score> score, int userLevel = 2, std::string name = "/scores/test.nvl");
    ~Harness();
    // Not opened yet: set options or realUndo, then open().
    Harness() = default;
    // Builds the controller and loads; false when the load failed.
    bool open(std::string name = "/scores/test.nvl");
    editcore::EditorController& operator*() { return *c; }
    editcore::EditorController* operator->() { return c.get(); }
    const editcore::EditorState& state() const { return c->state(); }

    void key(editcore::Key k, editcore::Mods mods = {});
    void type(const std::string& text);
    void press(int x, int y, editcore::Button b = editcore::Button::Left, editcore::Mods mods = {});
    void move(int x, int y, bool leftHeld = false, editcore::Mods mods = {});
    void release(int x, int y, editcore::Button b = editcore::Button::Left, editcore::Mods mods = {});
    bool sawText(const std::string& text) const { return ui.saw(text); }
};

editcore::Mods Ctrl();
editcore::Mods Shift();
editcore::Mods Alt();
editcore::Mods CtrlShift();

// Three pages: staves 1-4 (two systems of two) on page 1, 5-8 on page 2, 9-10 on page 3.
std::unique_ptr<Score> ThreePageScore();

} // namespace nv::test

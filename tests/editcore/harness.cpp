/*
 * Supplies the scripted ports that a test controller talks to, and the Harness that drives it. The
 * fakes hand out the score placed in toLoad and count saves. They record what an automatic save
 * wrote and pair each undo snapshot with its place. Number prompts and popup menus are answered
 * from queues the test fills before it acts. Harness::open builds the controller over these ports,
 * switches on the scope check, runs the deferred load and drains its outputs; the input helpers
 * then turn test input into controller events.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include "editcore/edit_context.h"

#include "support/score_builder.h"

namespace nv::test {

using namespace nv::editcore;

editcore::DocumentPort::Loaded FakeDocuments::load(const std::string&, UserDialogs&) {
    Loaded l;
    // toLoad is moved out, so only the first load gets the score; a later one sees null.
    l.score = std::move(toLoad);
    return l;
}

bool FakeDocuments::save(Score&, std::string& fileName, UserDialogs&) {
    ++saves;
    // rfind from position 0 is a prefix test: a name starting with NONAME takes saveAsName, even
    // when saveSucceeds is false.
    if (fileName.rfind("NONAME", 0) == 0) fileName = saveAsName;
    return saveSucceeds;
}

bool FakeDocuments::saveAs(Score&, std::string& fileName, UserDialogs&) {
    // A cancelled dialog is not counted as a save; a failed one is counted but keeps the old name.
    if (saveAsCancelled) return false;
    ++saves;
    if (!saveSucceeds) return false;
    fileName = saveAsName;
    return true;
}

bool FakeDocuments::autoSave(Score& score, const std::string& name, UserDialogs&) {
    ++autoSaves;
    autoSavedName = name;
    autoSavedCounts.clear();
    for (int s = 1; s <= score.Nstaves(); ++s) autoSavedCounts.push_back(score.staves[s].Nobjec);
    return saveSucceeds;
}

std::optional<editcore::UndoPort::Place> FakeUndo::undo(Score&, UserDialogs&) {
    if (snapshots.empty()) return std::nullopt;
    // snapshots and places are pushed together by saveStaves and popped together here, so the
    // place returned is the one kept with the latest snapshot.
    snapshots.pop_back();
    Place p = places.back();
    places.pop_back();
    return p;
}

std::optional<int> FakeDialogs::askNumber(const std::string& caption, const std::string&) {
    numberCaptions.push_back(caption);
    if (numbers.empty()) return std::nullopt;
    auto n = numbers.front();
    numbers.pop_front();
    return n;
}

std::optional<int> FakeDialogs::popup(const std::vector<editcore::MenuItem>& items) {
    popups.push_back(items);
    if (popupChoices.empty()) return std::nullopt;
    std::string want = popupChoices.front();
    popupChoices.pop_front();
    // The scripted choice is used up even when no enabled item carries that caption; the menu then
    // counts as dismissed.
    for (const editcore::MenuItem& item : items)
        if (item.caption == want && item.enabled) return item.id;
    return std::nullopt;
}

Harness::Harness(std::unique_ptr<Score> score, int userLevel, std::string name) {
    options.userLevel = userLevel;
    documents.toLoad = std::move(score);
    open(std::move(name));
}

// Every command run through a harness is checked against the staves it keeps for undo.
Harness::~Harness() {
    if (c)
        EXPECT_EQ(editcore::EditContext::scopeViolations, 0)
            << "a change reached a stave it did not keep for undo";
}

bool Harness::open(std::string name) {
    editcore::EditContext::checkScopes = true;
    editcore::EditContext::scopeViolations = 0;
    editcore::UndoPort& history = realUndo ? *realUndo : static_cast<editcore::UndoPort&>(undo);
    c = std::make_unique<EditorController>(EditorController::Ports{ui, dialogs, documents, history, clock},
                                           options, std::move(name), newScore);
    c->FormCreate();
    // The outputs of creation and loading are drained so that a test sees only those of its own
    // actions.
    bool ok = c->Load();
    c->TakeOutputs();
    return ok;
}

void Harness::key(Key k, Mods mods) {
    KeyEvent e{k, mods, 0};
    c->KeyPress(e);
    c->KeyRelease(e);
}

void Harness::type(const std::string& text) {
    for (char ch : text) {
        KeyEvent e{ch == ' ' ? Key::Space : Key::Character, {}, static_cast<char32_t>(ch)};
        // Only ASCII capitals set shift: "Ab c" sends a shifted A, then b, Space and c.
        e.mods.shift = ch >= 'A' && ch <= 'Z';
        c->KeyPress(e);
        c->KeyRelease(e);
    }
}

static MouseEvent mouse(int x, int y, Button b, Mods mods) {
    MouseEvent e;
    e.page = {x, y};
    e.viewport = {x, y};
    e.button = b;
    e.mods = mods;
    return e;
}

void Harness::press(int x, int y, Button b, Mods mods) {
    MouseEvent e = mouse(x, y, b, mods);
    e.leftHeld = b == Button::Left;
    e.middleHeld = b == Button::Middle;
    c->MousePress(e);
}

void Harness::move(int x, int y, bool leftHeld, Mods mods) {
    MouseEvent e = mouse(x, y, Button::None, mods);
    e.leftHeld = leftHeld;
    c->MouseMove(e);
}

void Harness::release(int x, int y, Button b, Mods mods) {
    c->MouseRelease(mouse(x, y, b, mods));
}

Mods Ctrl() {
    return {false, true, false};
}
Mods Shift() {
    return {true, false, false};
}
Mods Alt() {
    return {false, false, true};
}
Mods CtrlShift() {
    return {true, true, false};
}

std::unique_ptr<Score> ThreePageScore() {
    ScoreBuilder b;
    b.system(2).system(2).page().system(2).system(2).page().system(2);
    return b.build();
}

} // namespace nv::test

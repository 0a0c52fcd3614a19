// The commands that change the structure of a score: stave size, joins, braces and brackets,
// staves and systems added and deleted, system ends, off-paper objects, merging another score.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

#include "editcore/commands/beaming.h"
#include "editcore/commands/layout.h"
#include "editcore/controller.h"
#include "editcore/merge.h"
#include "layout/bars.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/pipe_music.h"

namespace nv::edit {

bool EditorController::structureCommand(Act action) {
    const bool music = m_state.Mode == EditMode::Music;
    if (!music) return false;
    switch (action) {
    case Act::ChangeSize:
        if (!refuseWhilePending()) changeStaveSize();
        return true;
    case Act::DeleteStave:
        if (!refuseWhilePending()) deleteStave();
        return true;
    case Act::NewStaveAbove:
    case Act::NewStaveBelow:
        if (!refuseWhilePending()) newStave(action == Act::NewStaveAbove);
        return true;
    case Act::NewSystem:
        newSystem();
        return true;
    case Act::MoveLastDown:
    case Act::MoveFirstUp:
        if (!refuseWhilePending()) moveBar(action == Act::MoveLastDown);
        return true;
    case Act::BarMaintenance:
        if (!refuseWhilePending()) barMaintenance();
        return true;
    case Act::MergeAfter:
    case Act::MergeBefore:
    case Act::MergeAtEnd:
        if (!refuseWhilePending()) mergeCommand(action);
        return true;
    default:
        return false;
    }
}

void EditorController::takeTailSnapshot(int first) {
    m_ports.undo.saveTail(*m_score, std::max(1, first), {m_state.CurrentStave, m_state.CursorX});
    SetModified(true);
}

void EditorController::changeStaveSize() {
    int s = m_state.CurrentStave;
    if (s < 1) return;
    sizeKey();
}

void EditorController::changeJoin(int s, bool join) {
    StaveTable& staves = m_score->staves;
    StaveRange r = JoinRange(staves, s);
    takeSnapshot(r.first, r.last);
    bool crossesPage = staves[s].PageNum != staves[s + 1].PageNum;
    ChangeJoin(staves, s, join);
    // A system is never split over two pages.
    if (crossesPage) repaginate();
    recomputeAttachRange();
    requestRedrawPage();
}

// Layout hooks for the operations that add or remove staves: the first snapshot the operation
// asks for keeps every stave from `first` to the end of the score, taken only once the operation
// has passed its checks and confirmations.
EditorLayoutHooks EditorController::tailHooks(int first) {
    auto taken = std::make_shared<bool>(false);
    return EditorLayoutHooks(
        [this, first, taken](int, int) {
            if (*taken) return;
            *taken = true;
            takeTailSnapshot(first);
        },
        [this] { SetModified(true); }, MusicWidthUnits(*m_score));
}

void EditorController::repaginate() {
    Repaginate(*m_score, MusicHeightUnits(*m_score), m_ports.ui);
}

void EditorController::deleteStave() {
    int s = m_state.CurrentStave;
    if (s < 1) return;
    clearFocus();
    // The stave above may lose beam partners and the system's next stave takes its barlines.
    auto hooks = tailHooks(std::max(1, std::min(s - 1, m_score->staves.SystemOf(s).first)));
    int current = s;
    if (!DeleteStave(*m_score, s, current, MusicHeightUnits(*m_score), m_ports.ui, hooks)) return;
    GoToPage(PageOfStave(current));
    SetCurrentStave(current);
    requestRedrawPage();
}

void EditorController::newStave(bool above) {
    int s = m_state.CurrentStave;
    if (s < 1) return;
    clearFocus();
    int after = above ? s - 1 : s;
    auto hooks = tailHooks(std::max(1, after));
    if (!InsertStave(*m_score, after, MusicHeightUnits(*m_score), m_ports.ui, hooks)) return;
    GoToPage(PageOfStave(after + 1));
    SetCurrentStave(after + 1);
    requestRedrawPage();
}

void EditorController::newSystem() {
    if (m_state.ProvisionalPending) AbandonProvisional();
    int n = m_score->Nstaves();
    if (n < 1) return;
    clearFocus();
    auto hooks = tailHooks(n);
    AppendedSystem added = AppendSystem(*m_score, MusicHeightUnits(*m_score), m_ports.ui, hooks);
    if (!added.done) return;
    GoToPage(added.page);
    SetCurrentStave(added.firstStave);
    m_state.CursorX = added.cursorX;
    requestRedrawPage();
}

void EditorController::moveBar(bool down) {
    int s = m_state.CurrentStave;
    if (s < 1) return;
    clearFocus();
    EditorLayoutHooks hooks([this](int first, int last) { takeSnapshot(first, last); },
                            [this] { SetModified(true); }, MusicWidthUnits(*m_score));
    bool moved =
        down ? MoveLastBarDown(*m_score, s, m_ports.ui, hooks, m_metrics ? *m_metrics : DefaultMetrics())
             : MoveFirstBarUp(*m_score, s, m_ports.ui, hooks, m_metrics ? *m_metrics : DefaultMetrics());
    if (moved) requestRedrawPage();
}

void EditorController::multiBarRestValue() {
    ScoreObject* o = focusObject();
    if (!o || !IsMultiBarRest(*o)) return;
    bool us = m_options.american;
    std::string text = std::to_string(o->tilde.Bars);
    if (!m_ports.ui.input(std::string(MessageText(us ? msg::MultiRestCaptionUS : msg::MultiRestCaption)),
                          std::string(MessageText(us ? msg::MultiRestPromptUS : msg::MultiRestPrompt)), text))
        return;
    char* end = nullptr;
    long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > kMaxMultiBarRest) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BadNumberFormat)));
        return;
    }
    int s = m_state.FocusStave;
    takeSnapshot(s, s);
    o->tilde.Bars = static_cast<uint16_t>(v);
    requestRedrawPage();
}

bool EditorController::MergeScoreFile(int after, const std::string& path) {
    clearFocus();
    MergeResult r = MergeScore(*m_score, after, path, m_ports.ui, [&](int at, int) {
        // Taken only once the file has been read and accepted: a refused merge leaves the
        // history alone.
        takeTailSnapshot(at + 1 <= m_score->Nstaves() ? at + 1 : at);
    });
    if (!r.merged) return false;
    recomputeAttachRange();
    requestRedrawPage();
    return true;
}

void EditorController::mergeCommand(Act action) {
    StaveTable& staves = m_score->staves;
    int s = std::max(1, m_state.CurrentStave);
    if (action == Act::MergeAfter && staves[s].JoinNext) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::MergeAfterRefused)));
        return;
    }
    if (action == Act::MergeBefore && s > 1 && staves[s - 1].JoinNext) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::MergeBeforeRefused)));
        return;
    }
    auto path = m_ports.documents.chooseMergeFile(m_ports.ui);
    if (!path) return;
    if (action == Act::MergeAtEnd) {
        int pages = PageCount();
        if (!MergeScoreFile(m_score->Nstaves(), *path)) return;
        int now = PageCount();
        m_ports.ui.show(MsgKind::Information,
                        now == pages ? Message(msg::MergedStill, now) : Message(msg::MergedNow, now));
        GoToPage(PageOfStave(std::min(s, m_score->Nstaves())));
        SetCurrentStave(std::min(s, m_score->Nstaves()));
        return;
    }
    MergeScoreFile(action == Act::MergeAfter ? s : s - 1, *path);
}

void EditorController::randomTune(bool bass, int length, int complexity,
                                  const std::function<int(int, int)>& random) {
    int s = m_state.CurrentStave;
    if (s < 1 || m_state.Mode != EditMode::Music || m_state.ProvisionalPending) return;
    if (m_score->staves[s].Nobjec != 0) return;
    takeSnapshot(s, s);
    RandomTune(m_score->staves[s], bass, length, complexity, random);
    requestRedrawPage();
}

void EditorController::randomTuneKey() {
    int s = m_state.CurrentStave;
    if (m_state.Mode != EditMode::Music || s < 1 || m_state.ProvisionalPending) return;
    if (m_score->staves[s].Nobjec != 0) return;
    RandomTuneChoice choice;
    if (!m_ports.dialogs.randomTune(choice)) return;
    std::mt19937 rng(std::random_device{}());
    randomTune(choice.bass, choice.length, choice.complexity,
               [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); });
}

namespace {
NeatenSettings neatenSettings(const Score& score, const EditorOptions& options) {
    NeatenSettings settings;
    settings.proximity = score.header.Granularity;
    settings.factor = std::clamp(options.neatenFactor, 0, 1000) / 1000.0;
    return settings;
}
} // namespace

void EditorController::SetPostLoadCommands(std::vector<std::string> lines) {
    m_postLoad = std::move(lines);
    if (m_state.Loaded) playmacrocommands();
}

void EditorController::playmacrocommands() {
    std::vector<std::string> lines = std::move(m_postLoad);
    m_postLoad.clear();
    if (lines.empty() || !m_score) return;
    const GlyphMetrics& metrics = m_metrics ? *m_metrics : DefaultMetrics();
    bool changed = false;
    for (std::string line : lines) {
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t space = line.find(' ');
        const std::string keyword = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (keyword == "TUPLET") {
            changed = TupletCommand(*m_score, argument, metrics) || changed;
        } else if (keyword == "NEATEN") {
            std::istringstream in(argument);
            int level = -1;
            std::string extra;
            if (!(in >> level) || (in >> extra) || level < NeatenThisSystem || level > NeatenWholeScore)
                continue;
            LayoutHooks quiet;
            changed = neatennotes(*m_score, level, false, std::max(1, m_state.CurrentStave),
                                  std::max(1, m_state.CurrentPage), neatenSettings(*m_score, m_options),
                                  m_ports.ui, quiet, metrics) ||
                      changed;
        } else if (keyword == "GHB") {
            SetUpPipeMusic(*m_score, PipeSetup{});
            changed = true;
        }
    }
    if (changed) SetModified(true);
    requestRedrawPage();
}

void EditorController::barMaintenance() {
    if (m_score->Nstaves() < 1) return;
    StaveTable& staves = m_score->staves;
    ScoreHeader& header = m_score->header;
    const int s = std::clamp(m_state.CurrentStave, 1, m_score->Nstaves());
    BarMaintenanceForm form;
    form.number = m_score->Nstaves() < 2 ? 1 : std::max<int>(1, staves[1].StartBar);
    form.font = header.BarNumberFont;
    form.boxed = header.BoxedBarNumbers;
    form.position = std::clamp<int>(header.BarNumberPosition, 0, 3);
    const int frequencies[] = {1, 2, 5, 10};
    form.frequency = 5;
    for (int f : frequencies)
        if (header.BarNumberFrequency == f) form.frequency = f;
    form.american = m_options.american;
    form.moveFirstEnabled = CanMoveFirstBarUp(staves, s);
    form.moveLastEnabled = CanMoveLastBarDown(staves, s);
    if (!m_ports.dialogs.barMaintenance(form)) return;
    if (form.numberShown() && !form.numberValid()) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BarNumberRange)));
        return;
    }
    const bool wasNone = header.BarNumberPosition == 0;
    const bool settingsChanged =
        !(header.BarNumberFont == form.font) || header.BoxedBarNumbers != form.boxed ||
        header.BarNumberPosition != form.position || header.BarNumberFrequency != form.frequency;
    switch (form.operation) {
    case BarMaintenanceForm::GoTo: {
        // Going to a bar changes nothing but the numbering settings the dialog showed.
        if (settingsChanged) {
            SetModified(true);
            header.BarNumberFont = form.font;
            header.BoxedBarNumbers = form.boxed;
            header.BarNumberPosition = static_cast<uint8_t>(form.position);
            header.BarNumberFrequency = static_cast<uint8_t>(form.frequency);
        }
        RefreshBarNumbers(*m_score, m_ports.ui, true);
        auto place = FindBar(*m_score, static_cast<int>(form.number));
        if (!place) {
            m_ports.ui.show(MsgKind::Information, Message(msg::BarNotFound, static_cast<int>(form.number)));
            if (settingsChanged) requestRedrawPage();
            return;
        }
        GoToPage(PageOfStave(place->stave));
        SetCurrentStave(place->stave);
        m_state.CursorX = place->x;
        requestRedrawPage();
        return;
    }
    case BarMaintenanceForm::Refresh: {
        clearFocus();
        takeSnapshot(1, m_score->Nstaves());
        header.BarNumberFont = form.font;
        header.BoxedBarNumbers = form.boxed;
        header.BarNumberPosition = static_cast<uint8_t>(form.position);
        header.BarNumberFrequency = static_cast<uint8_t>(form.frequency);
        if (wasNone && form.position != 0)
            for (int t = 1; t <= staves.Nstaves(); t = staves.SystemOf(t).last + 1)
                staves[t].ShowBarNumbers = 1;
        staves[1].StartBar = static_cast<uint16_t>(form.number);
        RenumberRequest r;
        r.firstStave = 1;
        r.lastStave = m_score->Nstaves();
        r.firstNumber = static_cast<int>(form.number);
        r.quiet = false;
        r.frequency = form.frequency;
        RenumberBars(*m_score, r, m_ports.ui);
        requestRedrawPage();
        return;
    }
    case BarMaintenanceForm::MoveFirst:
    case BarMaintenanceForm::MoveLast:
        moveBar(form.operation == BarMaintenanceForm::MoveLast);
        return;
    default:
        return;
    }
}

} // namespace nv::edit

// The score window's life: creation, the deferred load, saving, the automatic save, closing.
#include "editcore/controller.h"
#include "editcore/commands/navigation.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/structure.h"
#include "editcore/new_score.h"

#include <algorithm>

#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {
constexpr int kActivateDelayMs = 200;
constexpr int kBackupRetryMs = 5000;
constexpr const char* kNoNameScore = "NONAME1.NVL"; // a score that has no file yet
} // namespace

EditorController::EditorController(Ports ports, EditorOptions options, std::string fileName, bool newScore,
                                   int templateIndex)
    : m_ports(ports), m_options(options), m_newScore(newScore) {
    m_state.FileName = std::move(fileName);
    m_state.TemplateIndex = templateIndex;
}

EditorController::~EditorController() = default;

void EditorController::FormCreate() {
    // "With objects unlocked": editing starts released.
    m_state.EditingReleased = m_options.objectsUnlocked;
    m_rulers = m_options.rulers;
    m_neatening = Neatening(std::clamp(m_options.neatenFactor, 0, 1000));
    m_out.startTimers.push_back({Timer::Activate, kActivateDelayMs});
    if (m_options.autoBackup && !m_options.programFolderReadOnly)
        m_out.startTimers.push_back({Timer::Backup, backupInterval()});
}

int EditorController::backupInterval() const {
    return m_options.backupMinutes > 0 ? m_options.backupMinutes * 60000 : kBackupRetryMs;
}

bool EditorController::Load() {
    if (m_state.Loaded) return true;
    m_out.stopTimers.push_back(Timer::Activate);
    DocumentPort::Loaded loaded;
    if (m_newScore) {
        if (m_state.TemplateIndex >= 0) {
            loaded = m_ports.documents.loadTemplate(m_state.TemplateIndex, m_ports.ui);
            if (!loaded.score) {
                m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TemplateReadError)));
                loaded = {};
            }
        }
        if (!loaded.score) loaded.score = m_ports.documents.newScore();
    } else {
        loaded = m_ports.documents.load(m_state.FileName, m_ports.ui);
    }
    if (!loaded.score) {
        // Nothing to show: the window closes without asking anything.
        m_out.close = true;
        return false;
    }
    m_score = std::move(loaded.score);
    if (!m_newScore && m_ports.documents.isAutoSaveFile(m_state.FileName)) {
        // A recovered score takes back the name it was being edited under.
        m_autoSaveOwned = true;
        m_recovered = true;
        std::string own = m_ports.documents.autoSaveName();
        m_state.FileName = own.empty() ? std::string(kNoNameScore) : own;
    }
    m_ports.undo.reset(*m_score);
    m_state.Loaded = true;

    m_state.CurrentStave = m_score->Nstaves() >= 1 ? 1 : 0;
    m_state.CursorX = m_state.CurrentStave ? m_score->staves[1].LeftX + 20 : 0;
    // A score made for an ensemble is typed into from its first bar, after the clef, key and time.
    if (m_newScore && m_state.CurrentStave)
        if (int x = FirstBarX(*m_score, 1, *m_metrics)) m_state.CursorX = x;
    m_state.CurrentPage = std::max(1, PageOfStave(*m_score, m_state.CurrentStave));
    m_state.FocusStave = m_state.FocusIndex = -1;
    drawall(m_state.CurrentPage);
    SetMode(EditMode::Music);
    m_instruction.clear();
    m_hintsOn = false;
    m_state.AttachTop = kUnboundedTop;
    m_state.AttachBottom = kUnboundedBottom;
    ShowCursor(true);
    playmacrocommands();
    return true;
}

void EditorController::SetModified(bool on) {
    m_state.Modified = on;
}

bool EditorController::SaveScore() {
    return saveWith(false);
}

bool EditorController::SaveScoreAs() {
    return saveWith(true);
}

bool EditorController::saveWith(bool askName) {
    if (!m_score || refuseWhilePending()) return false;
    // The mode shows "Saving" while the file is written; no mode's entry or exit work runs, so
    // whatever was under way continues afterwards.
    UpdateExtents();
    EditMode before = m_state.Mode;
    m_state.Mode = EditMode::Saving;
    std::string name = m_state.FileName;
    // A recovered score is written where the user says, never over what may be an older copy.
    bool ok = askName || m_recovered ? m_ports.documents.saveAs(*m_score, name, m_ports.ui)
                                     : m_ports.documents.save(*m_score, name, m_ports.ui);
    m_state.Mode = before;
    // The score counts as saved only when the file was completely written.
    if (!ok) return false;
    m_state.FileName = name;
    m_recovered = false;
    // The automatic save file has nothing the saved file lacks: it goes, and is not offered for
    // recovery at the next start.
    if (m_autoSaveOwned) {
        m_ports.documents.discardAutoSave();
        m_autoSaveOwned = false;
    }
    m_out.addToHistory.push_back(name);
    SetModified(false);
    return true;
}

bool EditorController::FormCloseQuery() {
    if (!m_state.Loaded || !m_score) return true;
    if (m_state.Mode == EditMode::Preview) SetMode(EditMode::Music);
    // A grey object was never entered; it is not part of what is saved.
    if (m_state.ProvisionalPending) AbandonProvisional();
    if (!m_state.Modified) return true;
    switch (m_ports.dialogs.closingScore()) {
    case EditorDialogs::CloseAnswer::Save:
        // Only a save that really wrote the file lets the window close.
        return SaveScore();
    case EditorDialogs::CloseAnswer::Discard:
        return true;
    case EditorDialogs::CloseAnswer::DontClose:
        return false;
    }
    return false;
}

void EditorController::FormClose() {
    m_closing = true;
    if (m_state.Mode != EditMode::Nothing) {
        m_state.PreviousMode = m_state.Mode;
        m_state.Mode = EditMode::Nothing;
    }
    m_state.CursorShown = false;
    m_out.stopTimers.insert(m_out.stopTimers.end(), {Timer::Activate, Timer::Backup});
}

bool EditorController::ShouldDeleteAutoSave() const {
    return m_autoSaveOwned;
}

void EditorController::Activate(bool on) {
    if (!m_state.Loaded || m_closing) return;
    ShowCursor(on);
}

void EditorController::SetOptions(const EditorOptions& options) {
    bool backupChanged = options.autoBackup != m_options.autoBackup ||
                         options.backupMinutes != m_options.backupMinutes ||
                         options.programFolderReadOnly != m_options.programFolderReadOnly;
    m_options = options;
    // A new interval counts from now, not from when the old one runs out.
    if (backupChanged && !m_closing) {
        if (m_options.autoBackup && !m_options.programFolderReadOnly)
            m_out.startTimers.push_back({Timer::Backup, backupInterval()});
        else
            m_out.stopTimers.push_back(Timer::Backup);
    }
    recomputeAttachRange();
    if (m_options.userLevel >= 3) m_hintsOn = false;
}

void EditorController::SetViewport(const Viewport& view) {
    m_view = view;
}

Outputs EditorController::TakeOutputs() {
    UpdateExtents();
    Outputs out = std::move(m_out);
    m_out = Outputs{};
    if (!out.redraws.empty()) m_fillTexts.clear(); // written over the page until it is redrawn
    return out;
}

void EditorController::TimerTick(Timer timer) {
    if (m_busy) return;
    switch (timer) {
    case Timer::Activate:
        Load();
        break;
    case Timer::Backup:
        autoBackupTick();
        break;
    }
}

void EditorController::autoBackupTick() {
    if (m_options.programFolderReadOnly || m_closing) return;
    // Before the score has loaded, while it is unchanged, and while the pointer is dragging
    // something across the page, look again shortly. Every mode is saved in: what is half made
    // (the text being typed, a line being drawn) lives outside the score until it is entered.
    bool dragging = m_state.Mode == EditMode::MovingObject || m_state.Mode == EditMode::Movestave ||
                    m_state.Mode == EditMode::Compressing || m_state.Mode == EditMode::Dragging;
    if (!m_state.Loaded || !m_state.Modified || dragging || m_state.Mode == EditMode::Nothing) {
        m_out.startTimers.push_back({Timer::Backup, kBackupRetryMs});
        return;
    }
    UpdateExtents();
    // The grey object was never entered: it is taken off its stave while the copy is written
    // and put back unchanged.
    std::optional<Stave> kept;
    int pendingStave = m_provisional ? m_provisional->stave : 0;
    if (pendingStave >= 1 && pendingStave <= m_score->Nstaves() &&
        m_score->staves[pendingStave].Nobjec >= 1) {
        Stave& st = m_score->staves[pendingStave];
        kept = st;
        DetachPendingLinks(st, st.Nobjec);
        ClearObject(st.Objects[st.Nobjec]);
        --st.Nobjec;
    }
    bool written = m_ports.documents.autoSave(*m_score, m_state.FileName, m_ports.ui);
    if (kept) m_score->staves[pendingStave] = *kept;
    if (written) m_autoSaveOwned = true;
    m_out.startTimers.push_back({Timer::Backup, backupInterval()});
}

void EditorController::Run(const std::function<void(EditContext&)>& command) {
    if (!m_score) return;
    EditContext ctx = context();
    command(ctx);
}

EditContext EditorController::context() {
    return EditContext(*m_score, m_state, m_ports, m_options, m_out, m_selection, *m_metrics, m_changedStaves,
                       *this);
}

void EditorController::UpdateExtents() {
    if (!m_score) {
        m_changedStaves.clear();
        return;
    }
    for (int s : m_changedStaves)
        if (s >= 1 && s <= m_score->Nstaves()) ComputeExtent(*m_score, s, *m_metrics);
    m_changedStaves.clear();
}

} // namespace nv::editcore

namespace nv::editcore {

void UndoPort::saveTail(const Score& score, int first, Place place) {
    saveStaves(score, first, score.Nstaves(), place);
}

void EditorController::SetPostLoadCommands(std::vector<std::string> lines) {
    m_postLoad = std::move(lines);
    if (m_state.Loaded) playmacrocommands();
}

void EditorController::playmacrocommands() {
    std::vector<std::string> lines = std::move(m_postLoad);
    m_postLoad.clear();
    if (!m_score) return;
    EditContext ctx = context();
    RunImportCommands(ctx, lines);
}

// The drawing modes' tools and font, for the window.
void EditorController::SetTextMetrics(const TextMetrics& metrics) {
    m_drawingTools.setTextMetrics(metrics);
}

void EditorController::DrawingTool(Tool tool, int value) {
    if (!m_score) return;
    EditContext ctx = context();
    m_drawingTools.tool(ctx, tool, value);
}

void EditorController::SetTextFont(const FontRecord& font) {
    if (!m_score) return;
    EditContext ctx = context();
    m_drawingTools.setFont(ctx, font);
}

const FontRecord& EditorController::textFont() const {
    return m_drawingTools.font();
}

} // namespace nv::editcore

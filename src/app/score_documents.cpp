/*
 * Implements the score window's document port: loading, new scores, the save commands, ABC export
 * and the automatic save. Each save call packs the settings, dialogs, template folder, template
 * list and screen PPI into a SaveEnvironment and hands it to the matching save command. defaults()
 * turns the page settings into the defaults used for new and loaded scores. A score handed over by
 * prepareNewScore is used once, by the next newScore().
 */
#include "app/score_documents.h"

#include <algorithm>
#include <system_error>

#include <QFileDialog>

#include "app/export_abc_form.h"
#include "app/save_dialogs.h"
#include "files/load.h"
#include "geometry/glyph_ink.h"
#include "model/user_dialogs.h"
#include "saving/autosave.h"
#include "saving/save_commands.h"
#include "saving/templates.h"
#include "settings/settings.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

// The automatic save keeps its failures to show and drops the "Score saved as" status lines,
// which would only puzzle.
class QuietDialogs : public UserDialogs {
public:
    // Holds a reference to the caller's dialogs, so it must not outlive the call; autoSave keeps
    // it on the stack.
    explicit QuietDialogs(UserDialogs& inner) : m_inner(inner) {}
    void show(MsgKind kind, const std::string& text) override { m_inner.show(kind, text); }
    Answer ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) override {
        return m_inner.ask(kind, text, buttons, fallback);
    }
    Answer suppressible(int number, int level, bool withCancel, bool information) override {
        return m_inner.suppressible(number, level, withCancel, information);
    }

private:
    UserDialogs& m_inner;
};

} // namespace

ScoreDocuments::ScoreDocuments(Settings& settings, AutoSaveFile& autoSave, TemplateList& templates,
                               fs::path templateFolder, QWidget* parent)
    : m_settings(settings), m_autoSave(autoSave), m_templates(templates),
      m_templateFolder(std::move(templateFolder)),
      m_dialogs(std::make_unique<QtSaveDialogs>(parent, 0xCCCCCC)), m_parent(parent) {}

ScoreDocuments::~ScoreDocuments() = default;

void ScoreDocuments::setParent(QWidget* parent) {
    m_parent = parent;
    // The save dialogs follow the new parent too, so their boxes open on the same window.
    m_dialogs->setParent(parent);
}

NewScoreDefaults ScoreDocuments::defaults() const {
    NewScoreDefaults d;
    const Settings::Page& p = m_settings.page;
    // Page settings are stored in thousandths, so a width of 210000 becomes 210.0.
    d.page.Width = p.width / 1000.0;
    d.page.Length = p.length / 1000.0;
    d.page.TopM = p.top / 1000.0;
    d.page.BotM = p.bottom / 1000.0;
    d.page.LeftM = p.left / 1000.0;
    d.page.RightM = p.right / 1000.0;
    d.page.GutM = p.gutter / 1000.0;
    d.page.Header = p.header / 1000.0;
    d.page.Footer = p.footer / 1000.0;
    // facing and orientation become 0 or 1 flags, and any nonzero orientation counts as landscape.
    d.page.Facing = p.facing ? 1 : 0;
    d.page.Landscape = p.orientation ? 1 : 0;
    d.stvSiz = ClampStvSiz(p.stave / 1000.0);
    // Spacing is clamped to 1..5 and temperament to 0..4 before narrowing to uint8_t, so
    // out-of-range settings cannot wrap.
    d.spacing = static_cast<uint8_t>(std::clamp(m_settings.defaultSpacing, 1, 5));
    d.keysigNaturals = m_settings.options.naturalsInKeyChange;
    d.temperament = static_cast<uint8_t>(std::clamp(m_settings.sound.temperament, 0, 4));
    d.defaultFont = ToFontRecord(m_settings.defaultFont);
    // The PPI is clamped to fit a byte, so 300 gives 255 and 0 gives 1.
    d.screenPPI = static_cast<uint8_t>(std::clamp(m_ppi, 1, 255));
    return d;
}

editcore::DocumentPort::Loaded ScoreDocuments::load(const std::string& path, UserDialogs& ui) {
    auto score = std::make_unique<Score>();
    LoadOptions options;
    options.screenPPI = m_ppi;
    options.american = m_american;
    options.defaults = defaults();
    options.metrics = &geometry::MusicMetrics();
    Loaded out;
    // After a failed load out.score stays null, and that is how the caller tells failure.
    if (LoadScore(path, *score, ui, options)) out.score = std::move(score);
    return out;
}

editcore::DocumentPort::Loaded ScoreDocuments::loadTemplate(int index, UserDialogs& ui) {
    const auto& lines = m_templates.lines();
    // An index outside the list answers an empty Loaded, the same as a failed load.
    if (index < 0 || index >= static_cast<int>(lines.size())) return {};
    return load(TemplateList::FileOf(lines[static_cast<size_t>(index)]), ui);
}

std::unique_ptr<Score> ScoreDocuments::newScore() {
    // Moving out leaves m_prepared null, so the prepared score is answered only once.
    if (m_prepared) return std::move(m_prepared);
    return NewScore(defaults());
}

bool ScoreDocuments::save(Score& score, std::string& fileName, UserDialogs& ui) {
    // Each save builds its environment afresh, so it sees the current PPI and dialogs.
    SaveEnvironment env{m_settings, ui, *m_dialogs, m_templateFolder, &m_templates, m_ppi};
    return SaveCommand(score, fileName, env);
}

bool ScoreDocuments::saveAs(Score& score, std::string& fileName, UserDialogs& ui) {
    SaveEnvironment env{m_settings, ui, *m_dialogs, m_templateFolder, &m_templates, m_ppi};
    return SaveAsCommand(score, fileName, env);
}

bool ScoreDocuments::savePart(Score& score, UserDialogs& ui) {
    SaveEnvironment env{m_settings, ui, *m_dialogs, m_templateFolder, &m_templates, m_ppi};
    return SavePartCommand(score, env);
}

bool ScoreDocuments::saveTemplate(Score& score, const std::string& fileName, UserDialogs& ui) {
    SaveEnvironment env{m_settings, ui, *m_dialogs, m_templateFolder, &m_templates, m_ppi};
    return SaveTemplateCommand(score, fileName, env);
}

void ScoreDocuments::exportAbc(const Score& score, UserDialogs& ui) {
    ExportAbcDialog form(score, ui, m_colour ? m_colour() : 0xCCCCCC, m_parent);
    form.exec();
}

bool ScoreDocuments::autoSave(Score& score, const std::string& name, UserDialogs& ui) {
    // The wrapper is made for this call only and passes the automatic save's messages through.
    QuietDialogs quiet(ui);
    return m_autoSave.save(score, quiet, m_ppi, name);
}

std::string ScoreDocuments::autoSaveName() const {
    return m_autoSave.savedName();
}

void ScoreDocuments::discardAutoSave() {
    m_autoSave.remove();
}

bool ScoreDocuments::isAutoSaveFile(const std::string& path) const {
    std::error_code ec;
    // equivalent compares the actual files, so different spellings of one path match; the
    // error_code form answers false instead of throwing when either file does not exist.
    return fs::equivalent(fs::path(path), m_autoSave.path(), ec);
}

// The file to merge: the open dialog in the last folder used, score files first.
std::optional<std::string> ScoreDocuments::chooseMergeFile(UserDialogs&) {
    // The dialog opens in the settings' last file folder; cancel gives an empty name and so no
    // file.
    QString name = QFileDialog::getOpenFileName(m_parent, "Merge File",
                                                QString::fromStdString(m_settings.startup.fileDirectory),
                                                "Score files (*.nvl *.NVL);;All files (*)");
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

} // namespace nv

#include "app/score_documents.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <QFileDialog>

#include "files/load.h"
#include "files/save.h"
#include "model/user_dialogs.h"
#include "render/glyph_metrics.h"
#include "settings/settings.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool hasExtension(const std::string& path, const char* ext) {
    return upper(fs::path(path).extension().string()) == ext;
}

// Status lines of the automatic save would only puzzle: it keeps its errors and drops the rest.
class QuietDialogs : public UserDialogs {
public:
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

fs::path BackupName(const fs::path& file) {
    return file.parent_path() / ("Backup of " + file.stem().string() + ".NVB");
}

bool SaveNeedsName(const std::string& fileName) {
    std::string bare = fs::path(fileName).filename().string();
    if (bare.empty()) return true;
    if (bare.rfind("NONAME", 0) == 0) return true;
    return upper(bare.substr(0, 6)) == upper(std::string("AutoSave.NVL").substr(0, 6));
}

ScoreDocuments::ScoreDocuments(Settings& settings, fs::path autoSavePath, QWidget* parent)
    : m_settings(settings), m_autoSave(std::move(autoSavePath)), m_parent(parent) {}

NewScoreDefaults ScoreDocuments::defaults() const {
    NewScoreDefaults d;
    const Settings::Page& p = m_settings.page;
    d.page.Width = p.width / 1000.0;
    d.page.Length = p.length / 1000.0;
    d.page.TopM = p.top / 1000.0;
    d.page.BotM = p.bottom / 1000.0;
    d.page.LeftM = p.left / 1000.0;
    d.page.RightM = p.right / 1000.0;
    d.page.GutM = p.gutter / 1000.0;
    d.page.Header = p.header / 1000.0;
    d.page.Footer = p.footer / 1000.0;
    d.page.Facing = p.facing ? 1 : 0;
    d.page.Landscape = p.orientation ? 1 : 0;
    d.stvSiz = ClampStvSiz(p.stave / 1000.0);
    d.spacing = static_cast<uint8_t>(std::clamp(m_settings.defaultSpacing, 1, 5));
    d.keysigNaturals = m_settings.options.naturalsInKeyChange;
    d.temperament = static_cast<uint8_t>(std::clamp(m_settings.sound.temperament, 0, 4));
    d.defaultFont = ToFontRecord(m_settings.defaultFont);
    d.screenPPI = static_cast<uint8_t>(std::clamp(m_ppi, 1, 255));
    return d;
}

edit::DocumentPort::Loaded ScoreDocuments::load(const std::string& path, UserDialogs& ui) {
    auto score = std::make_unique<Score>();
    LoadOptions options;
    options.screenPPI = m_ppi;
    options.american = m_american;
    options.defaults = defaults();
    options.metrics = &render::MusicMetrics();
    Loaded out;
    if (LoadScore(path, *score, ui, options)) out.score = std::move(score);
    return out;
}

edit::DocumentPort::Loaded ScoreDocuments::loadTemplate(int index, UserDialogs& ui) {
    if (index < 0 || index >= static_cast<int>(m_templates.size())) return {};
    return load(m_templates[static_cast<size_t>(index)], ui);
}

std::unique_ptr<Score> ScoreDocuments::newScore() {
    return NewScore(defaults());
}

void ScoreDocuments::makeBackup(const std::string& path) const {
    if (!m_settings.options.backups) return;
    std::error_code ec;
    if (!fs::exists(path, ec) || !hasExtension(path, ".NVL")) return;
    fs::path backup = BackupName(path);
    fs::remove(backup, ec);
    // A backup that cannot be made does not stop the save.
    fs::rename(path, backup, ec);
}

bool ScoreDocuments::write(Score& score, const std::string& path, UserDialogs& ui) {
    SaveOptions options;
    options.screenPPI = m_ppi;
    return SaveScore(path, score, ui, options);
}

std::optional<std::string> ScoreDocuments::askName(const std::string& proposed) {
    if (m_askName) return m_askName(proposed);
    QString name = QFileDialog::getSaveFileName(m_parent, "Save As", QString::fromStdString(proposed),
                                                "Notavel (*.nvl *.NVL)");
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

bool ScoreDocuments::save(Score& score, std::string& fileName, UserDialogs& ui) {
    if (SaveNeedsName(fileName)) return saveAs(score, fileName, ui);
    fs::path target = fs::path(fileName).replace_extension(".NVL");
    if (hasExtension(fileName, ".NVL")) target = fileName; // keep the case the user gave
    makeBackup(target.string());
    if (!write(score, target.string(), ui)) return false;
    fileName = target.string();
    return true;
}

bool ScoreDocuments::saveAs(Score& score, std::string& fileName, UserDialogs& ui) {
    std::string bare = SaveNeedsName(fileName) ? std::string("NONAME") : fs::path(fileName).stem().string();
    std::string folder = m_settings.startup.fileDirectory;
    if (folder.empty() && !fileName.empty()) folder = fs::path(fileName).parent_path().string();
    fs::path proposed = fs::path(folder) / (bare + ".NVL");
    std::optional<std::string> chosen = askName(proposed.string());
    if (!chosen) return false;
    std::string name = *chosen;
    if (fs::path(name).extension().empty()) name += ".NVL";
    makeBackup(name);
    if (!write(score, name, ui)) return false;
    m_settings.startup.fileDirectory = fs::path(name).parent_path().string();
    fileName = name;
    return true;
}

bool ScoreDocuments::autoSave(Score& score, UserDialogs& ui) {
    QuietDialogs quiet(ui);
    return write(score, m_autoSave.string(), quiet);
}

bool ScoreDocuments::isAutoSaveFile(const std::string& path) const {
    std::error_code ec;
    return fs::equivalent(fs::path(path), m_autoSave, ec);
}

} // namespace nv

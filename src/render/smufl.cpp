#include "render/smufl.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "model/strings.h"

namespace nv::render {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackageDir = "third_party/fonts/node_modules/@vexflow-fonts/bravura";

bool HasFont(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "bravura.otf", ec) && fs::is_regular_file(dir / "metadata.json", ec);
}

SpPoint ToPoint(const QJsonValue& v) {
    QJsonArray a = v.toArray();
    return {a.size() > 0 ? a[0].toDouble() : 0.0, a.size() > 1 ? a[1].toDouble() : 0.0};
}

} // namespace

void SpBox::unite(const SpBox& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    left = std::min(left, b.left);
    bottom = std::min(bottom, b.bottom);
    right = std::max(right, b.right);
    top = std::max(top, b.top);
}

std::vector<std::string> SmuflFont::SearchPath() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("NOTAVEL_BRAVURA_DIR"); env && *env) dirs.emplace_back(env);
    if (const char* src = std::getenv("NOTAVEL_SOURCE_DIR"); src && *src)
        dirs.push_back((fs::path(src) / kPackageDir).string());
    // The tree the running program lives in: build folders sit inside the source tree.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // An installed copy, wherever it was installed: share/notavel5 beside its bin folder.
        dirs.push_back((exe.parent_path().parent_path() / "share/notavel5/fonts/bravura").string());
        for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
            fs::path candidate = p / kPackageDir;
            if (HasFont(candidate)) {
                dirs.push_back(candidate.string());
                break;
            }
            if (p == p.root_path()) break;
        }
    }
#ifdef NOTAVEL_SOURCE_TREE
    dirs.push_back((fs::path(NOTAVEL_SOURCE_TREE) / kPackageDir).string());
#endif
#ifdef NOTAVEL_DATA_DIR
    dirs.push_back((fs::path(NOTAVEL_DATA_DIR) / "fonts/bravura").string());
#endif
    dirs.emplace_back("/usr/share/notavel5/fonts/bravura");
    // Keep the first of each.
    std::vector<std::string> unique;
    for (auto& d : dirs)
        if (std::find(unique.begin(), unique.end(), d) == unique.end()) unique.push_back(d);
    return unique;
}

std::unique_ptr<SmuflFont> SmuflFont::Load(std::string& error) {
    std::vector<std::string> dirs = SearchPath();
    for (const auto& d : dirs)
        if (HasFont(d)) return LoadFrom(d, error);
    std::string list;
    for (const auto& d : dirs) list += (list.empty() ? "" : ", ") + d;
    error = Message(msg::MusicFontMissing, list);
    return nullptr;
}

std::unique_ptr<SmuflFont> SmuflFont::LoadFrom(const std::string& dir, std::string& error) {
    if (!HasFont(dir)) {
        error = Message(msg::MusicFontMissing, dir);
        return nullptr;
    }
    QFile file(QString::fromStdString((fs::path(dir) / "metadata.json").string()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = Message(msg::MusicFontUnreadable, dir, file.errorString().toStdString());
        return nullptr;
    }
    QJsonParseError perr;
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
    if (doc.isNull() || !doc.isObject()) {
        error = Message(msg::MusicFontUnreadable, dir, "metadata.json: " + perr.errorString().toStdString());
        return nullptr;
    }
    auto font = std::unique_ptr<SmuflFont>(new SmuflFont);
    font->m_dir = dir;
    font->m_otf = (fs::path(dir) / "bravura.otf").string();
    QJsonObject root = doc.object();
    QJsonObject boxes = root.value("glyphBBoxes").toObject();
    for (auto it = boxes.begin(); it != boxes.end(); ++it) {
        QJsonObject b = it.value().toObject();
        SpPoint sw = ToPoint(b.value("bBoxSW")), ne = ToPoint(b.value("bBoxNE"));
        font->m_glyphs[it.key().toStdString()].box = {sw.x, sw.y, ne.x, ne.y};
    }
    QJsonObject widths = root.value("glyphAdvanceWidths").toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        font->m_glyphs[it.key().toStdString()].advance = it.value().toDouble();
    QJsonObject anchors = root.value("glyphsWithAnchors").toObject();
    for (auto it = anchors.begin(); it != anchors.end(); ++it) {
        Info& info = font->m_glyphs[it.key().toStdString()];
        QJsonObject a = it.value().toObject();
        for (auto jt = a.begin(); jt != a.end(); ++jt)
            info.anchors[jt.key().toStdString()] = ToPoint(jt.value());
    }
    QJsonObject defaults = root.value("engravingDefaults").toObject();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (it.value().isDouble()) font->m_defaults[it.key().toStdString()] = it.value().toDouble();
    QJsonObject optional = root.value("optionalGlyphs").toObject();
    for (auto it = optional.begin(); it != optional.end(); ++it) {
        QString cp = it.value().toObject().value("codepoint").toString();
        if (cp.startsWith("U+")) font->m_optional[it.key().toStdString()] = cp.mid(2).toUInt(nullptr, 16);
    }
    if (font->m_glyphs.empty()) {
        error = Message(msg::MusicFontUnreadable, dir, "metadata.json has no glyph boxes");
        return nullptr;
    }
    return font;
}

const SmuflFont* SmuflFont::Shared(std::string* error) {
    static std::once_flag once;
    static std::unique_ptr<SmuflFont> font;
    static std::string loadError;
    std::call_once(once, [] { font = Load(loadError); });
    if (!font && error) *error = loadError;
    return font.get();
}

SpBox SmuflFont::bbox(const std::string& name) const {
    auto it = m_glyphs.find(name);
    return it == m_glyphs.end() ? SpBox{} : it->second.box;
}

std::optional<SpPoint> SmuflFont::anchor(const std::string& name, const std::string& anchorName) const {
    auto it = m_glyphs.find(name);
    if (it == m_glyphs.end()) return std::nullopt;
    auto jt = it->second.anchors.find(anchorName);
    if (jt == it->second.anchors.end()) return std::nullopt;
    return jt->second;
}

double SmuflFont::advance(const std::string& name) const {
    auto it = m_glyphs.find(name);
    return it == m_glyphs.end() ? 0.0 : it->second.advance;
}

double SmuflFont::engravingDefault(const std::string& key, double fallback) const {
    auto it = m_defaults.find(key);
    return it == m_defaults.end() ? fallback : it->second;
}

char32_t SmuflFont::optionalCodepoint(const std::string& name) const {
    auto it = m_optional.find(name);
    return it == m_optional.end() ? 0 : it->second;
}

} // namespace nv::render

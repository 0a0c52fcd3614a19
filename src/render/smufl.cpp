/*
 * Finds and loads the music font's metadata. SearchPath lists candidate folders, and Load takes
 * the first that holds both the font file and metadata.json. LoadFrom reads that JSON with a small
 * streaming reader, keeping glyph boxes, advance widths, anchors, numeric engraving defaults and
 * optional-glyph code points in maps keyed by name. Shared loads once per process under
 * std::call_once and gives every caller the same font or the same error. The lookup methods return
 * an empty value, zero or the caller's fallback for names the metadata lacks.
 */
#include "render/smufl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "model/strings.h"

namespace nv::render {

namespace fs = std::filesystem;

namespace {

// The font package's path relative to a source-tree root; it is joined to each root that is tried.
constexpr const char* kPackageDir = "third_party/fonts/node_modules/@vexflow-fonts/bravura";

// A folder counts only when both files are regular files. The error_code overloads do not throw,
// so an unreadable path simply counts as absent.
bool HasFont(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "bravura.otf", ec) && fs::is_regular_file(dir / "metadata.json", ec);
}

// Reads the font's metadata, a JSON document, without building a tree of it: each member is
// handed to the caller, which reads the values it wants and skips the rest. The music font is
// read by every command that draws, and the document is large (about 700 KB) of which a page
// needs a small part, so the numbers are read straight from the bytes.
class JsonReader {
public:
    JsonReader(const char* begin, const char* end) : m_p(begin), m_begin(begin), m_end(end) {}

    bool failed() const { return m_failed; }
    // The number of bytes consumed so far. After a failure it marks where reading stopped and is
    // reported in the load error.
    size_t offset() const { return static_cast<size_t>(m_p - m_begin); }
    // Whitespace after the top-level value is allowed.
    bool atEnd() {
        space();
        return m_p == m_end;
    }

    // Calls member(key) for each member of an object; member reads or skips its value.
    template <class F> void object(F&& member) {
        if (!take('{')) return;
        if (take('}', false)) return;
        std::string key;
        do {
            if (!string(key) || !take(':')) return;
            member(key);
            if (m_failed) return;
        } while (take(',', false));
        take('}');
    }

    // A number, or 0 with the value skipped when it is not one (`isNumber` says which).
    double number(bool* isNumber = nullptr) {
        // std::from_chars skips no leading whitespace and accepts no leading plus sign, hence the
        // space() call first. A value that is not a number, such as a string or true, is skipped
        // and yields 0.
        space();
        double v = 0;
        const auto [next, ec] = std::from_chars(m_p, m_end, v);
        const bool ok = ec == std::errc() && next != m_p;
        if (isNumber) *isNumber = ok;
        if (ok)
            m_p = next;
        else
            skip();
        return ok ? v : 0.0;
    }

    // [x, y], or what there is of it.
    SpPoint point() {
        // Missing elements keep the point's initial values. Elements past the second are read and
        // dropped, so [1, 2, 3] gives x 1 and y 2.
        SpPoint pt;
        if (!take('[')) return pt;
        if (take(']', false)) return pt;
        int i = 0;
        do {
            const double v = number();
            if (i == 0) pt.x = v;
            if (i == 1) pt.y = v;
            ++i;
        } while (!m_failed && take(',', false));
        take(']');
        return pt;
    }

    bool string(std::string& out) {
        out.clear();
        // Escapes not listed below, such as a quote, backslash or slash, add the escaped character
        // itself.
        if (!take('"')) return false;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\') {
                if (++m_p == m_end) break;
                const char e = *m_p++;
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u':
                    // Names and code points in the metadata are ASCII; an escaped character
                    // elsewhere only needs to be passed over.
                    if (m_end - m_p < 4) return fail();
                    m_p += 4;
                    out += '?';
                    break;
                default:
                    out += e;
                    break;
                }
            } else {
                out += *m_p++;
            }
        }
        // Input that ends without a closing quote fails here.
        return take('"');
    }

    // Passes over any value.
    void skip(int depth = 0) {
        // A value expected at end of input fails, and so does nesting deeper than 64 levels, which
        // bounds the recursion.
        space();
        if (m_p == m_end || depth > 64) {
            fail();
            return;
        }
        std::string ignored;
        switch (*m_p) {
        case '"':
            string(ignored);
            break;
        case '{':
            object([&](const std::string&) { skip(depth + 1); });
            break;
        case '[':
            ++m_p;
            if (take(']', false)) break;
            do skip(depth + 1);
            while (!m_failed && take(',', false));
            take(']');
            break;
        // Bare values such as numbers, true, false and null are passed over as runs of letters,
        // digits, plus, minus and dot. They are not checked further, and an empty run fails.
        default: {
            const char* start = m_p;
            while (m_p < m_end &&
                   (std::isalnum(static_cast<unsigned char>(*m_p)) || std::strchr("+-.", *m_p)))
                ++m_p;
            if (m_p == start) fail();
        }
        }
    }

private:
    void space() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    // With required false, a missing character returns false without failing. object, point and
    // skip use this to test for commas and empty brackets.
    bool take(char c, bool required = true) {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        if (required) fail();
        return false;
    }
    bool fail() {
        m_failed = true;
        return false;
    }

    const char* m_p;
    const char* m_begin;
    const char* m_end;
    bool m_failed = false;
};

} // namespace

// An empty box changes nothing when united in, and uniting into an empty box copies the other. Top
// is the larger y, so y points up here.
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

// The order sets priority: the environment override, then the source folder named in the
// environment, then folders beside and above the running program, then compiled-in locations, then
// the system share folder.
std::vector<std::string> SmuflFont::SearchPath() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("NOTAVEL_BRAVURA_DIR"); env && *env) dirs.emplace_back(env);
    if (const char* src = std::getenv("NOTAVEL_SOURCE_DIR"); src && *src)
        dirs.push_back((fs::path(src) / kPackageDir).string());
    // The tree the running program lives in: build folders sit inside the source tree.
    std::error_code ec;
    // When /proc/self/exe cannot be read, both program-relative entries are left out.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // An installed copy, wherever it was installed: share/notavel5 beside its bin folder.
        dirs.push_back((exe.parent_path().parent_path() / "share/notavel5/fonts/bravura").string());
        // Walks up from the program's folder and adds only the first ancestor that actually holds
        // the font. Unlike the other entries, this one is checked here.
        for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
            fs::path candidate = p / kPackageDir;
            if (HasFont(candidate)) {
                dirs.push_back(candidate.string());
                break;
            }
            // The parent of the root is the root itself, so without this stop the walk would never
            // end.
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
    // Duplicates are dropped keeping the first copy, which preserves priority. Paths are compared
    // as strings, so two spellings of one folder both stay.
    for (auto& d : dirs)
        if (std::find(unique.begin(), unique.end(), d) == unique.end()) unique.push_back(d);
    return unique;
}

// Only the first folder holding both files is loaded; if its metadata fails, later folders are not
// tried and that error is returned. When no folder qualifies, the message lists every folder
// searched, separated by commas.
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
    const fs::path metadata = fs::path(dir) / "metadata.json";
    std::ifstream in(metadata, std::ios::binary);
    std::string bytes;
    // A complete read leaves eof set together with failbit. So failbit without eof means the read
    // broke off or the file never opened.
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = Message(msg::MusicFontUnreadable, dir, std::strerror(errno));
        return nullptr;
    }
    auto font = std::unique_ptr<SmuflFont>(new SmuflFont);
    font->m_dir = dir;
    font->m_otf = (fs::path(dir) / "bravura.otf").string();
    JsonReader json(bytes.data(), bytes.data() + bytes.size());
    // Only the top-level sections named here are read, and every other one is skipped whole. Each
    // glyph name creates or updates one entry in m_glyphs, so its box, advance and anchors merge
    // into one record whatever order the sections come in.
    json.object([&](const std::string& section) {
        if (section == "glyphBBoxes") {
            json.object([&](const std::string& g) {
                SpPoint sw, ne;
                json.object([&](const std::string& corner) {
                    if (corner == "bBoxSW")
                        sw = json.point();
                    else if (corner == "bBoxNE")
                        ne = json.point();
                    else
                        json.skip();
                });
                // A glyph lacking bBoxSW or bBoxNE keeps that corner's initial values.
                font->m_glyphs[g].box = {sw.x, sw.y, ne.x, ne.y};
            });
        } else if (section == "glyphAdvanceWidths") {
            json.object([&](const std::string& g) { font->m_glyphs[g].advance = json.number(); });
        } else if (section == "glyphsWithAnchors") {
            json.object([&](const std::string& g) {
                Info& info = font->m_glyphs[g];
                json.object([&](const std::string& a) { info.anchors[a] = json.point(); });
            });
        } else if (section == "engravingDefaults") {
            json.object([&](const std::string& key) {
                bool isNumber = false;
                const double v = json.number(&isNumber);
                // Defaults that are not numbers, such as arrays, are skipped and not stored.
                if (isNumber) font->m_defaults[key] = v;
            });
        } else if (section == "optionalGlyphs") {
            json.object([&](const std::string& g) {
                json.object([&](const std::string& field) {
                    // Only the codepoint field is used. It must read U+ followed by hex digits,
                    // for example U+E000 gives 0xE000; otherwise the glyph is left out.
                    if (field != "codepoint") {
                        json.skip();
                        return;
                    }
                    std::string cp;
                    json.string(cp);
                    unsigned value = 0;
                    if (cp.size() > 2 && cp.compare(0, 2, "U+") == 0 &&
                        std::from_chars(cp.data() + 2, cp.data() + cp.size(), value, 16).ec == std::errc())
                        font->m_optional[g] = value;
                });
            });
        } else {
            json.skip();
        }
    });
    // Anything left after the top-level object also counts as invalid.
    if (json.failed() || !json.atEnd()) {
        error = Message(msg::MusicFontUnreadable, dir,
                        "metadata.json: not valid JSON at byte " + std::to_string(json.offset()));
        return nullptr;
    }
    // Any of the three glyph sections adds entries, so this check passes when advances or anchors
    // exist even if there are no boxes.
    if (font->m_glyphs.empty()) {
        error = Message(msg::MusicFontUnreadable, dir, "metadata.json has no glyph boxes");
        return nullptr;
    }
    return font;
}

// The first call loads; every later call returns the same pointer, or null. The error is copied
// out only when loading failed and the caller asked for it. The font lives until the program ends.
const SmuflFont* SmuflFont::Shared(std::string* error) {
    static std::once_flag once;
    static std::unique_ptr<SmuflFont> font;
    static std::string loadError;
    std::call_once(once, [] { font = Load(loadError); });
    if (!font && error) *error = loadError;
    return font.get();
}

// An unknown name gives a default-constructed SpBox.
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

// 0 means the name has no optional code point.
char32_t SmuflFont::optionalCodepoint(const std::string& name) const {
    auto it = m_optional.find(name);
    return it == m_optional.end() ? 0 : it->second;
}

} // namespace nv::render

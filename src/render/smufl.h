// The music font: Bravura's files and its SMuFL metadata (ink boxes, anchors, advance widths).
//
// Metadata values are in stave spaces with y pointing up, as SMuFL gives them. Reading the
// metadata needs no display, so extents can be computed by the batch tool without a GUI.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nv::render {

struct SpPoint {
    double x = 0;
    double y = 0;
};

struct SpBox {
    double left = 0, bottom = 0, right = 0, top = 0; // sp, y up
    bool empty() const { return right <= left || top <= bottom; }
    void unite(const SpBox& b);
};

class SmuflFont {
public:
    // The folders searched, in order: $NOTAVEL_BRAVURA_DIR; the source tree the program was built
    // from or runs in (third_party/fonts/...); the installed data folder.
    static std::vector<std::string> SearchPath();
    // Loads the font found first on the search path; nullptr with the user's message in `error`.
    static std::unique_ptr<SmuflFont> Load(std::string& error);
    static std::unique_ptr<SmuflFont> LoadFrom(const std::string& dir, std::string& error);
    // The process's font, loaded once; nullptr (and the message) when it cannot be found.
    static const SmuflFont* Shared(std::string* error = nullptr);

    const std::string& fontFile() const { return m_otf; }
    const std::string& folder() const { return m_dir; }

    SpBox bbox(const std::string& name) const;
    std::optional<SpPoint> anchor(const std::string& name, const std::string& anchorName) const;
    double advance(const std::string& name) const;
    double engravingDefault(const std::string& key, double fallback) const;
    // The code point of one of Bravura's optional glyphs, 0 when unknown.
    char32_t optionalCodepoint(const std::string& name) const;

private:
    struct Info {
        SpBox box;
        double advance = 0;
        std::unordered_map<std::string, SpPoint> anchors;
    };
    std::string m_dir, m_otf;
    std::unordered_map<std::string, Info> m_glyphs;
    std::unordered_map<std::string, double> m_defaults;
    std::unordered_map<std::string, char32_t> m_optional;
};

} // namespace nv::render

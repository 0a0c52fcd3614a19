// Templates: score files of staves, clefs and key signatures that a new score can start from,
// kept in the TEMPLATE folder beside the settings. The list offered on File | New has one line per
// template: its description cut or padded to 80 characters, then the template's full file name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nv {

class GlyphMetrics;
struct Score;
class UserDialogs;

std::string ReadTemplateDescription(const std::string& path);

class TemplateList {
public:
    static constexpr size_t kDescriptionWidth = 80;

    // The line of one template.
    static std::string Line(const std::string& description, const std::string& path);
    // The description as shown in questions: the first 80 characters without trailing spaces.
    static std::string DescriptionOf(const std::string& line);
    // The template's file: everything after the description.
    static std::string FileOf(const std::string& line);

    // Builds the list afresh from every "*.NVT" file in the folder (letter case ignored).
    void ScanTemplates(const std::filesystem::path& folder);
    // Adds a line and sorts the list again.
    void add(const std::string& line);

    const std::vector<std::string>& lines() const { return m_lines; }
    const std::filesystem::path& folder() const { return m_folder; }
    bool empty() const { return m_lines.empty(); }

    // The delete flow of the template dialog: asks "About to delete template ..."; on Yes
    // deletes the file and builds the list again. A file that cannot be deleted is reported.
    // Answers whether the template went.
    bool DeleteTemplate(size_t index, UserDialogs& ui);

private:
    void sort();
    std::filesystem::path m_folder;
    std::vector<std::string> m_lines;
};

// The templates that come with the program, made here in code: a solo treble stave, piano, voice
// and piano, and a string quartet, each filling a page. `file` is the bare file name.
struct ShippedTemplate {
    std::string file;
    std::string description;
    std::unique_ptr<Score> score;
};
// Each stave is measured with `metrics`.
std::vector<ShippedTemplate> MakeShippedTemplates(const GlyphMetrics& metrics);

// The folder of the templates that come with the program: share/notavel5/templates beside an
// installed program, else resources/templates of the source tree it was built from.
std::filesystem::path ShippedTemplateFolder(const std::filesystem::path& programFolder);

// Gives the TEMPLATE folder its first templates: when the folder does not exist yet it is made
// and the shipped templates found in `shipped` are copied in. A folder that exists is left as
// the user keeps it. Answers whether the folder exists afterwards.
bool EnsureTemplateFolder(const std::filesystem::path& folder, const std::filesystem::path& shipped);

} // namespace nv

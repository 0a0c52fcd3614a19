/*
 * Keeps the list of template files offered for a new score and builds the templates that ship with
 * the program. Each list line is an 80-column description followed by the file's path; Line,
 * DescriptionOf and FileOf convert between the two, and the list stays sorted by that text without
 * regard to case. ScanTemplates rebuilds the list from the header and description records of a
 * folder's .NVT files, while add and DeleteTemplate keep it in step after saves and deletions.
 * makeTemplate lays out page-filling systems of clef-only staves.
 */
#include "saving/templates.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "files/record.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "saving/save_commands.h"

namespace fs = std::filesystem;

namespace nv {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool readRecord(std::ifstream& in, Record& r) {
    in.read(reinterpret_cast<char*>(r.data()), kRecordSize);
    // True only for a whole record; a short read at the end of the file counts as a failure.
    return in.gcount() == kRecordSize;
}

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string ReadTemplateDescription(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened or read still gets a line, its file name plus a message, so it
    // can be seen and deleted.
    if (!in) return TemplateList::Line(name + std::string(MessageText(msg::TemplateErrorOpening)), path);
    auto readError = [&] {
        return TemplateList::Line(name + std::string(MessageText(msg::TemplateErrorReading)), path);
    };

    Record r;
    if (!readRecord(in, r)) return readError();
    HeaderRecord h = ReadHeaderRecord(r);
    if (!h.magicOk) return readError();
    // The header gives the count of description records, which follow the skipped record after it.
    if (!readRecord(in, r)) return readError(); // the page
    std::string description;
    for (int i = 0; i < h.descriptionCount(); ++i) {
        if (!readRecord(in, r)) return readError();
        description += ReadDescriptionRecord(r);
    }
    // A template without description records is listed under its file name.
    if (h.descriptionCount() == 0) description = name;
    return TemplateList::Line(description, path);
}

std::string TemplateList::Line(const std::string& description, const std::string& path) {
    std::string d = description.substr(0, kDescriptionWidth);
    // One line per template, whatever bytes a damaged file holds.
    for (char& c : d)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    // For example, "Piano" becomes "Piano" plus 75 spaces, so the path always starts at column 80.
    d.resize(kDescriptionWidth, ' ');
    return d + path;
}

std::string TemplateList::DescriptionOf(const std::string& line) {
    std::string d = line.substr(0, kDescriptionWidth);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return d;
}

std::string TemplateList::FileOf(const std::string& line) {
    // A line no longer than the description width has no file and yields an empty string.
    return line.size() > kDescriptionWidth ? line.substr(kDescriptionWidth) : std::string();
}

void TemplateList::ScanTemplates(const fs::path& folder) {
    m_folder = folder;
    m_lines.clear();
    std::error_code ec;
    // Stops at the first directory error and keeps the lines read so far; an entry whose type
    // cannot be read is skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || upper(it->path().extension().string()) != kTemplateExtension)
            continue;
        m_lines.push_back(ReadTemplateDescription(it->path().string()));
    }
    sort();
}

void TemplateList::add(const std::string& line) {
    // A template saved again under its old name replaces its line.
    std::string file = FileOf(line);
    // Paths are compared as strings, so another spelling of the same file is not replaced.
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [&](const std::string& l) { return FileOf(l) == file; }),
                  m_lines.end());
    m_lines.push_back(line);
    sort();
}

void TemplateList::sort() {
    // Whole lines are compared, so the order follows the padded description, then the path.
    std::stable_sort(m_lines.begin(), m_lines.end(), lessNoCase);
}

bool TemplateList::DeleteTemplate(size_t index, UserDialogs& ui) {
    if (index >= m_lines.size()) return false;
    const std::string line = m_lines[index];
    if (ui.ask(MsgKind::Confirmation, Message(msg::DeleteTemplateQuestion, DescriptionOf(line)),
               Buttons::YesNo, Answer::No) != Answer::Yes)
        return false;
    std::string file = FileOf(line);
    std::error_code ec;
    fs::remove(file, ec);
    // Only an error reported through ec counts; a file that is already gone raises none and is
    // simply dropped from the list.
    if (ec) {
        ui.show(MsgKind::Error, Message(msg::TemplateCannotBeDeleted, file));
        return false;
    }
    // The line is dropped first so the list is right even without a folder to rescan; with a
    // folder, the rescan rebuilds the list from disk.
    m_lines.erase(m_lines.begin() + static_cast<long>(index));
    if (!m_folder.empty()) ScanTemplates(m_folder);
    return true;
}

namespace {

struct StavePlan {
    uint8_t clef;
    uint8_t instrument; // General MIDI program, 0 for the default
    bool braceNext = false;
    bool bracket = false;
    bool barlineThrough = false;
};

constexpr int kStaveGap = 80;   // centre line to centre line inside a system
constexpr int kSystemGap = 120; // last stave of a system to the first of the next
constexpr int kClefX = 37;      // where the editor's cursor starts, 20 units into the stave

std::unique_ptr<Score> makeTemplate(const std::vector<StavePlan>& system, const GlyphMetrics& metrics) {
    auto score = NewScore();
    const Stave first = score->staves[1];
    // The lowest stave centre allowed: the page's music height in units, less two thirds of a
    // stave gap (53 units).
    const int bottom =
        static_cast<int>(score->page.musicHeight() * score->unitsPerInch()) - 2 * kStaveGap / 3;
    const int size = static_cast<int>(system.size());
    int systems = 0;
    // Counts the systems whose last stave still fits. With two staves a system takes 80 + 120 =
    // 200 units, so starting from y 100 with a bottom of 1000, the last staves lie at 180, 380,
    // ..., 980 and five systems fit.
    while (first.Ycoord + systems * ((size - 1) * kStaveGap + kSystemGap) + (size - 1) * kStaveGap <= bottom)
        ++systems;
    systems = std::max(systems, 1);

    StaveTable& t = score->staves;
    t.resize(systems * size);
    int y = first.Ycoord;
    for (int k = 0; k < systems; ++k) {
        for (int i = 0; i < size; ++i) {
            const StavePlan& plan = system[static_cast<size_t>(i)];
            // Staves are numbered from 1, system by system: stave i of system k is k*size + i + 1.
            int s = k * size + i + 1;
            Stave& st = t[s];
            st.LeftX = first.LeftX;
            st.RightX = first.RightX;
            st.Lines = 5;
            st.PageNum = 1;
            st.Ycoord = y;
            st.InstrumentUp = st.InstrumentDown = plan.instrument;
            st.JoinNext = i + 1 < size;
            st.BraceNext = plan.braceNext;
            st.Bracket = plan.bracket;
            // Set only where this stave and the next one in the same system are both bracketed, so
            // a quartet's bracket runs from its first stave to its last.
            st.BracketNext = plan.bracket && i + 1 < size && system[static_cast<size_t>(i) + 1].bracket;
            st.BarlineThrough = plan.barlineThrough;
            st.Nobjec = 1;
            ScoreObject& clef = st.Objects[1];
            ClearObject(clef);
            clef.Type = ObjectType::Clef;
            clef.X = kClefX;
            clef.Y = static_cast<int16_t>(y);
            clef.Glyph = plan.clef;
            clef.clef.Clef = plan.clef;
            ComputeExtent(*score, s, metrics);
            // Within a system, staves are 80 units apart; after a system's last stave, the next
            // system starts 120 units further down.
            y += i + 1 < size ? kStaveGap : kSystemGap;
        }
    }
    t.ComputePartLinks();
    return score;
}

} // namespace

std::vector<ShippedTemplate> MakeShippedTemplates(const GlyphMetrics& metrics) {
    constexpr uint8_t kPiano = 1, kVoice = 53, kViolin = 41, kViola = 42, kCello = 43;
    std::vector<ShippedTemplate> out;
    out.push_back({"Solo treble.NVT", "Solo treble stave", makeTemplate({{Treble, 0}}, metrics)});
    out.push_back(
        {"Piano.NVT", "Piano", makeTemplate({{Treble, kPiano, true, false, true}, {Bass, kPiano}}, metrics)});
    out.push_back(
        {"Voice and piano.NVT", "Voice and piano",
         makeTemplate({{Treble, kVoice}, {Treble, kPiano, true, false, true}, {Bass, kPiano}}, metrics)});
    out.push_back({"String quartet.NVT", "String quartet",
                   makeTemplate({{Treble, kViolin, false, true, true},
                                 {Treble, kViolin, false, true, true},
                                 {Alto, kViola, false, true, true},
                                 {Bass, kCello, false, true, false}},
                                metrics)});
    // Each score carries its own description, which the saved template file keeps.
    for (ShippedTemplate& t : out) t.score->header.Description = t.description;
    return out;
}

fs::path ShippedTemplateFolder(const fs::path& programFolder) {
    std::error_code ec;
    fs::path installed = programFolder.parent_path() / "share" / "notavel5" / "templates";
    // An empty program folder never uses the installed path. Without the source-tree fallback, the
    // installed path is returned even when it is missing.
    if (!programFolder.empty() && fs::is_directory(installed, ec)) return installed;
#ifdef NOTAVEL_SOURCE_TEMPLATES
    return NOTAVEL_SOURCE_TEMPLATES;
#else
    return installed;
#endif
}

bool EnsureTemplateFolder(const fs::path& folder, const fs::path& shipped) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // create_directories also answers false when the folder appeared in the meantime, so its
    // existence is checked again.
    if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return false;
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || upper(it->path().extension().string()) != kTemplateExtension)
            continue;
        std::error_code copyError;
        // skip_existing keeps any file already there; a failed copy is ignored and the folder
        // still counts as ready.
        fs::copy_file(it->path(), folder / it->path().filename(), fs::copy_options::skip_existing, copyError);
    }
    return true;
}

} // namespace nv

/*
 * Counts, measures and formats what the score information window shows, and reads a few facts of
 * the machine. CountFontWords walks every stave's slots and feeds both ComputeDocumentFacts and
 * FontList, whose lines come from FontStyleDescription and CharsetName. Page and printer lengths
 * become fixed-width strings through the local format helper. MemAvailableBytes parses any given
 * text, while ReadMemAvailable and DriveOf query the running system.
 */
#include "editcore/inspect/score_info.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "model/score.h"

namespace nv::editcore {

namespace {

template <typename... Args> std::string format(const char* f, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

} // namespace

std::string FormatCount(int64_t n) {
    const bool negative = n < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the most negative int64_t,
    // which has no positive counterpart.
    uint64_t v = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(v);
    std::string out;
    // A comma goes before each index i with (i - lead) divisible by 3. Example: 1234567 has 7
    // digits, lead 1, commas before indexes 1 and 4, giving 1,234,567; for 123456 lead is 0 and
    // the i > 0 test keeps a comma off the front.
    int lead = static_cast<int>(digits.size() % 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::array<int, 256> CountFontWords(const Score& score) {
    std::array<int, 256> words{};
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            // Continuation pieces are skipped, so a text split over several objects counts once.
            if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation))
                ++words[o.text.FontNumber];
        }
    }
    return words;
}

DocumentFacts ComputeDocumentFacts(const Score& score) {
    DocumentFacts f;
    const StaveTable& staves = score.staves;
    f.staves = score.Nstaves();
    f.systems = staves.NumberOfSystems();
    f.pages = staves.NumberOfPages();
    // Starts at stave 0 so the header stave's objects are in the total, unlike the per-stave
    // maxima below, which start at 1.
    for (int s = 0; s <= f.staves; ++s) f.totalObjects += staves[s].Nobjec;
    for (int n : CountFontWords(score))
        if (n > 0) ++f.fontsUsed;
    // Example: 100 objects, 2 fonts and 10 staves give (100 + 4 + 10 + 3) * 22 = 2574 bytes.
    f.fileSize = (f.totalObjects + 2 * f.fontsUsed + f.staves + 3) * 22;
    f.headerObjects = staves[0].Nobjec;

    std::map<int, int> stavesOnPage;
    std::map<int, int> systemsOnPage;
    for (int s = 1; s <= f.staves; ++s) {
        const Stave& st = staves[s];
        // The strict comparison keeps the first stave on a tie, and since maxObjects starts at 1,
        // staves with at most one object leave the defaults.
        if (st.Nobjec > f.maxObjects) {
            f.maxObjects = st.Nobjec;
            f.maxObjectsStave = s;
        }
        ++stavesOnPage[st.PageNum];
        // A stave with JoinNext clear adds one system to its page's count.
        if (!st.JoinNext) ++systemsOnPage[st.PageNum];
        if (staves.StartsSystem(s))
            f.maxStavesPerSystem = std::max(f.maxStavesPerSystem, staves.SystemSize(s));
    }
    // std::map walks pages in ascending order, so a tie for the maximum names the lowest page.
    for (auto [page, n] : stavesOnPage)
        if (n > f.maxStavesOnPage) {
            f.maxStavesOnPage = n;
            f.maxStavesPage = page;
        }
    for (auto [page, n] : systemsOnPage)
        if (n > f.maxSystemsOnPage) {
            f.maxSystemsOnPage = n;
            f.maxSystemsPage = page;
        }
    return f;
}

std::string FontStyleDescription(uint8_t style) {
    std::string d;
    auto add = [&d](const char* w) {
        if (!d.empty()) d += ' ';
        d += w;
    };
    if (style & fontstyle::Bold) add("Bold");
    if (style & fontstyle::Italic) add("Italic");
    // Regular stands only in place of bold and italic, so a plain underlined style reads Regular
    // Underlined.
    if (d.empty()) d = "Regular";
    if (style & fontstyle::Underline) add("Underlined");
    if (style & fontstyle::StrikeOut) add("Struck out");
    return d;
}

std::string_view CharsetName(uint8_t charset) {
    switch (charset) {
    case 0:
    case 1:
        return {};
    case 2:
        return "Symbol";
    case 77:
        return "Mac";
    case 128:
        return "Shift JIS";
    case 129:
        return "Hangul";
    case 130:
        return "Johab";
    case 134:
        return "GB 2312";
    case 136:
        return "Big5";
    case 161:
        return "Greek";
    case 162:
        return "Turkish";
    case 163:
        return "Vietnamese";
    case 177:
        return "Hebrew";
    case 178:
        return "Arabic";
    case 186:
        return "Baltic";
    case 204:
        return "Cyrillic";
    case 222:
        return "Thai";
    case 238:
        return "Eastern European";
    case 255:
        return "OEM";
    default:
        // Any value not listed is Other; only 0 and 1 give the empty name that drops the
        // parenthesis in FontLine.
        return "Other";
    }
}

std::string FontLine(int number, const FontRecord& font, int words) {
    std::string style = FontStyleDescription(font.Style);
    std::string_view charset = CharsetName(font.Charset);
    // Without a charset the line has spaces where the other form has the parenthesised name.
    if (charset.empty())
        return format("Font %3d: %s, size %d, %s.     Word count = %3d", number, font.Name.c_str(), font.Size,
                      style.c_str(), words);
    return format("Font %3d: %s, size %d, %s (%s). Word count = %3d", number, font.Name.c_str(), font.Size,
                  style.c_str(), std::string(charset).c_str(), words);
}

std::vector<FontListEntry> FontList(const Score& score) {
    std::vector<FontListEntry> list;
    std::array<int, 256> words = CountFontWords(score);
    for (int n = 0; n < 256; ++n)
        if (words[static_cast<size_t>(n)] > 0)
            list.push_back({n, FontLine(n, score.fonts[n], words[static_cast<size_t>(n)])});
    return list;
}

std::string ChangeFontTitle(int number, const FontRecord& font) {
    return "Font " + std::to_string(number) + ": " + font.Name + ", size " + std::to_string(font.Size) +
           ", " + FontStyleDescription(font.Style);
}

double MinStaveSize(const Score& score, int bitsPerPixel) {
    const double w = score.page.musicWidth();
    const double h = score.page.musicHeight();
    if (w <= 0 || h <= 0 || bitsPerPixel <= 0) return 0;
    // Zero when a size or the colour depth is not positive. Example: a music area of 6.5 by 9 at 8
    // bits per pixel gives sqrt(468 / 131072), about 0.060.
    return std::sqrt(bitsPerPixel * w * h / 131072.0);
}

std::vector<MeasureRow> PageSizeRows(const Score& score, int bitsPerPixel, const PrinterFacts& printer) {
    std::vector<MeasureRow> rows;
    // Fine rows keep three decimals of an inch and two of a millimetre, coarse rows two and one;
    // the rows appear in the order pushed.
    auto fine = [&rows](const char* label, double inches) {
        rows.push_back({label, format("%5.3f", inches), format("%5.2f", inches * 25.4)});
    };
    auto coarse = [&rows](const char* label, double inches) {
        rows.push_back({label, format("%5.2f", inches), format("%5.1f", inches * 25.4)});
    };
    fine("Stave Size", score.StvSiz);
    fine("Min stave size", MinStaveSize(score, bitsPerPixel));
    const PageSetup& p = score.page;
    coarse("Page Width", p.Width);
    coarse("Page Length", p.Length);
    coarse("Top Margin", p.TopM);
    coarse("Bottom Margin", p.BotM);
    coarse("Left Margin", p.LeftM);
    coarse("Right Margin", p.RightM);
    coarse("Gutter Margin", p.GutM);
    coarse("Header Margin", p.Header);
    coarse("Footer Margin", p.Footer);
    // The paper size needs both resolutions to divide by; otherwise the two rows keep their labels
    // with empty values.
    if (printer.present && printer.ppiX > 0 && printer.ppiY > 0) {
        coarse("Paper Width", printer.pageWidth / printer.ppiX);
        coarse("Paper Length", printer.pageHeight / printer.ppiY);
    } else {
        rows.push_back({"Paper Width", "", ""});
        rows.push_back({"Paper Length", "", ""});
    }
    return rows;
}

std::string FacingText(const Score& score) {
    return score.page.Facing ? "Yes" : "No";
}

std::string_view SpacingGradeName(int grade) {
    static constexpr std::string_view names[] = {"Very close", "Close", "Normal", "Wide", "Very wide"};
    if (grade < 1 || grade > 5) return "Normal";
    return names[grade - 1];
}

PrinterRows FormatPrinter(const PrinterFacts& p, bool millimetres) {
    PrinterRows r;
    r.unitsNote = millimetres ? "Units are mm" : "Units are inches";
    // Without a printer only the name and the units note are set, every measure left empty.
    if (!p.present) {
        r.name = "No printer defined";
        return r;
    }
    r.name = p.name;
    auto length = [&](double pixels, double ppi) -> std::string {
        // An unknown resolution gives an empty cell rather than a division by zero.
        if (ppi <= 0) return {};
        double inches = pixels / ppi;
        return millimetres ? format("%5.2f", inches * 25.4) : format("%5.3f\"", inches);
    };
    r.pageHeight = length(p.pageHeight, p.ppiY);
    r.pageWidth = length(p.pageWidth, p.ppiX);
    r.top = length(p.offsetTop, p.ppiY);
    r.left = length(p.offsetLeft, p.ppiX);
    r.right = length(p.marginRight, p.ppiX);
    r.bottom = length(p.marginBottom, p.ppiY);
    r.resolution = std::to_string(static_cast<int>(std::lround(p.ppiX))) + " x " +
                   std::to_string(static_cast<int>(std::lround(p.ppiY)));
    return r;
}

std::optional<int64_t> MemAvailableBytes(std::string_view meminfo) {
    std::istringstream in{std::string(meminfo)};
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 matches only at the start of a line, and the value begins after
        // the 13 characters of the key. Example: MemAvailable:   2048 kB gives 2097152.
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        int64_t value = -1;
        std::string unit;
        if (!(fields >> value) || value < 0) return std::nullopt;
        fields >> unit;
        // Only kB is scaled; any other or missing unit leaves the number as read, and only the
        // first matching line counts.
        if (unit == "kB") value *= 1024;
        return value;
    }
    return std::nullopt;
}

std::optional<int64_t> ReadMemAvailable() {
    std::ifstream in("/proc/meminfo");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return MemAvailableBytes(text.str());
}

DriveFacts DriveOf(const std::string& path) {
    namespace fs = std::filesystem;
    DriveFacts d;
    std::error_code ec;
    // An empty path means the current folder; a relative one is made absolute against it.
    fs::path p = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(path), ec);
    if (ec) return d;
    // The nearest part of the path that exists: the score itself, or its folder before it is saved.
    while (!p.empty() && !fs::exists(p, ec)) {
        // At the root the parent equals the path itself, which ends the climb even when nothing
        // exists.
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    p = fs::canonical(p, ec);
    if (ec) return d;
    fs::space_info space = fs::space(p, ec);
    if (ec || space.capacity == 0) return d;
    d.known = true;
    d.freeBytes = static_cast<int64_t>(space.available);
    // Up the folders while the device stays the same: the last one is the mount point.
    struct stat st {};
    // If stat fails here the free space is still known but the mount point stays empty.
    if (::stat(p.c_str(), &st) != 0) return d;
    const dev_t device = st.st_dev;
    fs::path mount = p;
    while (mount.has_parent_path() && mount != mount.parent_path()) {
        struct stat up {};
        if (::stat(mount.parent_path().c_str(), &up) != 0 || up.st_dev != device) break;
        mount = mount.parent_path();
    }
    d.mountPoint = mount.string();
    return d;
}

std::string FormatDrive(const DriveFacts& drive) {
    if (!drive.known) return "No disk in drive";
    return FormatCount(drive.freeBytes) + " bytes on drive " + drive.mountPoint;
}

} // namespace nv::editcore

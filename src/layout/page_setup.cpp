/*
 * Turns the text of the page setup and stave size boxes into inches, keeps the form's rules for
 * page size, orientation and margins, and refits the score's staves after the page or the stave
 * size changed. ApplyPageSetup and ApplyStaveSize share one path. Staves 1 and on are saved for
 * undo. fitStaves then compares the usable widths before and after, and either widens the staves
 * (WidenStaves, when the user agrees) or pulls their right ends in (ClampStaves). Last comes the
 * page image rebuild. On a cancel, a refused clamp or a failed rebuild, the page setup or the
 * stave size is set back. Usable width is the music width in inches times 32 divided by the stave
 * size, so a smaller size gives more units across.
 */
#include "layout/page_setup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "layout/edit_hooks.h"
#include "layout/pagination.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "undo/undo.h"

namespace nv {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kInchPerMm = 0.03937; // the stave size box's factor

// A whole decimal number, surrounding spaces allowed; none for anything else.
std::optional<double> number(const std::string& text) {
    // Only spaces and tabs are trimmed; text that is empty or all blank has no first non-blank
    // character and gives none.
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    if (a == std::string::npos) return std::nullopt;
    std::string s = text.substr(a, b - a + 1);
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    // errno is cleared first so ERANGE can only come from this call, and the number must fill the
    // whole trimmed text, so "12mm" or "1 2" fail at *end.
    double v = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    // strtod reads hexadecimal and "inf"; a length box takes plain decimals only.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return std::nullopt;
    return v;
}

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// MulDiv: a × b / c rounded to the nearest, with 64-bit intermediates.
long long mulDiv(long long a, long long b, long long c) {
    // Halves round away from zero: 7 × 3 / 2 is 21 / 2 = 10 remainder 1, and 2 × 1 ≥ 2 lifts it to
    // 11; with p = -21 the remainder -1 turns q = -10 into -11.
    long long p = a * b;
    long long q = p / c, r = p % c;
    if (2 * std::llabs(r) >= std::llabs(c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    return q;
}

} // namespace

std::optional<double> ParseLength(const std::string& text, LengthUnit unit) {
    std::optional<double> v = number(text);
    // Zero is accepted, negatives are not; millimetres divide by 25.4, so "254" in millimetres
    // becomes 10 inches.
    if (!v || *v < 0) return std::nullopt;
    return unit == LengthUnit::Millimetre ? *v / kMmPerInch : *v;
}

std::string FormatLength(double inches, LengthUnit unit) {
    char buf[64];
    if (unit == LengthUnit::Millimetre)
        std::snprintf(buf, sizeof buf, "%.1f", inches * kMmPerInch);
    else
        std::snprintf(buf, sizeof buf, "%.3f", inches);
    return buf;
}

std::optional<double> ParseStaveSize(const std::string& text, LengthUnit unit) {
    std::optional<double> v;
    // Only the first slash splits, and each side is trimmed by number(), so " 1 / 4 " gives 0.25.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        v = number(text);
    } else {
        std::optional<double> a = number(text.substr(0, slash));
        std::optional<double> b = number(text.substr(slash + 1));
        if (!a || !b || *b == 0) return std::nullopt;
        v = *a / *b;
    }
    if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
    // Millimetres become inches with the rounded factor 0.03937, not by dividing by 25.4 as
    // ParseLength does.
    return unit == LengthUnit::Millimetre ? *v * kInchPerMm : *v;
}

int UsableWidth(const PageSetup& page, double s) {
    if (s <= 0) return 0;
    // A music width of 6.5 inches at stave size 0.25 gives 6.5 × 32 / 0.25 = 832 units; a size of
    // zero or less gives 0 instead of dividing by it.
    return static_cast<int>(std::lround(page.musicWidth() * 32.0 / s));
}

const std::vector<StandardSize>& StandardSizes() {
    static const std::vector<StandardSize> sizes = {
        {"A&3", 11.69, 16.53},         {"A&4", 8.26, 11.69},      {"A&5", 5.84, 8.26},
        {"A&6", 4.13, 5.84},           {"&US Letter", 8.5, 11.0}, {"US Leg&al", 8.25, 14.0},
        {"US E&xecutive", 7.25, 10.5},
    };
    return sizes;
}

int MatchStandardSize(const PageSetup& page) {
    // Compared in thousandths, so that 8.27 against 8.26 is still within the hundredth.
    auto near = [](double a, double b) {
        // The tolerance is 10 thousandths either way: 8.27 and 8.26 round to 8270 and 8260, ten
        // apart, and match. The first match in list order wins.
        return std::llabs(std::llround(a * 1000) - std::llround(b * 1000)) <= 10;
    };
    const auto& sizes = StandardSizes();
    for (size_t i = 0; i < sizes.size(); ++i) {
        double w = sizes[i].width, l = sizes[i].length;
        if (page.Landscape) std::swap(w, l);
        if (near(page.Width, w) && near(page.Length, l)) return static_cast<int>(i);
    }
    return -1;
}

void ApplyStandardSize(PageSetup& page, int index) {
    const auto& sizes = StandardSizes();
    // An index outside the list, such as the -1 MatchStandardSize gives for a custom page, leaves
    // the page as it is.
    if (index < 0 || index >= static_cast<int>(sizes.size())) return;
    page.Width = sizes[static_cast<size_t>(index)].width;
    page.Length = sizes[static_cast<size_t>(index)].length;
    if (page.Landscape) std::swap(page.Width, page.Length);
}

void SetOrientation(PageSetup& page, bool landscape) {
    // Already in that orientation: nothing turns, so the margins are never rotated twice.
    if ((page.Landscape != 0) == landscape) return;
    std::swap(page.Width, page.Length);
    const double top = page.TopM, bottom = page.BotM, left = page.LeftM, right = page.RightM;
    // Landscape and back again restores every margin: left becomes top, then top becomes left
    // again.
    if (landscape) {
        page.TopM = left;
        page.LeftM = bottom;
        page.BotM = right;
        page.RightM = top;
    } else {
        page.TopM = right;
        page.RightM = bottom;
        page.BotM = left;
        page.LeftM = top;
    }
    page.Landscape = landscape ? 1 : 0;
}

PageSetupCheck CheckPageSetup(const PageSetup& p) {
    PageSetupCheck c;
    c.printableWidth = p.Width - p.RightM - p.LeftM - p.GutM;
    c.printableHeight = p.Length - p.TopM - p.BotM - p.Footer - p.Header;
    if (p.TopM + p.BotM > p.Length) c.warnings.emplace_back(MessageText(msg::TopBottomTooBig));
    if (p.LeftM + p.RightM + p.GutM > p.Width) c.warnings.emplace_back(MessageText(msg::SideMarginsTooBig));
    // Valid needs the margins strictly smaller than the page, so margins that exactly fill it
    // raise no warning yet are not valid.
    c.valid = p.TopM + p.BotM < p.Length && p.LeftM + p.RightM + p.GutM < p.Width;
    return c;
}

double LargestStaveSize(const Score& score) {
    // m becomes the largest x of any object on staves 1 and on, the header stave 0 left out; with
    // no objects it stays 0.
    int m = 0;
    const StaveTable& t = score.staves;
    for (int s = 1; s <= t.Nstaves(); ++s) {
        const Stave& st = t[s];
        for (int k = 1; k <= lastSlot(st); ++k)
            if (st.Objects[k].Type != ObjectType::Nothing) m = std::max<int>(m, st.Objects[k].X);
    }
    // At size musicWidth × 32 / (m + 5) the usable width is exactly m + 5; taking off 0.001 makes
    // it slightly larger. Example: 6.5 inches and m = 827 give 208 / 832 = 0.25, returned as
    // 0.249; an empty score gives 0.999.
    return std::min(1.0, score.page.musicWidth() * 32.0 / (m + 5)) - 0.001;
}

void WidenStaves(Score& score, int delta, UserDialogs& ui) {
    const bool spread = ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::SpreadObjects)),
                               Buttons::YesNo, Answer::No) == Answer::Yes;
    StaveTable& t = score.staves;
    // The widest stave sets the page's measure. A stave that ends short of it (a last system
    // ending at its final barline) keeps its place in that measure: spread, it grows as much as
    // the widest does and still ends where its music ends; not spread, it stays as it is, as a
    // stave drawn on past its music would not end at its barline.
    int widest = 0;
    // Among staves with positive width, the one reaching furthest right; on a tie the first keeps
    // it.
    for (int s = 1; s <= t.Nstaves(); ++s)
        if (t[s].RightX > t[s].LeftX && (!widest || t[s].RightX > t[widest].RightX)) widest = s;
    const int full = widest ? t[widest].RightX : 0;
    const long long fullFrom = widest ? full - t[widest].LeftX : 1;
    // Without a widest stave, no stave counts as shortened, so fullFrom and fullTo go unused.
    const long long fullTo = widest ? std::max<long long>(0, full + delta - t[widest].LeftX) : 1;
    for (int s = 1; s <= t.Nstaves(); ++s) {
        Stave& st = t[s];
        const int r = st.RightX;
        const bool shortened = r > st.LeftX && r < full;
        if (shortened && !spread) continue;
        // A stave without width has nothing to spread over.
        const long long from = shortened ? fullFrom : r - st.LeftX;
        const long long to = shortened ? fullTo : std::clamp(r + delta, -32768, 32767) - st.LeftX;
        // A shortened stave scales with the widest: the widest 17..817 (800 units) grown by 80 to
        // 880 takes a stave 17..417 to 17 + 400 × 880 / 800 = 457. Any other stave's right end
        // simply moves by delta.
        const long long right = shortened ? st.LeftX + mulDiv(r - st.LeftX, to, from) : st.LeftX + to;
        st.RightX = static_cast<int16_t>(std::clamp<long long>(right, -32768, 32767));
        if (!spread || r == st.LeftX) continue;
        for (int k = 1; k <= lastSlot(st); ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing) continue;
            // Each object keeps its proportional place between LeftX and the new right end,
            // rounded by mulDiv.
            const long long x = st.LeftX + mulDiv(o.X - st.LeftX, to, from);
            o.X = static_cast<int16_t>(std::clamp<long long>(x, -32768, 32767));
        }
    }
}

std::string StaveList(const std::vector<int>& staves) {
    if (staves.empty()) return "(None)";
    std::vector<int> v = staves;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::string out;
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
        if (!out.empty()) out += ",";
        // Two in a run are written with a comma, three or more with a dash: 9, 2, 7, 8, 4, 5 give
        // "2,4,5,7-9"; duplicates were already removed.
        if (j == i)
            out += std::to_string(v[i]);
        else if (j == i + 1)
            out += std::to_string(v[i]) + "," + std::to_string(v[j]);
        else
            out += std::to_string(v[i]) + "-" + std::to_string(v[j]);
        i = j + 1;
    }
    return out;
}

bool ClampStaves(Score& score, int newWidth, UserDialogs& ui) {
    // An object exactly at limit still fits; only ones beyond it count.
    const int limit = newWidth - 5;
    StaveTable& t = score.staves;
    std::vector<int> marked;
    for (int s = 1; s <= t.Nstaves(); ++s) {
        const Stave& st = t[s];
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Nothing && o.X > limit) {
                marked.push_back(s);
                break;
            }
        }
    }
    if (!marked.empty()) {
        ui.show(MsgKind::Error, Message(msg::ObjectsWouldFallOff, StaveList(marked)));
        // Refused before anything changed, so the caller can restore the old setup with the staves
        // untouched.
        return false;
    }
    for (int s = 1; s <= t.Nstaves(); ++s)
        if (t[s].RightX > limit) t[s].RightX = static_cast<int16_t>(std::clamp(limit, -32768, 32767));
    return true;
}

namespace {

// Widen or limit the staves from usable width e to o: false when the change was abandoned.
bool fitStaves(Score& score, int e, int o, UserDialogs& ui) {
    // A wider area asks: Yes widens by the gain, No keeps the staves, Cancel or Abort abandons. A
    // narrower one must clamp, and equal widths change nothing.
    if (o > e) {
        const Answer a = ui.ask(MsgKind::Warning, std::string(MessageText(msg::UsableWidthChanged)),
                                Buttons::YesNoCancel, Answer::No);
        if (a == Answer::Cancel || a == Answer::Abort) return false;
        if (a == Answer::Yes) WidenStaves(score, o - e, ui);
    } else if (o < e) {
        if (!ClampStaves(score, o, ui)) return false;
    }
    return true;
}

void saveAllStaves(Score& score, LayoutHooks& hooks) {
    if (score.Nstaves() > 0) hooks.saveStaves(1, score.Nstaves());
}

} // namespace

bool ApplyPageSetup(Score& score, int oldUsable, const PageSetup& backup, UserDialogs& ui, LayoutHooks& hooks,
                    const PageImageRebuild& rebuild) {
    // The usable width from the page already in score at the current stave size; oldUsable came
    // from before the form changed it.
    const int now = UsableWidth(score.page, score.StvSiz);
    saveAllStaves(score, hooks);
    if (!fitStaves(score, oldUsable, now, ui)) {
        score.page = backup;
        return false;
    }
    if (rebuild && !rebuild(score)) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::BitmapFailed)));
        score.page = backup;
        return false;
    }
    // Pagination follows only a successful rebuild, at the new page's height in units.
    Repaginate(score, MusicHeightUnits(score), ui);
    hooks.markModified();
    return true;
}

bool ApplyStaveSize(Score& score, double oldSize, UserDialogs& ui, LayoutHooks& hooks,
                    const PageImageRebuild& rebuild) {
    // One page at two sizes: e at the old stave size, o at the one now in StvSiz.
    const int e = UsableWidth(score.page, oldSize);
    const int o = UsableWidth(score.page, score.StvSiz);
    saveAllStaves(score, hooks);
    if (!fitStaves(score, e, o, ui)) {
        score.StvSiz = oldSize;
        return false;
    }
    if (rebuild && !rebuild(score)) {
        score.StvSiz = oldSize;
        ui.show(MsgKind::Error, std::string(MessageText(msg::StaveSizeTooSmall)) + "\r\r" +
                                    std::string(MessageText(msg::ResetToOldValue)) + "\r");
        return false;
    }
    hooks.markModified();
    return true;
}

void DropUnplacedHeaderTexts(Score& score, LayoutHooks& hooks) {
    // A flag is set when the page keeps no height for that area; with both false nothing is
    // dropped.
    const bool header = score.page.Header == 0, footer = score.page.Footer == 0;
    if (!header && !footer) return;
    Stave& st = score.staves[0];
    bool any = false;
    // The first pass only looks, so undo is saved and the score marked only when some text will
    // go.
    for (int k = 1; k <= lastSlot(st) && !any; ++k) {
        const ObjectType t = st.Objects[k].Type;
        any = (header && t == ObjectType::Headertext) || (footer && t == ObjectType::Footertext);
    }
    if (!any) return;
    hooks.saveStave(0, kUndoChange);
    for (int k = 1; k <= lastSlot(st); ++k) {
        ScoreObject& o = st.Objects[k];
        if ((header && o.Type == ObjectType::Headertext) || (footer && o.Type == ObjectType::Footertext))
            ClearObject(o);
    }
    TidyStave(score.staves, 0, false);
    hooks.markModified();
}

} // namespace nv

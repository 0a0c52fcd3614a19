#include "render/texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "model/encoding.h"
#include "model/score.h"
#include "model/text.h"
#include "render/geometry.h"
#include "render/note_geometry.h"
#include "render/smufl.h"

namespace nv::render {

namespace {

bool IsAccidental(char ch) {
    return ch == kTextSharp || ch == kTextNatural || ch == kTextFlat;
}

bool HasSpecials(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) { return IsAccidental(ch) || ch == kNarrowSpace; });
}

// The copy that is measured: accidentals as "d", narrow spaces as "i".
std::string MeasuredCopy(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (IsAccidental(ch))
            ch = 'd';
        else if (ch == kNarrowSpace)
            ch = 'i';
    }
    return out;
}

// The chord-symbol accidentals of the music font, which stand on the text's baseline like
// letters. Ink boxes in stave spaces (a quarter of the em) when the font's metadata is missing.
struct TextAccidental {
    const char* name;
    const char* utf8;
    double inkLeft, inkRight;
};
const TextAccidental& AccidentalOf(char ch) {
    static const TextAccidental sharp{"csymAccidentalSharp", "\xEE\xB5\xA2", 0, 1.24};
    static const TextAccidental natural{"csymAccidentalNatural", "\xEE\xB5\xA1", 0, 0.74};
    static const TextAccidental flat{"csymAccidentalFlat", "\xEE\xB5\xA0", 0, 1.14};
    return ch == kTextSharp ? sharp : ch == kTextNatural ? natural : flat;
}

void DrawAccidentalChar(Canvas& canvas, char ch, const TextStyle& style, double cellX, double cellWidth,
                        double baselineY, Colour c, bool xorMode) {
    const TextAccidental& a = AccidentalOf(ch);
    double left = a.inkLeft, right = a.inkRight;
    if (const SmuflFont* font = SmuflFont::Shared()) {
        SpBox b = font->bbox(a.name);
        if (!b.empty()) left = b.left, right = b.right;
    }
    TextStyle music;
    music.family = "Bravura";
    music.height = style.height;
    music.squeeze = style.squeeze;
    const double sp = style.height / 4; // one stave space of the music font at this em
    // Centred in the width of the "d" it stands for; its origin on the text's baseline.
    const double originX = cellX + (cellWidth - (right - left) * sp) / 2 - left * sp;
    const double top = baselineY - canvas.textMetrics(music).ascent * style.squeeze;
    canvas.text({originX, top}, a.utf8, music, c, xorMode);
}

bool IsLyricHyphen(const Stave& st, const ScoreObject& o, const std::string& s) {
    return o.Type == ObjectType::Text && !(o.text.TextFlags & (textflag::Immobile | textflag::Boxed)) &&
           o.Y > st.Ycoord + 20 && (s == "-" || s == "\x96");
}

// Where a lyric hyphen is drawn, or -1 where it is left out: engravers leave out a hyphen where
// the gap between the syllables either side, on its line, has no room for it, since drawn through
// a syllable it reads as part of the word. A hyphen last on its line (the word goes on in the next
// system) that meets its syllable is drawn just after it. Measured as the canvas sets the words,
// so the page and the engraving check agree.
double HyphenX(const Canvas& canvas, const Score& score, const Stave& st, int index, bool small) {
    constexpr double kLeast = 2; // the least room either side of a hyphen that is drawn
    const ScoreObject& h = st.Objects[index];
    auto widthOf = [&](const ScoreObject& o, std::string_view s) {
        return MeasureText(canvas, s,
                           FontStyle(TextFont(score, o.text.FontNumber), canvas.pixelsPerUnit(), small))
            .width;
    };
    int beforeX = -1, afterX = -1;
    double beforeEnd = 0;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (k == index || !o.isTextPiece() || (o.text.TextFlags & textflag::Continuation) ||
            std::abs(o.Y - h.Y) > 2)
            continue;
        const std::string s = JoinTextPieces(st, k);
        if (IsLyricHyphen(st, o, s)) continue;
        if (o.X <= h.X && o.X > beforeX) {
            beforeX = o.X;
            beforeEnd = o.X + widthOf(o, s);
        } else if (o.X > h.X && (afterX < 0 || o.X < afterX)) {
            afterX = o.X;
        }
    }
    if (beforeX < 0) return h.X;
    if (afterX < 0) return std::max<double>(h.X, beforeEnd + kLeast);
    return afterX - beforeEnd >= widthOf(h, "-") + 2 * kLeast ? h.X : -1;
}

} // namespace

std::string TextToUtf8(std::string_view text) {
    return Cp1252ToUtf8(text);
}

TextStyle FontStyle(const FontRecord& font, int pixelsPerUnit, bool small) {
    TextStyle s;
    s.family = font.Name.empty() ? "Times New Roman" : TextToUtf8(font.Name);
    const double points = font.Size > 0 ? font.Size : 12;
    // A point is 4/3 of a pixel at 96 dpi; the printer's pixels are a third of a unit.
    s.height =
        pixelsPerUnit > 1 ? std::max(1.0, 3 * points - 2) * 4.0 / 3.0 / pixelsPerUnit : points * 4.0 / 3.0;
    s.bold = font.Style & fontstyle::Bold;
    s.italic = font.Style & fontstyle::Italic;
    s.underline = font.Style & fontstyle::Underline;
    s.strikeOut = font.Style & fontstyle::StrikeOut;
    if (small) s.squeeze = 5.0 / 8.0;
    return s;
}

TextStyle PointStyle(const std::string& family, double points) {
    TextStyle s;
    s.family = family;
    s.height = points * 4.0 / 3.0;
    return s;
}

TextBox MeasureText(const Canvas& canvas, std::string_view cp1252, const TextStyle& style) {
    TextBox box;
    box.width = canvas.textWidth(TextToUtf8(MeasuredCopy(cp1252)), style);
    box.height = canvas.textMetrics(style).height() * style.squeeze;
    box.ascent = canvas.textMetrics(style).ascent * style.squeeze;
    return box;
}

TextBox DrawText(Canvas& canvas, std::string_view cp1252, const TextStyle& style, double x, double y,
                 Colour c, bool xorMode, bool boxed) {
    const TextBox box = MeasureText(canvas, cp1252, style);
    if (!HasSpecials(cp1252)) {
        if (!cp1252.empty()) canvas.text({x, y}, TextToUtf8(cp1252), style, c, xorMode);
    } else {
        // Runs of letters between the accidentals and narrow spaces, each placed where the
        // measured copy puts it.
        const double baseline = y + canvas.textMetrics(style).ascent * style.squeeze;
        const double dWidth = canvas.textWidth("d", style);
        const double iWidth = canvas.textWidth("i", style);
        double pen = x;
        size_t i = 0;
        while (i < cp1252.size()) {
            const char ch = cp1252[i];
            if (IsAccidental(ch)) {
                DrawAccidentalChar(canvas, ch, style, pen, dWidth, baseline, c, xorMode);
                pen += dWidth;
                ++i;
            } else if (ch == kNarrowSpace) {
                pen += iWidth;
                ++i;
            } else {
                size_t j = i;
                while (j < cp1252.size() && !IsAccidental(cp1252[j]) && cp1252[j] != kNarrowSpace) ++j;
                const std::string run = TextToUtf8(cp1252.substr(i, j - i));
                canvas.text({pen, y}, run, style, c, xorMode);
                pen += canvas.textWidth(run, style);
                i = j;
            }
        }
    }
    if (boxed) {
        const double space = canvas.textWidth(" ", style);
        const int l = static_cast<int>(std::lround(x - space));
        const int r = static_cast<int>(std::lround(x + box.width + space));
        const int t = static_cast<int>(std::lround(y));
        const int b = static_cast<int>(std::lround(y + box.height));
        DrawLine(canvas, l, t, r, t, 1, c, xorMode);
        DrawLine(canvas, l, b, r, b, 1, c, xorMode);
        DrawLine(canvas, l, t, l, b, 1, c, xorMode);
        DrawLine(canvas, r, t, r, b, 1, c, xorMode);
    }
    return box;
}

const FontRecord& TextFont(const Score& score, int fontNumber) {
    static const FontRecord fallback = DefaultFont();
    if (fontNumber < 0 || fontNumber >= FontTable::kSize) return fallback;
    const FontRecord& f = score.fonts[fontNumber];
    return f.Name.empty() ? fallback : f;
}

void DrawTextObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (stave < 0 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > std::min<int>(st.Nobjec, kSlots - 1)) return;
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const bool small = st.isSmall();
    if (o.Type == ObjectType::OldText) {
        // Font number, then a string of up to 12 characters.
        const std::string s = o.oldText.Chars.str();
        DrawText(canvas, s, FontStyle(TextFont(score, o.oldText.FontNumber), canvas.pixelsPerUnit(), small),
                 o.X, StaveY(st, o.Y), c, xorMode);
        return;
    }
    if (!o.isTextPiece() || (o.text.TextFlags & textflag::Continuation)) return;
    const uint8_t flags = o.text.TextFlags;
    const bool boxed = flags & textflag::Boxed;
    const int y = (boxed || (flags & textflag::Immobile)) ? o.Y : StaveY(st, o.Y);
    // Global texts show in navy on the screen.
    if ((flags & textflag::Global) && c == Colour::Ink && !canvas.paperOnly()) c = Colour::UniversalText;
    const std::string text = JoinTextPieces(st, index);
    double x = o.X;
    if (IsLyricHyphen(st, o, text)) {
        x = HyphenX(canvas, score, st, index, small);
        if (x < 0) return;
    }
    DrawText(canvas, text, FontStyle(TextFont(score, o.text.FontNumber), canvas.pixelsPerUnit(), small), x, y,
             c, xorMode, boxed);
}

} // namespace nv::render

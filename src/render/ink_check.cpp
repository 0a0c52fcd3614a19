/*
 * Finds places on a printed page where ink of kinds that should stay apart overlaps. InkCanvas
 * stands in for the printer. It records a box for every piece drawn in ink, tagged with the stave
 * and object announced by beginObject and with a role drawn from the object's type, its text role
 * or the shape drawn. PageInk draws a page and then its header and footer through that canvas.
 * FindCollisions sweeps the boxes and reports the role pairs that Forbidden rules out, one per
 * pair of objects. CheckScore lays out and checks every page in turn.
 */
#include "render/ink_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "geometry/glyph_ink.h"
#include "model/glyph_codes.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/text.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/headers_footers.h"
#include "render/notes.h"
#include "render/page.h"
#include "render/texts.h"

namespace nv::render {

const char* InkRoleName(InkRole role) {
    static const char* const kNames[] = {
        "other",    "clef",    "signature",     "barline", "head",         "stem",
        "flag",     "beam",    "rest",          "dot",     "articulation", "accidental",
        "ornament", "dynamic", "tuplet-number", "symbol",  "hairpin",      "line",
        "slur",     "tie",     "text",          "lyric",   "hyphen",       "chord-symbol",
    };
    static_assert(std::size(kNames) == static_cast<size_t>(InkRole::Count));
    const auto i = static_cast<size_t>(role);
    // A role past the table's end reads as "other".
    return i < std::size(kNames) ? kNames[i] : "other";
}

namespace {

bool IsOrnamentGlyph(int code) {
    switch (code) {
    case nv::glyph::kTURNROT:
    case nv::glyph::kTURNINV:
    case nv::glyph::kUPHOOK:
    case nv::glyph::kLOWHOOK:
    case nv::glyph::kTURN:
    case nv::glyph::kTR:
    case nv::glyph::kTURNLINE:
    case nv::glyph::khoritwid:
    case nv::glyph::kMM:
        return true;
    default:
        return false;
    }
}

// What a glyph a sign object (or a note) stamps shows.
InkRole SignRole(int code) {
    // The order of tests decides: a glyph that is a dynamic counts as one before the digit range
    // and the ornament list are tried.
    if (nv::glyph::DynamicOfGlyph(code)) return InkRole::Dynamic;
    if (code >= nv::glyph::kI0 && code <= nv::glyph::kI9) return InkRole::TupletNumber;
    if (IsOrnamentGlyph(code)) return InkRole::Ornament;
    return InkRole::Symbol;
}

InkRole NoteGlyphRole(int code, int headCode) {
    // Flag pictures, ids 256 up to the anchor mark, are tested first because they lie outside the
    // glyph codes.
    if (code >= picture::kFlagBase && code < picture::kAnchorMark) return InkRole::Flag;
    // headCode is -1 for rests and non-notes, so it matches no code then.
    if (code == headCode) return InkRole::Head;
    if (code == nv::glyph::kDOT || code == nv::glyph::kDOT2 || code == nv::glyph::kDOT3) return InkRole::Dot;
    if ((code >= nv::glyph::k0Z && code <= nv::glyph::k64Z) ||
        (code >= nv::glyph::k0Z2 && code <= nv::glyph::k64Z2))
        return InkRole::Rest;
    if (IsOrnamentGlyph(code)) return InkRole::Ornament;
    switch (code) {
    case nv::glyph::kBREVE:
    case nv::glyph::k1_:
    case nv::glyph::k4_:
    case nv::glyph::kDIAGLINE:
    case nv::glyph::k1_2:
    case nv::glyph::k4_2:
    case nv::glyph::k0X:
    case nv::glyph::k1X:
    case nv::glyph::kSEMIBREV:
    case nv::glyph::kDiamond:
        return InkRole::Head;
    default:
        // Any other glyph a note stamps is taken as an articulation.
        return InkRole::Articulation;
    }
}

// Strips plain and narrow spaces from both ends; a string of spaces alone becomes empty.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == kNarrowSpace)) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == kNarrowSpace)) --b;
    return s.substr(a, b - a);
}

bool IsHyphen(const std::string& s) {
    // The hyphen, the en and em dashes of the text encoding.
    return s == "-" || s == "\x96" || s == "\x97";
}

// A chord name: a root A-G with its accidental, then the letters, figures and signs of its
// quality, an optional bass after a slash.
bool IsChordName(const std::string& s) {
    // Longer strings are not taken as chord names; an empty string or one not starting with a
    // capital A to G fails at once.
    if (s.empty() || s.size() > 16 || s[0] < 'A' || s[0] > 'G') return false;
    static constexpr std::string_view kQuality = "abdgijmnostuMAD0123456789+-#/()o\x1B\x1C\x1D\xB0\xF8\xD8^";
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        // A root letter is allowed after the first place only directly after a slash, as a bass:
        // "C7/G" passes, while "CG" fails because G is not in the quality set.
        if (c >= 'A' && c <= 'G' && s[i - 1] == '/') continue;
        if (kQuality.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool SingleWord(const std::string& s) {
    return !s.empty() && s.find(' ') == std::string::npos;
}

// The top of a text object's line box.
int TextTop(const Stave& st, const ScoreObject& o) {
    // Old texts always hang from the stave. Newer ones do too unless boxed or immobile, in which
    // case Y is already the page position.
    if (o.Type == ObjectType::OldText) return StaveY(st, o.Y);
    const uint8_t flags = o.text.TextFlags;
    return ((flags & textflag::Boxed) || (flags & textflag::Immobile)) ? o.Y : StaveY(st, o.Y);
}

bool IsFirstTextPiece(const ScoreObject& o) {
    return o.Type == ObjectType::OldText || (o.isTextPiece() && !(o.text.TextFlags & textflag::Continuation));
}

std::string TextOf(const Stave& st, int k) {
    const ScoreObject& o = st.Objects[k];
    return Trimmed(o.Type == ObjectType::OldText ? o.oldText.Chars.str() : JoinTextPieces(st, k));
}

// The role of each text of a stave: a lyric is a single word under the stave with another word
// or hyphen of its line beside it at the same height; a chord symbol a chord name over it.
std::map<int, InkRole> TextRoles(const Stave& st) {
    std::map<int, InkRole> roles;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    // Counting happens in a first pass so that each text's neighbours are known before any text is
    // classified.
    const int top = TopLineY(st), bottom = BottomLineY(st);
    std::map<int, int> wordsAtHeight; // single words and hyphens under the stave, by top
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!IsFirstTextPiece(o)) continue;
        const std::string s = TextOf(st, k);
        const int y = TextTop(st, o);
        if (y > bottom && SingleWord(s)) ++wordsAtHeight[y];
    }
    // Counts words with tops within two units either side, the text itself included, so one
    // neighbour is enough. For example, tops of 100 and 101 give 2, a lyric line.
    auto lineOfWords = [&](int y) {
        int count = 0;
        for (auto it = wordsAtHeight.lower_bound(y - 2); it != wordsAtHeight.end() && it->first <= y + 2;
             ++it)
            count += it->second;
        return count >= 2;
    };
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!IsFirstTextPiece(o)) continue;
        const std::string s = TextOf(st, k);
        const int y = TextTop(st, o);
        InkRole role = InkRole::Text;
        // The first test that fits wins: a hyphen or dash, then a dynamic word, then a chord name
        // above the top line, then a lyric word below the bottom line.
        if (IsHyphen(s))
            role = InkRole::Hyphen;
        else if (nv::glyph::DynamicOfWord(s))
            role = InkRole::Dynamic;
        else if (y < top && IsChordName(s))
            role = InkRole::ChordSymbol;
        else if (y > bottom && SingleWord(s) && lineOfWords(y))
            role = InkRole::Lyric;
        roles[k] = role;
    }
    return roles;
}

// A canvas that keeps the boxes of the ink drawn on it, each with the object that drew it, the
// way the printer draws the page. Text is measured by another canvas that sets type.
class InkCanvas : public Canvas {
public:
    // The context is marked high-resolution, and pixelsPerUnit gives 3, so drawing follows the
    // printer's path.
    InkCanvas(const Score& score, const Canvas& measure) : m_score(score), m_measure(measure) {
        m_context.highRes = true;
    }

    // Moves the pieces out; the canvas is left with none.
    std::vector<InkPiece> take() { return std::move(m_ink); }

    int pixelsPerUnit() const override { return 3; }
    bool paperOnly() const override { return true; }
    const DrawContext& context() const override { return m_context; }
    bool canXor() const override { return false; }

    // Resets the per-object state first, so ink drawn outside any known object keeps type Nothing
    // and stave or index 0.
    void beginObject(int stave, int index) override {
        m_stave = stave;
        m_index = index;
        m_type = ObjectType::Nothing;
        m_headCode = -1;
        m_textRole = InkRole::Text;
        if (stave == 0 && index >= 1 && index <= std::min<int>(m_score.staves[0].Nobjec, kSlots - 1)) {
            // The printed header and footer: their texts are words like any other.
            m_type = m_score.staves[0].Objects[index].Type;
            return;
        }
        if (stave < 1 || stave > m_score.Nstaves()) return;
        const Stave& st = m_score.staves[stave];
        // Text roles are worked out for one stave at a time and cached; drawing another stave
        // recomputes them.
        if (stave != m_rolesStave) {
            m_textRoles = TextRoles(st);
            m_rolesStave = stave;
        }
        // Indexes outside the stave's objects, such as 0 for the stave's name and bar numbers,
        // keep type Nothing.
        if (index < 1 || index > std::min<int>(st.Nobjec, kSlots - 1)) return;
        const ScoreObject& o = st.Objects[index];
        m_type = o.Type;
        if (o.Type == ObjectType::Note && !o.note.Rest) {
            bool small = false;
            // The head's glyph code is kept so that glyph() can tell the head from the note's
            // other stamps.
            m_headCode = HeadGlyph(o.note, st.isSmall(), small);
        }
        if (auto it = m_textRoles.find(index); it != m_textRoles.end()) m_textRole = it->second;
    }

    void clear(Colour) override {}

    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool) override {
        // Only ink counts; fills in any other colour are ignored.
        if (c != Colour::Ink) return;
        const double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
        InkRole role = objectRole();
        if (m_type == ObjectType::Note) {
            // A note's rectangle is sorted by shape: 0.5 wide by 10 tall is a stem, 10 by 0.5 a
            // ledger line, and anything squarer a head.
            if (h > 2 * w)
                role = InkRole::Stem;
            else if (w > 2 * h)
                role = InkRole::Other; // a ledger line
            else
                role = InkRole::Head;
        }
        add(role, x1, y1, x2, y2);
    }

    void line(PointF a, PointF b, double width, Colour c, bool, double, double) override {
        if (c != Colour::Ink) return;
        // Half the pen width, with the pen taken as at least a third of a unit.
        const double h = std::max(width, 1.0 / 3) / 2;
        InkRole role = objectRole();
        if (m_type == ObjectType::Note)
            role = std::fabs(b.y - a.y) > 2 * std::fabs(b.x - a.x) ? InkRole::Stem : InkRole::Other;
        // A sloped line as short pieces, each with its own box, so that the box of a hairpin's
        // side is not the whole triangle under it.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / 2)));
        const bool straight = a.x == b.x || a.y == b.y;
        const int n = straight ? 1 : pieces;
        for (int i = 0; i < n; ++i) {
            const double t0 = double(i) / n, t1 = double(i + 1) / n;
            const double xa = a.x + (b.x - a.x) * t0, xb = a.x + (b.x - a.x) * t1;
            const double ya = a.y + (b.y - a.y) * t0, yb = a.y + (b.y - a.y) * t1;
            add(role, std::min(xa, xb) - h, std::min(ya, yb) - h, std::max(xa, xb) + h, std::max(ya, yb) + h);
        }
    }

    void polygon(const PointF* points, int count, Colour c, bool) override {
        if (c != Colour::Ink || count < 2) return;
        InkRole role = objectRole();
        // In a note, a four-cornered outline is a beam, and any other is a tie.
        if (m_type == ObjectType::Note) role = count == 4 ? InkRole::Beam : InkRole::Tie;
        // Slices two units wide, each as tall as the outline is within it: a sloped beam or the
        // arch of a tie keeps clear of what lies under its box.
        double left = points[0].x, right = points[0].x;
        for (int i = 1; i < count; ++i)
            left = std::min(left, points[i].x), right = std::max(right, points[i].x);
        // For example, an outline 7 units wide gives 4 slices, each 1.75 wide.
        const int slices = std::max(1, static_cast<int>(std::ceil((right - left) / 2)));
        for (int s = 0; s < slices; ++s) {
            const double x0 = left + (right - left) * s / slices,
                         x1 = left + (right - left) * (s + 1) / slices;
            double top = 1e18, bottom = -1e18;
            for (int i = 0; i < count; ++i) {
                // Each edge, taken left to right, is clipped to the slice, and its heights at the
                // clipped ends widen the slice's extent; a vertical edge adds both its ends.
                PointF p = points[i], q = points[(i + 1) % count];
                if (p.x > q.x) std::swap(p, q);
                const double lo = std::max(p.x, x0), hi = std::min(q.x, x1);
                if (lo > hi) continue;
                auto yAt = [&](double x) {
                    return q.x == p.x ? p.y : p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
                };
                for (double y : {yAt(lo), yAt(hi), q.x == p.x ? q.y : yAt(hi)}) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            // Slices that no edge reaches add nothing.
            if (top <= bottom) add(role, x0, top, x1, bottom);
        }
    }

    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c, bool) override {
        if (c != Colour::Ink) return;
        // An outlined ellipse's box grows by half its pen on every side; a filled one keeps its
        // radii.
        const double h = filled ? 0 : penWidth / 2;
        const InkRole role = m_type == ObjectType::Note ? InkRole::Head : objectRole();
        add(role, centre.x - rx - h, centre.y - ry - h, centre.x + rx + h, centre.y + ry + h);
    }

    void glyph(const GlyphRequest& g, Colour c, bool) override {
        if (c != Colour::Ink) return;
        // The box comes from the shared ink table at the requested size; glyphs with no ink are
        // not recorded.
        const geometry::InkBox b = geometry::FontInk().stampedInk(g.id, g.small);
        if (b.empty()) return;
        InkRole role = objectRole();
        if (m_type == ObjectType::Note)
            role = NoteGlyphRole(g.id, m_headCode);
        else if (m_type == ObjectType::Tilde)
            role = SignRole(g.id);
        // A squeezed picture shrinks about its point: by the scale upright, half as much across.
        const double sx = (g.scale + 1) / 2, sy = g.scale;
        add(role, g.x + b.left * sx, g.y + b.top * sy, g.x + b.right * sx, g.y + b.bottom * sy);
    }

    void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool) override {
        if (c != Colour::Ink || utf8.empty()) return;
        const TextInk ink = m_measure.textInk(utf8, style);
        // Text that measures to no area adds nothing.
        if (ink.right <= ink.left || ink.bottom <= ink.top) return;
        InkRole role = objectRole();
        if (m_index == 0) role = InkRole::Text; // a stave's name and bar numbers
        add(role, topLeft.x + ink.left, topLeft.y + ink.top, topLeft.x + ink.right, topLeft.y + ink.bottom);
    }

    // All measuring is passed to the typesetting canvas, so widths match those used when the page
    // was laid out.
    double textWidth(std::string_view utf8, const TextStyle& style) const override {
        return m_measure.textWidth(utf8, style);
    }
    TextMetrics textMetrics(const TextStyle& style) const override { return m_measure.textMetrics(style); }
    TextInk textInk(std::string_view utf8, const TextStyle& style) const override {
        return m_measure.textInk(utf8, style);
    }

private:
    // For notes, Rest is only a default: each drawing method replaces it by the shape drawn or the
    // glyph stamped.
    InkRole objectRole() const {
        switch (m_type) {
        case ObjectType::Clef:
            return InkRole::Clef;
        case ObjectType::Keysig:
        case ObjectType::Timesig:
        case ObjectType::CommonTime:
            return InkRole::Signature;
        case ObjectType::Barline:
            return InkRole::Barline;
        case ObjectType::Note:
            return InkRole::Rest;
        case ObjectType::Accidental:
            return InkRole::Accidental;
        case ObjectType::OldText:
        case ObjectType::Text:
        case ObjectType::Headertext:
        case ObjectType::Footertext:
            return m_textRole;
        case ObjectType::Line:
            return InkRole::Line;
        case ObjectType::Curve:
            return InkRole::Slur;
        case ObjectType::Other:
            return InkRole::Symbol;
        case ObjectType::Hairpin:
            return InkRole::Hairpin;
        default:
            return InkRole::Other; // stave lines, braces, shapes
        }
    }

public:
    // Where the pieces drawn from now on stand below the top of the music area: the header and
    // footer are drawn from the top of the printable area, above it by the header margin.
    void setOffsetY(double dy) { m_offsetY = dy; }

private:
    // Corners may come in either order. The offset moves y only, placing header and footer ink in
    // the music area's frame.
    void add(InkRole role, double x1, double y1, double x2, double y2) {
        InkPiece p;
        p.stave = m_stave;
        p.index = m_index;
        p.role = role;
        p.left = std::min(x1, x2);
        p.right = std::max(x1, x2);
        p.top = std::min(y1, y2) + m_offsetY;
        p.bottom = std::max(y1, y2) + m_offsetY;
        m_ink.push_back(p);
    }

    const Score& m_score;
    const Canvas& m_measure;
    DrawContext m_context;
    std::vector<InkPiece> m_ink;
    int m_stave = 0, m_index = 0;
    ObjectType m_type = ObjectType::Nothing;
    int m_headCode = -1;
    InkRole m_textRole = InkRole::Text;
    int m_rolesStave = -1;
    std::map<int, InkRole> m_textRoles;
    double m_offsetY = 0;
};

using R = InkRole;

bool IsWords(R r) {
    return r == R::Text || r == R::Lyric || r == R::Hyphen || r == R::ChordSymbol;
}

bool IsNoteInk(R r) {
    return r == R::Head || r == R::Stem || r == R::Beam || r == R::Flag || r == R::Rest || r == R::Accidental;
}

// Whether ink of roles a and b may not meet, and the clearance they need beyond touching.
bool Forbidden(R a, R b, double& clearance) {
    // The roles are put in order first, so each rule below needs writing for one order only. A
    // clearance above zero makes boxes that stand up to that far apart count as meeting.
    clearance = 0;
    if (a > b) std::swap(a, b);
    if (a == R::Lyric && b == R::Lyric) {
        clearance = 1; // syllables set closer than this read as one word
        return true;
    }
    if (a == R::ChordSymbol && b == R::ChordSymbol) {
        clearance = 1;
        return true;
    }
    // Hyphens may touch one another.
    if (a == R::Hyphen && b == R::Hyphen) return false;
    if (IsWords(a) && IsWords(b)) return true;
    const bool words = IsWords(a) || IsWords(b);
    // The role that is not words, when just one of the two is.
    const R other = IsWords(b) ? a : b;
    if (words)
        return IsNoteInk(other) || other == R::Clef || other == R::Signature || other == R::Barline ||
               other == R::Dot || other == R::Articulation || other == R::Ornament || other == R::Dynamic ||
               other == R::TupletNumber || other == R::Hairpin;
    if (a == R::Dynamic || b == R::Dynamic) {
        const R o = a == R::Dynamic ? b : a;
        return IsNoteInk(o) || o == R::Dynamic || o == R::TupletNumber;
    }
    if (a == R::TupletNumber || b == R::TupletNumber) {
        const R o = a == R::TupletNumber ? b : a;
        return IsNoteInk(o) || o == R::TupletNumber;
    }
    // Apart from words, dynamics and tuplet numbers, only a barline through an accidental is
    // reported.
    return a == R::Barline && b == R::Accidental;
}

const char* Noun(R r) {
    switch (r) {
    case R::Clef:
        return "a clef";
    case R::Signature:
        return "a key or time signature";
    case R::Barline:
        return "a barline";
    case R::Head:
        return "a note head";
    case R::Stem:
        return "a stem";
    case R::Flag:
        return "a flag";
    case R::Beam:
        return "a beam";
    case R::Rest:
        return "a rest";
    case R::Dot:
        return "a dot";
    case R::Articulation:
        return "an articulation";
    case R::Accidental:
        return "an accidental";
    case R::Ornament:
        return "an ornament";
    case R::Dynamic:
        return "a dynamic";
    case R::TupletNumber:
        return "a tuplet number";
    case R::Hairpin:
        return "a hairpin";
    case R::Lyric:
        return "a lyric syllable";
    case R::Hyphen:
        return "a lyric hyphen";
    case R::ChordSymbol:
        return "a chord symbol";
    case R::Text:
        return "text";
    default:
        return "ink";
    }
}

// Which of two roles is the one placed on the other: words and marks set by the music rather
// than the music itself.
int Placed(R r) {
    switch (r) {
    case R::Hyphen:
        return 9;
    case R::Hairpin:
        return 8;
    case R::Dynamic:
        return 7;
    case R::ChordSymbol:
        return 6;
    case R::TupletNumber:
        return 5;
    case R::Text:
        return 4;
    case R::Lyric:
        return 3;
    case R::Accidental:
        return 2;
    default:
        return 0;
    }
}

std::string Describe(R a, R b) {
    if (a == R::Lyric && b == R::Lyric) return "lyric syllables run into each other";
    if (a == R::ChordSymbol && b == R::ChordSymbol) return "chord symbols run into each other";
    if ((a == R::Hyphen && b == R::Lyric) || (a == R::Lyric && b == R::Hyphen))
        return "a lyric hyphen through a syllable";
    // When both rank the same, the first role is named as the one placed.
    const R mover = Placed(a) >= Placed(b) ? a : b;
    const R other = mover == a ? b : a;
    if (mover == R::Hairpin) return std::string("a hairpin across ") + Noun(other);
    if (mover == R::Text && other == R::Text) return "text on text";
    return std::string(Noun(mover)) + " on " + Noun(other);
}

} // namespace

// Draws the page, then the header and footer shifted up by the header margin in page units, so all
// pieces share the music area's frame. The fields are given sample values of a common length, so
// the texts take about the room real ones would.
std::vector<InkPiece> PageInk(const Score& score, int page, const Canvas& measure) {
    InkCanvas canvas(score, measure);
    DrawPage(canvas, score, page);
    // The header and footer as printed: the page number filled in, the file and the dates by
    // texts as long as they commonly are.
    PrintInfo info;
    info.path = "/home/user/Scores/score.nvl";
    info.longDate = "Wednesday, 30 September 2026";
    info.shortDate = "30/09/2026";
    info.time = "12:30";
    canvas.setOffsetY(-score.page.Header * score.unitsPerInch());
    DrawHeaderAndFooter(canvas, score, page, info);
    return canvas.take();
}

std::vector<Collision> FindCollisions(int page, const std::vector<InkPiece>& ink) {
    // Only ink some rule checks takes part; sorted by left edge and swept: each piece meets only
    // those that start before it ends.
    std::vector<const InkPiece*> pieces;
    // Ties, slurs, lines, symbols and other ink take part in no rule, so they are dropped before
    // the sweep.
    for (const InkPiece& p : ink)
        if (p.role != R::Other && p.role != R::Tie && p.role != R::Slur && p.role != R::Line &&
            p.role != R::Symbol)
            pieces.push_back(&p);
    std::sort(pieces.begin(), pieces.end(),
              [](const InkPiece* a, const InkPiece* b) { return a->left < b->left; });
    constexpr double kMaxClearance = 1;
    constexpr double kTouch = 1.0 / 3; // a printer pixel: ink that shares less only touches
    std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, size_t> seen;
    std::vector<Collision> out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const InkPiece& p = *pieces[i];
        // The window reaches past p's right edge by the largest clearance, so gapped pairs such as
        // lyrics are still met.
        for (size_t j = i + 1; j < pieces.size() && pieces[j]->left < p.right + kMaxClearance; ++j) {
            const InkPiece& q = *pieces[j];
            // Pieces of one object never collide with each other.
            if (p.stave == q.stave && p.index == q.index) continue;
            double clearance = 0;
            if (!Forbidden(p.role, q.role, clearance)) continue;
            const double left = std::max(p.left, q.left), right = std::min(p.right, q.right);
            const double top = std::max(p.top, q.top), bottom = std::min(p.bottom, q.bottom);
            // Boxes must share at least a printer pixel of height.
            if (bottom - top < kTouch) continue;
            // With a clearance, a gap of up to that much counts: lyrics 0.5 apart give right -
            // left = -0.5, above -1, so they are reported. Without one, the boxes must share at
            // least a third of a unit across.
            if (clearance > 0 ? right - left <= -clearance : right - left < kTouch) continue;
            // The pair is put in a fixed order by role, then stave, then index, so the key and the
            // kind are the same whichever piece the sweep met first.
            const bool pFirst =
                p.role < q.role ||
                (p.role == q.role && (p.stave < q.stave || (p.stave == q.stave && p.index < q.index)));
            const InkPiece& a = pFirst ? p : q;
            const InkPiece& b = pFirst ? q : p;
            const auto key =
                std::make_pair(std::make_pair(a.stave, a.index), std::make_pair(b.stave, b.index));
            Collision c;
            c.page = page;
            c.a = a;
            c.b = b;
            // The span may be a gap, with right below left, so it is put in order.
            c.left = std::min(left, right);
            c.right = std::max(left, right);
            c.top = top;
            c.bottom = bottom;
            c.kind = std::string(InkRoleName(a.role)) + "/" + InkRoleName(b.role);
            c.description = Describe(a.role, b.role);
            if (auto it = seen.find(key); it != seen.end()) {
                // One collision for a pair of objects: the meeting of their most placed ink.
                Collision& old = out[it->second];
                // A later meeting of the same two objects replaces the kept one only when its
                // roles rank higher in total.
                if (Placed(a.role) + Placed(b.role) > Placed(old.a.role) + Placed(old.b.role)) old = c;
                continue;
            }
            seen.emplace(key, out.size());
            out.push_back(std::move(c));
        }
    }
    // Reading order: rows by rounded top, then left to right.
    std::sort(out.begin(), out.end(), [](const Collision& x, const Collision& y) {
        if (std::lround(x.top) != std::lround(y.top)) return x.top < y.top;
        return x.left < y.left;
    });
    return out;
}

// The score is laid out page by page before its ink is taken, which is why it is passed as
// modifiable.
std::vector<Collision> CheckScore(Score& score, const Canvas& measure) {
    std::vector<Collision> all;
    const int pages = score.staves.NumberOfPages();
    for (int page = 1; page <= pages; ++page) {
        LayoutPage(score, page);
        std::vector<Collision> found = FindCollisions(page, PageInk(score, page, measure));
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return all;
}

} // namespace nv::render

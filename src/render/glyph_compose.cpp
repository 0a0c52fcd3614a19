/*
 * Builds the picture of a glyph code from a SMuFL font as a Composite: font glyphs, filled
 * rectangles and crescents placed in staff spaces about a reference point, y upwards, with the
 * union of their ink boxes. Compose sends codes 0 to 255 through their recipe row, whose rule
 * picks the layout. It sends the sixteen flag pictures to ComposeFlag and builds the anchor mark
 * itself. Builder gathers the parts, measures them through the font's boxes, anchors and advances,
 * and moves or scales them together; done() then hands them over.
 */
#include "render/glyph_compose.h"

#include <algorithm>

#include "render/glyph_table.h"

namespace nv::render {

namespace {

using namespace recipe;

constexpr double kStemLength = 3.5; // sp from the head's centre: the 28-unit stem
constexpr double kFigureScale = 1.5;

struct FlagGlyph {
    SmuflGlyph up, down;
};
// Quaver .. hemidemisemiquaver.
const FlagGlyph kFlags[4] = {
    {{"flag8thUp", 0xE240}, {"flag8thDown", 0xE241}},
    {{"flag16thUp", 0xE242}, {"flag16thDown", 0xE243}},
    {{"flag32ndUp", 0xE244}, {"flag32ndDown", 0xE245}},
    {{"flag64thUp", 0xE246}, {"flag64thDown", 0xE247}},
};

class Builder {
public:
    explicit Builder(const SmuflFont& font) : m_font(font) {}

    // The returned reference points into m_parts and holds only until the next part is added.
    GlyphPart& glyph(const SmuflGlyph& g, double x, double y, double scale = 1.0) {
        GlyphPart p;
        p.name = g.name ? g.name : "";
        p.codepoint = g.codepoint;
        p.x = x;
        p.y = y;
        p.scale = scale;
        m_parts.push_back(p);
        return m_parts.back();
    }
    void rect(double left, double bottom, double right, double top) {
        GlyphPart p;
        p.kind = GlyphPart::Kind::Rect;
        p.box = {left, bottom, right, top};
        m_parts.push_back(p);
    }
    void crescent(const SpBox& box) {
        GlyphPart p;
        p.kind = GlyphPart::Kind::Crescent;
        p.box = box;
        m_parts.push_back(p);
    }
    // A nameless glyph has an empty box, so its centring offsets are 0 and it has no anchors or
    // advance.
    SpBox box(const SmuflGlyph& g) const { return g.name ? m_font.bbox(g.name) : SpBox{}; }
    // The offset that puts the box's centre on the origin at this scale: a box from 0 to 1.2 gives
    // -0.6.
    double centreX(const SmuflGlyph& g, double scale = 1.0) const {
        SpBox b = box(g);
        return -(b.left + b.right) / 2 * scale;
    }
    double centreY(const SmuflGlyph& g, double scale = 1.0) const {
        SpBox b = box(g);
        return -(b.bottom + b.top) / 2 * scale;
    }

    // The ink box of one part.
    SpBox partBox(const GlyphPart& p) const {
        // Glyph parts are measured from the font each time; only rectangles and crescents use
        // their stored box.
        if (p.kind != GlyphPart::Kind::Glyph) return p.box;
        SpBox b = m_font.bbox(p.name);
        if (b.empty()) return b;
        // Example: a box of 0, -1, 2, 1 placed at (0.24, 0) becomes left -0.76, bottom 0, right
        // 1.24, top 2.
        if (p.upright) // a quarter turn anticlockwise: (x, y) -> (-y, x)
            return {p.x - b.top * p.scale, p.y + b.left * p.scale, p.x - b.bottom * p.scale,
                    p.y + b.right * p.scale};
        return {p.x + b.left * p.scale, p.y + b.bottom * p.scale, p.x + b.right * p.scale,
                p.y + b.top * p.scale};
    }
    SpBox ink() const {
        SpBox all;
        for (const auto& p : m_parts) all.unite(partBox(p));
        return all;
    }
    void shift(double dx, double dy) {
        for (auto& p : m_parts) {
            p.x += dx;
            p.y += dy;
            p.box = {p.box.left + dx, p.box.bottom + dy, p.box.right + dx, p.box.top + dy};
        }
    }
    void centre(bool horizontally, bool vertically) {
        SpBox b = ink();
        if (b.empty()) return;
        shift(horizontally ? -(b.left + b.right) / 2 : 0, vertically ? -(b.bottom + b.top) / 2 : 0);
    }
    // Everything about the reference point by `s`.
    void scaleAll(double s) {
        for (auto& p : m_parts) {
            p.x *= s;
            p.y *= s;
            p.scale *= s;
            p.box = {p.box.left * s, p.box.bottom * s, p.box.right * s, p.box.top * s};
        }
    }
    double engraving(const char* key, double fallback) const {
        return m_font.engravingDefault(key, fallback);
    }
    std::optional<SpPoint> anchor(const SmuflGlyph& g, const char* name) const {
        return g.name ? m_font.anchor(g.name, name) : std::nullopt;
    }
    double advance(const SmuflGlyph& g) const { return g.name ? m_font.advance(g.name) : 0; }

    // The parts are moved out, so each builder yields one composite.
    Composite done() {
        Composite c;
        c.ink = ink();
        c.parts = std::move(m_parts);
        return c;
    }

private:
    const SmuflFont& m_font;
    std::vector<GlyphPart> m_parts;
};

// Returns the flag's duration index, 0 (quaver) to 3, in either direction, or -1 for a nameless or
// non-flag glyph.
int FlagIndex(const SmuflGlyph& g) {
    if (!g.name) return -1;
    for (int i = 0; i < 4; ++i)
        if (std::string(g.name) == kFlags[i].up.name || std::string(g.name) == kFlags[i].down.name) return i;
    return -1;
}

// A note: the head by the head rule, then stem, flag, tremolo and slash about it.
void ComposeNote(Builder& b, const GlyphRow& row) {
    const SmuflGlyph& head = row.glyph;
    const double hx = b.centreX(head);
    b.glyph(head, hx, 0);
    const bool up = row.options & kUp;
    const bool down = row.options & kDown;
    // kTrem1 wins over kTrem2. With either one the second glyph is dropped, so a tremolo note gets
    // no flag.
    const int strokes = (row.options & kTrem1) ? 1 : (row.options & kTrem2) ? 2 : 0;
    const SmuflGlyph trem = strokes == 1 ? SmuflGlyph{"tremolo1", 0xE220} : SmuflGlyph{"tremolo2", 0xE221};
    const SmuflGlyph& second = strokes ? SmuflGlyph{} : row.second;

    if (std::string(head.name) == "noteheadWhole") {
        // A semibreve has no stem: its strokes stand two spaces above or below the head.
        if (strokes) b.glyph(trem, 0, up ? 2.0 : -2.0);
        return;
    }
    if (!up && !down) return;
    const double stemWidth = b.engraving("stemThickness", 0.12);
    SpBox hb = b.box(head);
    double stemLeft, stemBottom, stemTop;
    // An up stem's right edge is on the head's stemUpSE anchor, so its left edge is that x less
    // the thickness. A down stem's left edge is on stemDownNW. Each stem runs from its anchor's y
    // to y = ±3.5, with fixed fallbacks when the font lacks the anchor.
    if (up) {
        SpPoint a = b.anchor(head, "stemUpSE").value_or(SpPoint{hb.right, 0.168});
        stemLeft = hx + a.x - stemWidth;
        stemBottom = a.y;
        stemTop = kStemLength;
    } else {
        SpPoint a = b.anchor(head, "stemDownNW").value_or(SpPoint{hb.left, -0.168});
        stemLeft = hx + a.x;
        stemTop = a.y;
        stemBottom = -kStemLength;
    }
    const double stemEnd = up ? kStemLength : -kStemLength;
    int flag = FlagIndex(second);
    if (flag >= 0) {
        // The flag's stem anchor can only lengthen the stem, never shorten it.
        b.glyph(second, stemLeft, stemEnd);
        // Demisemiquaver and shorter flags want a longer stem.
        if (auto a = b.anchor(second, up ? "stemUpNW" : "stemDownSW")) {
            if (up)
                stemTop = std::max(stemTop, stemEnd + a->y);
            else
                stemBottom = std::min(stemBottom, stemEnd + a->y);
        }
    }
    b.rect(stemLeft, stemBottom, stemLeft + stemWidth, stemTop);
    // The strokes sit on the stem's centre line, 2 spaces from the head.
    if (strokes) b.glyph(trem, stemLeft + stemWidth / 2, up ? 2.0 : -2.0);
    if (row.options & kSlash) {
        // The slash sits where the quaver flag's anchors put it, whatever the flag.
        if (up) {
            SpPoint a = b.anchor(kFlags[0].up, "graceNoteSlashSW").value_or(SpPoint{-0.644, -2.456});
            b.glyph({"graceNoteSlashStemUp", 0xE564}, stemLeft + a.x, stemEnd + a.y);
        } else {
            SpPoint a = b.anchor(kFlags[0].down, "graceNoteSlashNW").value_or(SpPoint{-0.596, 2.168});
            b.glyph({"graceNoteSlashStemDown", 0xE565}, stemLeft + a.x, stemEnd + a.y);
        }
    }
}

// After the rule, a cue row is scaled about the origin and only then is a rest's drop added, so
// the drop stays full size.
Composite ComposeCode(int code, const SmuflFont& font) {
    const GlyphRow& row = GlyphRowOf(code);
    Builder b(font);
    const bool cue = row.options & kCue;
    double restDrop = 0; // the rest rule's offset belongs to the stave, not to the glyph
    switch (row.rule) {
    case Rule::Nothing:
        return {};
    case Rule::Centred: {
        // kLarge draws the glyph half as large again, still centred.
        const double s = (row.options & kLarge) ? 1.5 : 1.0;
        b.glyph(row.glyph, b.centreX(row.glyph, s), b.centreY(row.glyph, s), s);
        break;
    }
    case Rule::Head:
        b.glyph(row.glyph, b.centreX(row.glyph), 0);
        break;
    case Rule::Clef:
        b.glyph(row.glyph, b.centreX(row.glyph), row.dy);
        break;
    case Rule::Rest:
        b.glyph(row.glyph, b.centreX(row.glyph), 0);
        restDrop = row.dy;
        break;
    case Rule::Numeral:
        b.glyph(row.glyph, 0, row.dy);
        // The second numeral starts at the first's advance; the pair is then centred horizontally
        // but keeps row.dy.
        if (row.second.name) b.glyph(row.second, b.advance(row.glyph), row.dy);
        b.centre(true, false);
        break;
    case Rule::Stave:
        b.glyph(row.glyph, b.centreX(row.glyph), -2.0);
        break;
    case Rule::Note:
        ComposeNote(b, row);
        break;
    case Rule::Dots: {
        // DOT gives one dot, DOT2 two and any other code three, spaced 0.75 spaces apart.
        const int n = code == glyph::DOT ? 1 : code == glyph::DOT2 ? 2 : 3;
        for (int i = 0; i < n; ++i) b.glyph(row.glyph, b.centreX(row.glyph) + 0.75 * i, b.centreY(row.glyph));
        break;
    }
    case Rule::Bracket: {
        // The hook meets the bar of the bracket, whose piece down (or up) to the point comes
        // with it so that a bracket of one stave is closed.
        const double thick = b.engraving("bracketThickness", 0.5);
        // Only bracketTop hooks upwards; any other glyph of this rule is placed as the bottom
        // hook.
        const bool top = row.glyph.name && std::string(row.glyph.name) == "bracketTop";
        b.glyph(row.glyph, -0.625, top ? 2.0 : -2.0);
        if (top)
            b.rect(-0.625, 0, -0.625 + thick, 2.0);
        else
            b.rect(-0.625, -2.0, -0.625 + thick, 0);
        break;
    }
    case Rule::Arpeggio:
        // Upright turns the glyph a quarter turn anticlockwise, which partBox follows.
        b.glyph(row.glyph, 0.24, row.dy).upright = true;
        break;
    case Rule::Figure:
        b.glyph(row.glyph, b.centreX(row.glyph, kFigureScale), b.centreY(row.glyph, kFigureScale),
                kFigureScale);
        break;
    case Rule::Stack: {
        const double s = kFigureScale;
        // Before centring, the first glyph stands 1.25 × 1.5 = 1.875 spaces above the second; only
        // the vertical is centred.
        b.glyph(row.glyph, b.centreX(row.glyph, s), 1.25 * s, s);
        b.glyph(row.second, b.centreX(row.second, s), 0, s);
        b.centre(false, true);
        break;
    }
    case Rule::Divisi: {
        const double t = b.engraving("subBracketThickness", 0.16);
        // A vertical bar from -1 to 1, with arms out to x 0.5 at top and bottom, all
        // subBracketThickness thick.
        b.rect(-t / 2, -1.0, t / 2, 1.0);
        b.rect(-t / 2, 1.0 - t, 0.5, 1.0);
        b.rect(-t / 2, -1.0, 0.5, -1.0 + t);
        b.centre(true, true);
        break;
    }
    case Rule::Trill3: {
        // Uses the font's advance, or 0.948 spaces when the font gives none.
        const double step = b.advance(row.glyph) > 0 ? b.advance(row.glyph) : 0.948;
        for (int i = 0; i < 3; ++i) b.glyph(row.glyph, step * i, 0);
        b.centre(true, true);
        break;
    }
    case Rule::Slur:
        // 2.5 spaces wide and 0.5 high, about the origin.
        b.crescent({-1.25, -0.25, 1.25, 0.25});
        break;
    case Rule::Metronome: {
        // The head centred on the point, an equals sign half a space to the right of the note.
        const double headHalf = 0.59;
        b.glyph(row.glyph, -headHalf, 0);
        const double x0 = -headHalf + b.box(row.glyph).right + 0.5;
        // Each bar is 1.4 spaces long and 0.16 thick, at 0.2 and 0.64 above the baseline.
        b.rect(x0, 0.2, x0 + 1.4, 0.36);
        b.rect(x0, 0.64, x0 + 1.4, 0.8);
        break;
    }
    case Rule::Pair: {
        const double sep = b.engraving("barlineSeparation", 0.4);
        SpBox bb = b.box(row.glyph);
        b.glyph(row.glyph, 0, 0);
        // The copy starts barlineSeparation past the first's right edge.
        b.glyph(row.glyph, bb.right + sep, 0);
        b.centre(true, true);
        break;
    }
    }
    if (cue) b.scaleAll(kCueScale);
    if (restDrop != 0) b.shift(0, restDrop);
    return b.done();
}

// A flag alone, its origin on the stem end at the stem's left edge.
Composite ComposeFlag(int index, const SmuflFont& font) {
    // index % 4 is the duration step, an odd index / 4 means down, and 8 or more is cue size.
    // Index 13 gives the semiquaver flag (duration 5), down, cue size.
    const int duration = 4 + index % 4;
    const bool down = (index / 4) % 2;
    const bool cue = index >= 8;
    Builder b(font);
    const FlagGlyph& f = kFlags[duration - 4];
    b.glyph(down ? f.down : f.up, 0, 0);
    if (cue) b.scaleAll(kCueScale);
    return b.done();
}

} // namespace

Composite Compose(int id, const SmuflFont& font) {
    if (id >= 0 && id < 256) return ComposeCode(id, font);
    if (id >= picture::kFlagBase && id < picture::kFlagBase + 16)
        return ComposeFlag(id - picture::kFlagBase, font);
    if (id == picture::kAnchorMark) {
        // A circle with a cross, 12 screen pixels across.
        Builder b(font);
        SmuflGlyph mark{"noteheadCircleX", 0xE0B3};
        b.glyph(mark, b.centreX(mark, 1.5), b.centreY(mark, 1.5), 1.5);
        return b.done();
    }
    return {};
}

} // namespace nv::render

#include "render/svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/score.h"
#include "render/geometry.h"
#include "render/glyph_compose.h"
#include "render/glyph_table.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"
#include "render/svg_fonts.h"

namespace nv::render {

namespace {

constexpr double kPpu = 3;
// Glyph outlines are kept at a thousand to the em: 250 per stave space.
constexpr double kOutlineSp = kSvgOutlineEm / 4.0;

void Num(std::string& out, double v) {
    // Two decimals, as short as they go: "12", "12.5", "-0.25".
    long long hundredths = std::llround(v * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, hundredths / 100).ptr;
    out.append(buf, end);
    if (const int frac = static_cast<int>(hundredths % 100)) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10) out += static_cast<char>('0' + frac % 10);
    }
}

// A glyph's id in the definitions: "g" and its code point in hexadecimal.
void GlyphId(std::string& out, char32_t codepoint) {
    out += 'g';
    char buf[8];
    int n = 0;
    do {
        buf[n++] = "0123456789ABCDEF"[codepoint & 0xF];
        codepoint >>= 4;
    } while (codepoint && n < 8);
    while (n) out += buf[--n];
}

void Attr(std::string& out, const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    Num(out, v);
    out += '"';
}

const char* Fill(bool white) {
    return white ? " fill=\"#fff\"" : "";
}

// Decodes one UTF-8 character at `i`, moving past it; U+FFFD for a broken sequence.
char32_t NextChar(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void Escaped(std::string& out, std::string_view s) {
    for (char ch : s) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"': // a score's face name is written inside an attribute's quotes
            out += "&quot;";
            break;
        default:
            // Control characters are not allowed in XML text.
            if (static_cast<unsigned char>(ch) < 0x20)
                out += ' ';
            else
                out += ch;
        }
    }
}

// An affine map as Qt and SVG write it: (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This map after `first`: the point goes through `first`, then through this.
    Affine after(const Affine& first) const {
        return {a * first.a + c * first.b, b * first.a + d * first.b,     a * first.c + c * first.d,
                b * first.c + d * first.d, a * first.e + c * first.f + e, b * first.e + d * first.f + f};
    }
    PointF map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

int TextPixels(const TextStyle& style) {
    return std::max(1, static_cast<int>(std::lround(style.height * kPpu)));
}

} // namespace

SvgCanvas::SvgCanvas(const SmuflFont* font, const DrawContext& context, const Canvas* texts)
    : m_font(font), m_context(context), m_texts(texts) {
    m_context.highRes = true;
    m_body.reserve(1 << 16);
}

void SvgCanvas::clear(Colour c) {
    if (!paints(c)) return;
    m_body += "<rect x=\"-100000\" y=\"-100000\" width=\"200000\" height=\"200000\"";
    m_body += Fill(c == Colour::Paper);
    m_body += "/>\n";
}

void SvgCanvas::fillRect(double x1, double y1, double x2, double y2, Colour c, bool) {
    if (!paints(c)) return;
    // The same device pixels the printer bitmap fills.
    const long long ix0 = std::llround(dx(std::min(x1, x2))), ix1 = std::llround(dx(std::max(x1, x2)));
    const long long iy0 = std::llround(dy(std::min(y1, y2))), iy1 = std::llround(dy(std::max(y1, y2)));
    if (ix1 <= ix0 || iy1 <= iy0) return;
    m_body += "<rect";
    Attr(m_body, "x", double(ix0));
    Attr(m_body, "y", double(iy0));
    Attr(m_body, "width", double(ix1 - ix0));
    Attr(m_body, "height", double(iy1 - iy0));
    m_body += Fill(c == Colour::Paper);
    m_body += "/>\n";
}

void SvgCanvas::line(PointF a, PointF b, double width, Colour c, bool, double dash, double gap) {
    if (!paints(c)) return;
    const double w = width * kPpu;
    // The thinnest line is one printer pixel wide.
    const double pen = std::max(w, 1.0);
    m_body += "<path fill=\"none\" stroke=\"";
    m_body += c == Colour::Paper ? "#fff" : "#000";
    m_body += '"';
    Attr(m_body, "stroke-width", pen);
    m_body += w <= 1 ? "" : " stroke-linecap=\"round\"";
    m_body += " stroke-linejoin=\"round\"";
    if (dash > 0) {
        m_body += " stroke-dasharray=\"";
        Num(m_body, dash * kPpu);
        m_body += ' ';
        Num(m_body, std::max(gap, 0.5) * kPpu);
        m_body += '"';
    }
    m_body += " d=\"M";
    Num(m_body, dx(a.x));
    m_body += ' ';
    Num(m_body, dy(a.y));
    m_body += 'L';
    Num(m_body, dx(b.x));
    m_body += ' ';
    Num(m_body, dy(b.y));
    m_body += "\"/>\n";
}

void SvgCanvas::polygon(const PointF* points, int count, Colour c, bool) {
    if (!paints(c) || count < 3) return;
    m_body += "<path";
    m_body += Fill(c == Colour::Paper);
    m_body += " d=\"";
    for (int i = 0; i < count; ++i) {
        m_body += i == 0 ? 'M' : 'L';
        Num(m_body, dx(points[i].x));
        m_body += ' ';
        Num(m_body, dy(points[i].y));
    }
    m_body += "Z\"/>\n";
}

void SvgCanvas::ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c, bool) {
    if (!paints(c)) return;
    m_body += "<ellipse";
    Attr(m_body, "cx", dx(centre.x));
    Attr(m_body, "cy", dy(centre.y));
    Attr(m_body, "rx", rx * kPpu);
    Attr(m_body, "ry", ry * kPpu);
    const char* colour = c == Colour::Paper ? "#fff" : "#000";
    if (filled) {
        m_body += Fill(c == Colour::Paper);
    } else {
        m_body += " fill=\"none\" stroke=\"";
        m_body += colour;
        m_body += '"';
        Attr(m_body, "stroke-width", std::max(penWidth * kPpu, 1.0));
    }
    m_body += "/>\n";
}

void SvgCanvas::useGlyph(char32_t codepoint, const double m[6], bool white) {
    if (!FindSvgMusicGlyph(codepoint)) {
        m_unsure = true;
        return;
    }
    m_used.insert(codepoint);
    m_body += "<use xlink:href=\"#";
    GlyphId(m_body, codepoint);
    m_body += "\" transform=\"matrix(";
    for (int i = 0; i < 6; ++i) {
        if (i) m_body += ' ';
        // The linear part is small (a device pixel is a few thousandths of the em): more places.
        if (i < 4) {
            char buf[32];
            m_body.append(buf, std::to_chars(buf, buf + sizeof buf, m[i], std::chars_format::general, 6).ptr);
        } else {
            Num(m_body, m[i]);
        }
    }
    m_body += ")\"";
    m_body += Fill(white);
    m_body += "/>\n";
}

Composite SvgCanvas::composite(int id) const {
    const SvgPicturePart* parts = nullptr;
    int count = 0;
    if (!SvgPictureParts(id, parts, count)) return m_font ? Compose(id, *m_font) : Composite{};
    Composite c;
    for (int i = 0; i < count; ++i) {
        const SvgPicturePart& t = parts[i];
        GlyphPart p;
        p.kind = static_cast<GlyphPart::Kind>(t.kind);
        p.codepoint = t.codepoint;
        p.x = t.x;
        p.y = t.y;
        p.scale = t.scale;
        p.upright = t.upright;
        p.box = {t.left, t.bottom, t.right, t.top};
        c.parts.push_back(p);
    }
    return c;
}

void SvgCanvas::glyph(const GlyphRequest& g, Colour c, bool) {
    if (!paints(c)) return;
    // The reference point where the printer bitmap puts it: the picture's cell is centred on the
    // rounded device point and registered a unit right and a sixth of a unit down.
    const double refX = std::lround(g.x * kPpu) + m_context.originX + GlyphRegistrationX(3);
    const double refY = std::lround(g.y * kPpu) + m_context.originY + GlyphRegistrationY(3);
    const double pxPerSp = 8.0 * kPpu * (g.small ? kCueScale : 1.0);
    double sx = 1.0, sy = 1.0;
    if (g.small && g.id == glyph::HORITWID) sx = 8.0 / 5.0; // the twiddle keeps its width
    if (g.scale != 1.0) {
        sy *= g.scale;
        sx *= (g.scale + 1.0) / 2.0;
    }
    const Affine toDevice{pxPerSp * sx, 0, 0, -pxPerSp * sy, refX, refY};
    auto it = m_composites.find(g.id);
    if (it == m_composites.end()) it = m_composites.emplace(g.id, composite(g.id)).first;
    const Composite& composite = it->second;
    for (const GlyphPart& p : composite.parts) {
        if (p.kind == GlyphPart::Kind::Glyph) {
            // Scaled from the outline's em (y down) to stave spaces (y up), turned, then placed.
            Affine t{p.scale / kOutlineSp, 0, 0, -p.scale / kOutlineSp, 0, 0};
            if (p.upright) t = Affine{0, 1, -1, 0, 0, 0}.after(t);
            t = Affine{1, 0, 0, 1, p.x, p.y}.after(t);
            const Affine m = toDevice.after(t);
            const double matrix[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
            useGlyph(p.codepoint, matrix, false);
        } else if (p.kind == GlyphPart::Kind::Rect) {
            const PointF a = toDevice.map(p.box.left, p.box.top), b = toDevice.map(p.box.right, p.box.bottom);
            m_body += "<rect";
            Attr(m_body, "x", std::min(a.x, b.x));
            Attr(m_body, "y", std::min(a.y, b.y));
            Attr(m_body, "width", std::abs(b.x - a.x));
            Attr(m_body, "height", std::abs(b.y - a.y));
            m_body += "/>\n";
        } else {
            // As the glyph pictures draw it: tips 0.1 sp thick, 0.22 sp in the middle, arched up.
            const SpBox& bx = p.box;
            const double tipTop = bx.bottom + 0.1, tipBottom = bx.bottom;
            const double mid = bx.left + (bx.right - bx.left) / 2;
            const PointF pts[] = {toDevice.map(bx.left, tipTop),
                                  toDevice.map(mid, 2 * bx.top - tipTop),
                                  toDevice.map(bx.right, tipTop),
                                  toDevice.map(bx.right, tipBottom),
                                  toDevice.map(mid, 2 * (bx.top - 0.22) - tipBottom),
                                  toDevice.map(bx.left, tipBottom)};
            const char* ops[] = {"M", "Q", " ", "L", "Q", " "};
            m_body += "<path d=\"";
            for (int i = 0; i < 6; ++i) {
                m_body += ops[i];
                Num(m_body, pts[i].x);
                m_body += ' ';
                Num(m_body, pts[i].y);
            }
            m_body += "Z\"/>\n";
        }
    }
}

void SvgCanvas::text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool) {
    if (!paints(c)) return;
    const bool white = c == Colour::Paper;
    const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
    const double ox = dx(topLeft.x), oy = dy(topLeft.y);
    // Squeezed about the top of the line box.
    const Affine squeezed{1, 0, 0, squeeze, 0, oy * (1 - squeeze)};
    const int px = TextPixels(style);
    if (style.family == "Bravura") {
        const double size = style.height * kPpu;
        const double ascent = SvgMusicAscent() * size;
        double pen = 0;
        for (size_t i = 0; i < utf8.size();) {
            const char32_t cp = NextChar(utf8, i);
            const SvgMusicGlyph* g = FindSvgMusicGlyph(cp);
            if (!g) {
                m_unsure = true;
                continue;
            }
            const double k = size / kSvgOutlineEm;
            const Affine m = squeezed.after(Affine{k, 0, 0, k, ox + pen, oy + ascent});
            const double matrix[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
            useGlyph(cp, matrix, white);
            pen += g->advance * size;
        }
        return;
    }
    const TextMetrics metrics = textMetrics(style);
    // The letters where the printer sets them: a reader sets the face unhinted, so where its
    // letters would drift a printer pixel from the printer's, a new run starts at the printer's x.
    std::vector<TextRun> runs;
    double width = 0;
    if (!setText(utf8, style, ox, width, &runs) || runs.empty()) {
        if (!m_texts) m_unsure = true; // nvl-draw's canvas measures what the tables do not hold
        runs = {{0, ox}};
    }
    m_body += "<text xml:space=\"preserve\"";
    Attr(m_body, "x", runs[0].x);
    Attr(m_body, "y", oy + metrics.ascent * kPpu);
    if (squeeze != 1.0) {
        m_body += " transform=\"matrix(1 0 0 ";
        char buf[32]; // the squeeze exactly: a hundredth off moves a line's text by pixels
        m_body.append(buf, std::to_chars(buf, buf + sizeof buf, squeeze).ptr);
        m_body += " 0 ";
        Num(m_body, squeezed.f);
        m_body += ")\"";
    }
    m_body += " font-family=\"";
    Escaped(m_body, MapTextFamily(style.family));
    m_body += "\" font-size=\"" + std::to_string(px) + '"';
    if (style.bold) m_body += " font-weight=\"bold\"";
    if (style.italic) m_body += " font-style=\"italic\"";
    if (style.underline || style.strikeOut) {
        m_body += " text-decoration=\"";
        m_body += style.underline && style.strikeOut ? "underline line-through"
                  : style.underline                  ? "underline"
                                                     : "line-through";
        m_body += '"';
    }
    m_body += Fill(white);
    m_body += '>';
    for (size_t r = 0; r < runs.size(); ++r) {
        const size_t end = r + 1 < runs.size() ? runs[r + 1].at : utf8.size();
        const std::string_view piece = utf8.substr(runs[r].at, end - runs[r].at);
        if (r == 0) {
            Escaped(m_body, piece);
            continue;
        }
        m_body += "<tspan";
        Attr(m_body, "x", runs[r].x);
        m_body += '>';
        Escaped(m_body, piece);
        m_body += "</tspan>";
    }
    m_body += "</text>\n";
}

double SvgCanvas::textWidth(std::string_view utf8, const TextStyle& style) const {
    if (style.family == "Bravura") {
        double w = 0;
        for (size_t i = 0; i < utf8.size();) {
            const SvgMusicGlyph* g = FindSvgMusicGlyph(NextChar(utf8, i));
            if (g)
                w += g->advance * style.height;
            else
                m_unsure = true;
        }
        return w;
    }
    double w = 0;
    if (setText(utf8, style, 0, w, nullptr)) return w / kPpu;
    if (m_texts) return m_texts->textWidth(utf8, style);
    m_unsure = true;
    return 0;
}

bool SvgCanvas::setText(std::string_view utf8, const TextStyle& style, double x0, double& width,
                        std::vector<TextRun>* runs) const {
    const SvgTextFace* face = FindSvgTextFace(style.family, style.bold, style.italic);
    const SvgTextSize* size = face ? face->size(TextPixels(style)) : nullptr;
    if (!size) return false;
    // As the printer sets it: hinted advances, whole pixels each, and the pairs kerned.
    double w = 0;
    // Where a reader setting the face unhinted would put the next character.
    double natural = 0;
    int previous = -1;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const int k = SvgTextCharIndex(NextChar(utf8, i));
        if (k < 0) {
            m_unsure = true;
            previous = -1;
            continue;
        }
        if (previous >= 0) {
            w += std::round(face->kernBetween(previous, k) * size->pixels);
            natural += face->kernBetween(previous, k) * size->pixels;
        }
        // A new run where the reader's letters would stand a printer pixel from the printer's.
        if (runs && (runs->empty() || std::abs(natural - w) >= 1.0)) {
            runs->push_back({at, x0 + w});
            natural = w;
        }
        w += face->advanceAt(k, *size);
        natural += face->advance[k] * size->pixels;
        previous = k;
    }
    width = w;
    return true;
}

TextMetrics SvgCanvas::textMetrics(const TextStyle& style) const {
    if (style.family == "Bravura") return {SvgMusicAscent() * style.height, SvgMusicDescent() * style.height};
    const SvgTextFace* face = FindSvgTextFace(style.family, style.bold, style.italic);
    const SvgTextSize* size = face ? face->size(TextPixels(style)) : nullptr;
    if (!size) {
        if (m_texts) return m_texts->textMetrics(style);
        m_unsure = true;
        return Canvas::textMetrics(style);
    }
    return {size->ascent / kPpu, size->descent / kPpu};
}

std::string SvgCanvas::definitions() const {
    std::string out;
    for (char32_t cp : m_used) {
        out += "<path id=\"";
        GlyphId(out, cp);
        out += "\" d=\"";
        out += FindSvgMusicGlyph(cp)->path;
        out += "\"/>\n";
    }
    return out;
}

std::string PrintedPageSvg(Score& score, int page, const std::optional<PictureBox>& box,
                           const SmuflFont* font, const PrintInfo& info, bool* unsure, const Canvas* texts) {
    const ImageSize area = PrintPageSize(score.page, score.StvSiz);
    const double d = HighResPerInch(score);
    // A box is given in the printer bitmap's pixels; the outlines are drawn in the canvas's,
    // d to the inch.
    const double k = d / kPrinterBitmapDpi;
    struct {
        double x, y, width, height;
    } b = {0, 0, double(area.width), double(area.height)};
    if (box) b = {box->x * k, box->y * k, box->width * k, box->height * k};

    DrawContext context;
    context.highRes = true;
    SvgCanvas canvas(font, context, texts);
    LayoutPage(score, page);
    canvas.setOrigin(0, PrintOriginY(score));
    DrawPage(canvas, score, page);
    DrawWhiteShapes(canvas, score, page);
    // The header and footer are placed from the top of the printable area.
    canvas.setOrigin(0, 0);
    DrawHeaderAndFooter(canvas, score, page, info);
    if (unsure) *unsure = canvas.unsure();

    std::string out;
    out.reserve(canvas.body().size() + (1 << 14));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "version=\"1.1\"";
    char size[96];
    std::snprintf(size, sizeof size, " width=\"%.4fin\" height=\"%.4fin\"", b.width / d, b.height / d);
    out += size;
    out += " viewBox=\"";
    Num(out, b.x);
    out += ' ';
    Num(out, b.y);
    out += ' ';
    Num(out, b.width);
    out += ' ';
    Num(out, b.height);
    out += "\">\n<defs>\n";
    out += canvas.definitions();
    // Nothing outside the printable area, as on the printer bitmap.
    out += "<clipPath id=\"area\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(area.width) +
           "\" height=\"" + std::to_string(area.height) + "\"/></clipPath>\n</defs>\n";
    out += "<rect fill=\"#fff\"";
    Attr(out, "x", b.x);
    Attr(out, "y", b.y);
    Attr(out, "width", b.width);
    Attr(out, "height", b.height);
    out += "/>\n<g clip-path=\"url(#area)\">\n";
    out += canvas.body();
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace nv::render

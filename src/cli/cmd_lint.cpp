// nvl lint FILE [--page N] [--json]: the engraving check. Draws every page as it is printed and
// lists, page by page, the objects whose ink meets ink it should keep clear of (text on notes, a
// dynamic on a beam, syllables run together...), then a count of each kind. Exits 0 when there
// are none and 1 when there are some.
#ifdef NOTAVEL_WITH_RENDER

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QImage>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/draw_input.h"
#include "model/score.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "render/ink_check.h"
#include "render/page.h"
#include "render/smufl.h"

namespace nv::cli {
namespace {

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. Every coordinate of a collision
// box is reported through it.
long Round(double v) {
    return std::lround(v);
}

// "head (stave 2, object 7 at 312,140)": the object's own position as stored.
std::string Party(const Score& score, const render::InkPiece& p) {
    // The role's name comes first, then the place depends on stave and index. Both below 1 is the
    // braces. Stave below 1 alone is an object in stave 0's list, a header or a footer. Index
    // below 1 alone is the stave itself.
    std::string s = render::InkRoleName(p.role);
    if (p.stave < 1 && p.index < 1) return s + " (the braces)";
    if (p.stave < 1) {
        const ScoreObject& o = score.staves[0].Objects[p.index];
        const char* where = o.Type == ObjectType::Footertext ? "footer" : "header";
        return s + " (the " + where + ", object " + std::to_string(p.index) + " at " + std::to_string(o.X) +
               "," + std::to_string(o.Y) + ")";
    }
    s += " (stave " + std::to_string(p.stave);
    if (p.index < 1) return s + ")";
    const ScoreObject& o = score.staves[p.stave].Objects[p.index];
    return s + ", object " + std::to_string(p.index) + " at " + std::to_string(o.X) + "," +
           std::to_string(o.Y) + ")";
}

// Unlike Party, stave 0 counts here, so header and footer objects get x and y. A piece with index
// below 1, or stave below 0, gets role, stave and object only. Object 7 of stave 2 at 312,140 ends
// "stave": 2, "object": 7, "x": 312, "y": 140}.
std::string JsonParty(const Score& score, const render::InkPiece& p) {
    std::string s = "{\"role\": " + jsonString(render::InkRoleName(p.role)) +
                    ", \"stave\": " + std::to_string(p.stave) + ", \"object\": " + std::to_string(p.index);
    if (p.stave >= 0 && p.index >= 1) {
        const ScoreObject& o = score.staves[p.stave].Objects[p.index];
        s += ", \"x\": " + std::to_string(o.X) + ", \"y\": " + std::to_string(o.Y);
    }
    return s + "}";
}

int Run(const Args& args) {
    if (args.positional.size() != 1) return UsageError("lint");
    // Zero stands for no --page, which the loop below reads as every page; a given page must be
    // from 1 to 10000.
    int only = 0;
    std::string why;
    if (!args.number("--page", 1, 10000, only, why)) return UsageError("lint", why);
    CliDialogs ui(args);
    const render::SmuflFont* font = DrawingFont();
    if (!font) return kRefused;
    auto score = LoadForDrawing(args.positional[0], ui);
    if (!score || !HasPage(*score, only)) return kRefused;
    const int pages = score->staves.NumberOfPages();
    // Type is measured as the printer sets it.
    raster::GlyphSet glyphs(*font);
    QImage scratch = raster::ImageCanvas::NewPrinterImage(1, 1);
    render::DrawContext context;
    context.highRes = true;
    raster::ImageCanvas measure(scratch, glyphs, context);
    std::vector<render::Collision> found;
    // With --page 3 the loop runs over page 3 alone; without it, on a five-page score, it runs
    // over pages 1 to 5.
    for (int page = only ? only : 1; page <= (only ? only : pages); ++page) {
        // Each page is laid out before its ink is gathered, so the check sees the positions as
        // they will be drawn.
        render::LayoutPage(*score, page);
        auto onPage = render::FindCollisions(page, render::PageInk(*score, page, measure));
        found.insert(found.end(), onPage.begin(), onPage.end());
    }
    // A std::map keeps the kinds sorted, so both outputs list the counts in the same order.
    std::map<std::string, int> counts;
    for (const render::Collision& c : found) ++counts[c.kind];

    if (args.has("--json")) {
        std::string out = "{\"file\": " + jsonString(args.positional[0]) +
                          ", \"pages\": " + std::to_string(pages) + ", \"collisions\": [";
        for (size_t i = 0; i < found.size(); ++i) {
            const render::Collision& c = found[i];
            out += i ? ",\n  " : "\n  ";
            out += "{\"page\": " + std::to_string(c.page) + ", \"kind\": " + jsonString(c.kind) +
                   ", \"description\": " + jsonString(c.description) +
                   ", \"x\": " + std::to_string(Round(c.left)) + ", \"y\": " + std::to_string(Round(c.top)) +
                   ", \"width\": " + std::to_string(Round(c.right) - Round(c.left)) +
                   ", \"height\": " + std::to_string(Round(c.bottom) - Round(c.top)) +
                   ", \"a\": " + JsonParty(*score, c.a) + ", \"b\": " + JsonParty(*score, c.b) + "}";
        }
        // An empty list closes on the same line as its "["; a filled one closes on a line of its
        // own.
        out += found.empty() ? "], \"counts\": {" : "\n], \"counts\": {";
        bool first = true;
        for (const auto& [kind, n] : counts) {
            out += (first ? "" : ", ") + jsonString(kind) + ": " + std::to_string(n);
            first = false;
        }
        out += "}, \"total\": " + std::to_string(found.size()) + "}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
        for (const render::Collision& c : found)
            std::printf("page %d at %ld,%ld: %s: %s / %s\n", c.page, Round(c.left), Round(c.top),
                        c.description.c_str(), Party(*score, c.a).c_str(), Party(*score, c.b).c_str());
        if (!found.empty()) std::printf("\n");
        for (const auto& [kind, n] : counts) std::printf("%-28s %d\n", kind.c_str(), n);
        std::printf("%-28s %zu\n", "total", found.size());
    }
    // The listing is written either way; the exit status then tells a script whether any collision
    // was found, with the count on stderr ("1 place", "2 places").
    if (found.empty()) return kOk;
    std::fprintf(stderr, "error: %zu place%s where ink collides\n", found.size(),
                 found.size() == 1 ? "" : "s");
    return kRefused;
}

const Register reg({"lint",
                    "FILE [--page N] [--json]",
                    "list the objects whose printed ink collides, page by page, with a count of each kind; "
                    "exit 0 when there are none, 1 when there are some",
                    {"--page"},
                    Run});

} // namespace
} // namespace nv::cli

#endif

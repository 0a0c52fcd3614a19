// nvl render FILE -o OUT.png|OUT.pdf|OUT.svg|OUT.pcx|OUT.bmp [--page N] [--hires] [--box X,Y,W,H]:
// a page as the screen shows it (one pixel per page unit, in colour) or as the printer draws it
// (three pixels per unit, ink only); a PDF holds every page (or page N) as printed, on the
// score's paper, as vectors; SVG, PCX and BMP are the printed page (or a box of it, in printer
// pixels) as a picture: outlines, or one bit per pixel.
#ifdef NOTAVEL_WITH_RENDER

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QSaveFile>
#include <QString>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/score.h"
#include "output/pdf_export.h"
#include "output/picture.h"
#include "render/glyph_metrics.h"
#include "render/glyph_set.h"
#include "render/headers_footers.h"
#include "render/offscreen.h"
#include "render/page_image.h"
#include "render/smufl.h"

namespace nv::cli {
namespace {

bool EndsWith(const std::string& name, const char* suffix) {
    const std::string want = suffix;
    if (name.size() < want.size()) return false;
    std::string ext = name.substr(name.size() - want.size());
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == want;
}

int Run(const Args& args) {
    const std::string out = args.value("-o");
    if (args.positional.size() != 1 || out.empty()) {
        std::fprintf(stderr, "usage: nvl render FILE -o OUT.png|OUT.pdf|OUT.svg|OUT.pcx|OUT.bmp [--page N] [--hires] "
                             "[--box X,Y,W,H]\n");
        return kUsage;
    }
    const bool pdf = EndsWith(out, ".pdf");
    const bool picture = EndsWith(out, ".svg") || EndsWith(out, ".pcx") || EndsWith(out, ".bmp");
    if (!pdf && !picture && !EndsWith(out, ".png")) {
        std::fprintf(stderr, "nvl render: the output is a PNG, SVG, PCX or BMP picture or a PDF file; name it "
                             "OUT.png, OUT.svg, OUT.pcx, OUT.bmp or OUT.pdf\n");
        return kUsage;
    }
    std::optional<output::PageBox> box;
    if (args.has("--box")) {
        output::PageBox b;
        if (std::sscanf(args.value("--box").c_str(), "%d,%d,%d,%d", &b.x, &b.y, &b.width, &b.height) != 4 ||
            !picture) {
            std::fprintf(stderr, "nvl render: --box X,Y,W,H (printer pixels) goes with an SVG, PCX or BMP picture\n");
            return kUsage;
        }
        box = b;
    }
    int page = 1;
    if (args.has("--page")) {
        const std::string v = args.value("--page");
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < 1 || n > 10000) {
            std::fprintf(stderr, "nvl render: --page needs a page number from 1\n");
            return kUsage;
        }
        page = static_cast<int>(n);
    }
    render::EnsureGuiApplication();
    std::string error;
    const render::SmuflFont* font = render::SmuflFont::Shared(&error);
    if (!font) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return kRefused;
    }
    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    LoadOptions options;
    options.metrics = &render::MusicMetrics();
    if (!LoadScore(args.positional[0], *score, ui, options)) return kRefused;
    const int pages = score->staves.NumberOfPages();
    if (page > pages) {
        std::fprintf(stderr, "error: the score has %d page%s; there is no page %d\n", pages,
                     pages == 1 ? "" : "s", page);
        return kRefused;
    }
    render::GlyphSet glyphs(*font);
    const render::PrintInfo print = render::PrintInfoNow(args.positional[0]);
    if (pdf) {
        const bool one = args.has("--page");
        return output::WritePdf(*score, out, one ? page : 1, one ? page : pages, glyphs, print, ui)
                   ? kOk
                   : kRefused;
    }
    if (picture) return output::WritePagePicture(*score, page, box, out, glyphs, print, ui) ? kOk : kRefused;
    QImage image =
        render::RenderPage(*score, page, args.has("--hires"), glyphs, render::Palette{}, ui, &print);
    if (image.isNull()) return kRefused;
    // Beside the target, renamed over it only when complete.
    QSaveFile file(QString::fromStdString(out));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "error: cannot write %s\n", out.c_str());
        return kRefused;
    }
    return kOk;
}

const Register reg({"render",
                    "FILE -o OUT.png|OUT.pdf|OUT.svg|OUT.pcx|OUT.bmp [--page N] [--hires] [--box X,Y,W,H]",
                    "a page as the screen shows it (or printed, --hires); a PDF of every page as printed; "
                    "the printed page as a picture",
                    {"-o", "--page", "--box"},
                    Run});

} // namespace
} // namespace nv::cli

#endif

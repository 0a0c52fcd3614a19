// nvl render FILE -o OUT.png|OUT.pdf|OUT.svg|OUT.pcx|OUT.bmp [--page N] [--hires] [--box X,Y,W,H]:
// a page as the screen shows it (one pixel per page unit, in colour) or as the printer draws it
// (at 600 dpi whatever the stave size, ink only); a PDF holds every page (or page N) as printed, on the
// score's paper, as vectors; SVG, PCX and BMP are the printed page (or a box of it, in printer
// pixels) as a picture: outlines, or one bit per pixel.
#ifdef NOTAVEL_WITH_RENDER

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QString>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/draw_input.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "output/pdf_export.h"
#include "output/picture.h"
#include "output/printed_page.h"
#include "raster/glyph_set.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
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
    if (args.positional.size() != 1 || out.empty()) return UsageError("render");
    // The kind of output: --format, else the name's extension.
    std::string format = args.value("--format");
    if (format.empty())
        for (const char* ext : {"pdf", "png", "svg", "pcx", "bmp"})
            if (EndsWith(out, (std::string(".") + ext).c_str())) format = ext;
    if (format != "pdf" && format != "png" && format != "svg" && format != "pcx" && format != "bmp")
        return UsageError("render",
                          "the output is a PNG, SVG, PCX or BMP picture or a PDF file; name it OUT.png, "
                          "OUT.svg, OUT.pcx, OUT.bmp or OUT.pdf, or give --format png|svg|pcx|bmp|pdf");
    const bool pdf = format == "pdf";
    const bool picture = format == "svg" || format == "pcx" || format == "bmp";
    // A picture's kind is its --format (standard output has no name to tell it).
    const output::PictureKind kind = format == "svg"   ? output::PictureKind::Svg
                                     : format == "pcx" ? output::PictureKind::Pcx
                                                       : output::PictureKind::Bmp;
    if (picture && out != "-" && output::PictureKindOf(out) != kind)
        return UsageError("render", "a picture file is named by its kind: OUT.svg, OUT.pcx or OUT.bmp");
    std::optional<output::PageBox> box;
    if (args.has("--box")) {
        output::PageBox b;
        if (!picture || !BoxFields(args.value("--box"), b.x, b.y, b.width, b.height))
            return UsageError("render", "--box X,Y,W,H (printer pixels, each from 0 to " +
                                            std::to_string(kMaxBoxPixels) +
                                            ") goes with an SVG, PCX or BMP picture");
        box = b;
    }
    int page = 1;
    std::string why;
    if (!args.number("--page", 1, 10000, page, why)) return UsageError("render", why);
    CliDialogs ui(args);
    WriteOptions write;
    write.inputs = {args.positional[0]};
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, OutputErrorMessage(out, e));
        return kRefused;
    }
    const render::SmuflFont* font = DrawingFont();
    if (!font) return kRefused;
    auto score = LoadForDrawing(args.positional[0], ui);
    if (!score || !HasPage(*score, page)) return kRefused;
    const int pages = score->staves.NumberOfPages();
    raster::GlyphSet glyphs(*font);
    const render::PrintInfo print = raster::PrintInfoNow(args.positional[0]);
    if (pdf) {
        const bool one = args.has("--page");
        return output::WritePdf(*score, out, one ? page : 1, one ? page : pages, glyphs, print, ui, write)
                   ? kOk
                   : kRefused;
    }
    if (picture)
        return output::WritePagePicture(*score, page, box, out, glyphs, print, ui, write, kind) ? kOk
                                                                                                : kRefused;
    // The printed page at the printer bitmap's fixed resolution, or the screen page.
    QImage image = args.has("--hires")
                       ? output::PrinterBitmap(*score, page, print, ui)
                       : raster::RenderPage(*score, page, false, glyphs, render::Palette{}, ui, &print);
    if (image.isNull()) return kRefused;
    // The picture is made in memory and written by the safe writer.
    const QByteArray png = output::EncodePng(image);
    WriteError e =
        !png.isEmpty()
            ? WriteOutputFile(out, std::string_view(png.constData(), static_cast<size_t>(png.size())), write)
            : WriteError{OutputFault::Write, EIO};
    if (e) {
        ui.show(MsgKind::Error, OutputErrorMessage(out, e));
        return kRefused;
    }
    return kOk;
}

const Register
    reg({"render",
         "FILE -o OUT.png|OUT.pdf|OUT.svg|OUT.pcx|OUT.bmp|- [--format png|pdf|svg|pcx|bmp] [--page N] "
         "[--hires] [--box X,Y,W,H]",
         "a page as the screen shows it (or printed, --hires); a PDF of every page as printed; "
         "the printed page as a picture",
         {"-o", "--page", "--format", "--box"},
         Run});

} // namespace
} // namespace nv::cli

#endif

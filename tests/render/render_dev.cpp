// A developer's tool for looking at what the drawing code makes:
//   render_dev samples DIR      the sample score: page PNGs at both resolutions, and DIR/sample.nvl
//   render_dev crop IN OUT X Y W H [ZOOM]   a piece of a PNG, magnified
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QImage>

#include "files/save.h"
#include "model/user_dialogs.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/offscreen.h"
#include "render/fixtures.h"
#include "render/geometry.h"
#include "render/page.h"
#include "render/smufl.h"

using namespace nv;
using namespace nv::render;
using namespace nv::raster;

// Lays out the sample score and draws page 1 twice: on a screen image with the screen palette, and
// on a printer image sized by PrintPageSize with a plain DrawContext. Both are saved as PNGs in
// dir, then the score itself as sample.nvl. Returns 1 only when the shared SMuFL font cannot be
// had; a failed score save is reported but still returns 0.
static int Samples(const std::string& dir) {
    EnsureGuiApplication();
    std::string error;
    const SmuflFont* font = SmuflFont::Shared(&error);
    if (!font) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    GlyphSet glyphs(*font);
    auto score = test::SampleScore();
    // The page must be laid out before its sizes are taken and it is drawn.
    LayoutPage(*score, 0);
    ImageSize size = ScreenPageSize(score->page, score->StvSiz);
    QImage screen = ImageCanvas::NewScreenImage(size.width, size.height);
    ImageCanvas sc(screen, glyphs, Palette{});
    DrawPage(sc, *score, 1);
    screen.save(QString::fromStdString(dir + "/sample-screen.png"));
    ImageSize hsize = PrintPageSize(score->page, score->StvSiz);
    QImage print = ImageCanvas::NewPrinterImage(hsize.width, hsize.height);
    ImageCanvas pc(print, glyphs, DrawContext{});
    DrawPage(pc, *score, 1);
    print.save(QString::fromStdString(dir + "/sample-print.png"));
    RecordingDialogs ui;
    if (!SaveScore(dir + "/sample.nvl", *score, ui)) std::fprintf(stderr, "could not save sample.nvl\n");
    return 0;
}

static int Crop(int argc, char** argv) {
    // A file Qt cannot read gives a null image and exit code 1.
    QImage in(argv[2]);
    if (in.isNull()) return 1;
    // atoi reads anything that is not a number as 0.
    int x = std::atoi(argv[4]), y = std::atoi(argv[5]), w = std::atoi(argv[6]), h = std::atoi(argv[7]);
    int zoom = argc > 8 ? std::atoi(argv[8]) : 1;
    QImage piece = in.copy(x, y, w, h).convertToFormat(QImage::Format_RGB32);
    // Scaling without smoothing, so each source pixel becomes a sharp ZOOM by ZOOM block.
    piece = piece.scaled(w * zoom, h * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return piece.save(argv[3]) ? 0 : 1;
}

int main(int argc, char** argv) {
    // samples takes exactly its folder; crop needs at least its six arguments, with ZOOM optional.
    // Anything else prints the usage line and exits with 2.
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "samples" && argc == 3) return Samples(argv[2]);
    if (cmd == "crop" && argc >= 8) return Crop(argc, argv);
    std::fprintf(stderr, "usage: render_dev samples DIR | crop IN OUT X Y W H [ZOOM]\n");
    return 2;
}

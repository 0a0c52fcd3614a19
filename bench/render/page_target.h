// What every drawing benchmark draws into: the music glyphs, rasterised once for the whole run,
// and a page image of the score's page setup with its canvas, at screen or printer resolution.
#pragma once

#include <memory>

#include <QImage>

#include "model/score.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/offscreen.h"
#include "render/geometry.h"
#include "render/smufl.h"

namespace nv::render::bench {

using namespace nv::raster;

inline GlyphSet& MusicGlyphs() {
    EnsureGuiApplication();
    static GlyphSet glyphs(*SmuflFont::Shared());
    return glyphs;
}

// The canvas keeps a reference to the image, so a target stays where it was made.
struct PageTarget {
    PageTarget(const Score& score, bool highRes, GlyphSet& glyphs) {
        ImageSize size =
            highRes ? PrintPageSize(score.page, score.StvSiz) : ScreenPageSize(score.page, score.StvSiz);
        image = highRes ? ImageCanvas::NewPrinterImage(size.width, size.height)
                        : ImageCanvas::NewScreenImage(size.width, size.height);
        canvas = highRes ? std::make_unique<ImageCanvas>(image, glyphs, DrawContext{})
                         : std::make_unique<ImageCanvas>(image, glyphs, Palette{});
    }
    PageTarget(const PageTarget&) = delete;
    PageTarget& operator=(const PageTarget&) = delete;

    QImage image;
    std::unique_ptr<ImageCanvas> canvas;
};

inline int ObjectCount(const Score& score) {
    int objects = 0;
    for (int s = 0; s <= score.Nstaves(); ++s) objects += score.staves[s].Nobjec; // header stave too
    return objects;
}

} // namespace nv::render::bench

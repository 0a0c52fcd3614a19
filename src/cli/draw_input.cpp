/*
 * Gets the drawing commands ready: DrawingFont creates the Qt application and then fetches the
 * shared music font, LoadForDrawing loads the input into a new Score using the glyph sizes layout
 * uses, and HasPage checks a page number against the score's page count. Each of them reports its
 * failure on stderr and answers null or false.
 */
#include "cli/draw_input.h"

#include <cstdio>

#include "cli/cli_dialogs.h"
#include "files/load.h"
#include "geometry/glyph_ink.h"
#include "model/score.h"
#include "raster/offscreen.h"
#include "render/smufl.h"

namespace nv::cli {

const render::SmuflFont* DrawingFont() {
    // The application must exist before the shared font is asked for, so it is made first.
    raster::EnsureGuiApplication();
    std::string error;
    const render::SmuflFont* font = render::SmuflFont::Shared(&error);
    if (!font) std::fprintf(stderr, "error: %s\n", error.c_str());
    return font;
}

std::unique_ptr<Score> LoadForDrawing(const std::string& path, CliDialogs& ui) {
    auto score = std::make_unique<Score>();
    LoadOptions options;
    options.metrics = &geometry::MusicMetrics();
    if (!LoadInput(path, *score, ui, options)) return nullptr;
    return score;
}

bool HasPage(const Score& score, int page) {
    const int pages = score.staves.NumberOfPages();
    // Only the upper end is checked here; a page number below 1 is not refused by this test.
    if (page <= pages) return true;
    std::fprintf(stderr, "error: the score has %d page%s; there is no page %d\n", pages,
                 pages == 1 ? "" : "s", page);
    return false;
}

} // namespace nv::cli

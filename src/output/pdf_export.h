// Printing to a PDF file: every page drawn with the printer's geometry (three pixels per unit,
// ink only) as vectors, glyphs and text as embedded fonts, placed on paper of the score's page
// setup, margins and gutter included.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/safe_file.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
struct PrintInfo;
} // namespace nv::render
namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::output {

// Writes pages first..last (1-based; clamped to the score's pages) to `path` through the safe
// writer (io/safe_file.h): "-" is standard output, and the target is refused before any page
// is drawn when it cannot be written. Answers false, having told `ui` why, when nothing could be
// written.
bool WritePdf(Score& score, const std::string& path, int first, int last, raster::GlyphSet& glyphs,
              const render::PrintInfo& info, UserDialogs& ui, const WriteOptions& options = {});

// The pages listed, in that order (a page may come more than once, for copies). `progress`, when
// given, is told before each page (index, count) and answers false to stop: the target is then
// left as it was.
bool WritePdfPages(Score& score, const std::string& path, const std::vector<int>& pages,
                   const render::PrintInfo& info, UserDialogs& ui,
                   const std::function<bool(int, int)>& progress = {}, const WriteOptions& options = {});

} // namespace nv::output

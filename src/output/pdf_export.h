// Printing to a PDF file: every page drawn as the printer draws it (three pixels per unit,
// ink only) and placed on paper of the score's page setup, margins and gutter included.
#pragma once

#include <string>

#include "output/safe_file.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
class GlyphSet;
struct PrintInfo;
} // namespace nv::render

namespace nv::output {

// Writes pages first..last (1-based; clamped to the score's pages) to `path` through the safe
// writer (output/safe_file.h): "-" is standard output, and the target is refused before any page
// is drawn when it cannot be written. Answers false, having told `ui` why, when nothing could be
// written.
bool WritePdf(Score& score, const std::string& path, int first, int last, render::GlyphSet& glyphs,
              const render::PrintInfo& info, UserDialogs& ui, const WriteOptions& options = {});

} // namespace nv::output

// What the drawing commands of nvl-draw (render, lint, print, glyphs) do first: make the music
// font ready, load the input with the layout's glyph sizes, and check the page asked for.
#pragma once

#include <memory>
#include <string>

namespace nv {
struct Score;
namespace render {
class SmuflFont;
}
} // namespace nv

namespace nv::cli {

class CliDialogs;

// The music font, with the application Qt draws in made first; null after saying why not.
const render::SmuflFont* DrawingFont();

// The input score, loaded with the glyph sizes layout uses; null when it did not load (the
// loader has said why).
std::unique_ptr<Score> LoadForDrawing(const std::string& path, CliDialogs& ui);

// Whether the score has page `page`; says which pages it has when not.
bool HasPage(const Score& score, int page);

} // namespace nv::cli

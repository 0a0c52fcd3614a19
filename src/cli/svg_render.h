// nvl draws `nvl render FILE -o OUT.svg` itself, without Qt (render/svg_canvas.h); everything
// else that draws, and any SVG it cannot draw as the printer would, runs in nvl-draw.
#pragma once

namespace nv::cli {

// Whether the command line asks for an SVG picture that nvl may draw itself.
bool RendersSvgHere(int argc, char** argv);

// Keeps the command line, for handing it to nvl-draw.
void KeepCommandLine(char** argv);

} // namespace nv::cli

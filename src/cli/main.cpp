#include "cli/command.h"
#ifdef NOTAVEL_SVG_IN_NVL
#include "cli/svg_render.h"
#endif

int main(int argc, char** argv) {
#ifdef NOTAVEL_DRAW_HELPER
    // The commands that draw run in nvl-draw, which brings Qt; the others start without it. An SVG
    // picture nvl draws itself.
#ifdef NOTAVEL_SVG_IN_NVL
    nv::cli::KeepCommandLine(argv);
    const bool here = nv::cli::RendersSvgHere(argc, argv);
#else
    const bool here = false;
#endif
    if (argc < 2 || (nv::cli::CommandDraws(argv[1]) && !here)) return nv::cli::ExecSibling("nvl-draw", argv);
#endif
    return nv::cli::Main(argc, argv);
}

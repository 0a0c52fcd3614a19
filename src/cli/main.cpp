#include "cli/command.h"

int main(int argc, char** argv) {
#ifdef NOTAVEL_DRAW_HELPER
    // The commands that draw run in nvl-draw, which brings Qt; the others start without it.
    if (argc < 2 || nv::cli::CommandDraws(argv[1])) return nv::cli::ExecSibling("nvl-draw", argv);
#endif
    return nv::cli::Main(argc, argv);
}

// nvl neaten FILE -o OUT [--system N | --all | --all-but-last] [--justify]: respaces systems from
// their musical timing, as the score window's neaten does, and saves the result.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"
#include "geometry/glyph_ink.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "model/score.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT [--system N | --all | --all-but-last] [--justify] [--factor F] "
                         "[--spacing tight|standard|broad] "
                         "[--proximity N] [--in-place]";

// Parses the whole string in base 10. strtol must stop at the terminator, so "12x" fails, an empty
// string fails, and a value outside lo to hi fails. strtol skips leading spaces, so " 5" passes.
bool parseInt(const std::string& s, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

int runNeaten(const Args& args) {
    auto usage = [] {
        std::fprintf(stderr, "usage: nvl neaten %s\n", kUsageLine);
        return kUsage;
    };
    if (args.positional.size() != 1 || args.value("-o").empty()) return usage();
    // Each has() adds 0 or 1; two or more extent options together get the usage line.
    const int extents = args.has("--system") + args.has("--all") + args.has("--all-but-last");
    if (extents > 1) return usage();
    NeatenSettings settings;
    if (args.has("--factor")) {
        char* end = nullptr;
        const std::string v = args.value("--factor");
        settings.factor = std::strtod(v.c_str(), &end);
        // Written as !(in range) so that a NaN from strtod, which fails both comparisons, is
        // refused too.
        if (v.empty() || *end || !(settings.factor >= 0 && settings.factor <= 1)) {
            std::fprintf(stderr, "nvl neaten: --factor needs a number from 0 (durational) to 1 (equal)\n");
            return kUsage;
        }
    }
    if (args.has("--spacing")) {
        const std::string v = args.value("--spacing");
        // tight, standard and broad map to 0, 1 and 2; any other word gives -1 and the usage line.
        settings.leftSpacing = v == "tight" ? 0 : v == "standard" ? 1 : v == "broad" ? 2 : -1;
        if (settings.leftSpacing < 0) return usage();
    }
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    // The proximity default comes from the loaded score's header, so it can only be read after
    // loading; --proximity overrides it with a value from 0 to 40.
    settings.proximity = score->header.Granularity;
    if (args.has("--proximity") && !parseInt(args.value("--proximity"), 0, 40, settings.proximity))
        return usage();

    // With no extent option, extent stays NeatenWholeScore and stave stays 1.
    int extent = NeatenWholeScore, stave = 1;
    if (args.has("--all-but-last")) extent = NeatenAllButLast;
    if (args.has("--system")) {
        const int systems = score->staves.NumberOfSystems();
        int n = 0;
        // Any positive number parses. One beyond the score's systems, e.g. --system 9 on a
        // six-system score, is refused with an error rather than the usage line.
        if (!parseInt(args.value("--system"), 1, 1 << 30, n)) return usage();
        if (n > systems) {
            std::fprintf(stderr, "error: the score has %d systems; there is no system %d\n", systems, n);
            return kRefused;
        }
        extent = NeatenThisSystem;
        // The chosen system reaches neatennotes as its first stave.
        stave = score->staves.FirstStaveOfSystem(n);
    }
    const GlyphMetrics& metrics = geometry::MusicMetrics();
    LayoutHooks hooks;
    // --justify goes through as a plain boolean; settings, hooks and metrics were all filled
    // above.
    if (!neatennotes(*score, extent, args.has("--justify"), stave, 1, settings, ui, hooks, metrics))
        return kRefused;
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"neaten",
                    kUsageLine,
                    "respace systems from their musical timing and save (default: every system)",
                    {"-o", "--system", "--factor", "--spacing", "--proximity"},
                    runNeaten});

} // namespace
} // namespace nv::cli

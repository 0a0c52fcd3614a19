// nvl paginate FILE -o OUT [--insert-stave A] [--height H]: puts whole systems on pages from the
// top (after adding an empty stave after stave A, 0 for above the first, when asked) and saves.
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
#include "layout/pagination.h"
#include "model/extent.h"
#include "model/score.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT [--insert-stave A] [--height H] [--in-place]";

bool parseInt(const std::string& s, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

int runPaginate(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) {
        std::fprintf(stderr, "usage: nvl paginate %s\n", kUsageLine);
        return kUsage;
    }
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    int H = MusicHeightUnits(*score);
    if (args.has("--height") && !parseInt(args.value("--height"), 1, 1 << 24, H)) {
        std::fprintf(stderr, "nvl paginate: --height needs a positive number of page units\n");
        return kUsage;
    }
    LayoutHooks hooks;
    if (args.has("--insert-stave")) {
        int a = 0;
        if (!parseInt(args.value("--insert-stave"), 0, score->Nstaves(), a)) {
            std::fprintf(stderr, "nvl paginate: --insert-stave needs a stave number from 0 to %d\n",
                         score->Nstaves());
            return kUsage;
        }
        // The new stave and those it moves are measured as the batch tool's loading measures the
        // others: with the provisional glyph sizes, so that the pages come out as they always did.
        const ProvisionalMetrics provisional;
        if (!InsertStave(*score, a, H, ui, hooks, provisional)) return kRefused;
    } else {
        RepaginateMakingRoom(*score, H, ui, geometry::MusicMetrics());
    }
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"paginate",
                    kUsageLine,
                    "put whole systems on pages from the top (optionally after adding a stave) and save",
                    {"-o", "--insert-stave", "--height"},
                    runPaginate});

} // namespace
} // namespace nv::cli

// nvl justify FILE -o OUT [--system N]: justify one system, or every system, from where its
// music starts to its right end, and save the result.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/spacing.h"
#include "model/extent.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT [--system N] [--from X] [--in-place]";

int runJustify(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("justify");
    int system = 0, from = 0;
    std::string why;
    if (!args.number("--system", 1, kMaxStaves, system, why) ||
        !args.number("--from", -32768, 32767, from, why))
        return UsageError("justify", why);
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    const StaveTable& staves = score->staves;
    const int systems = staves.NumberOfSystems();
    int first = 1, last = systems;
    if (args.has("--system")) {
        first = last = system;
        if (system > systems) {
            std::fprintf(stderr, "error: the score has %d systems; there is no system %d\n", systems, system);
            return kRefused;
        }
    }
    LayoutHooks hooks;
    // Where the music starts is measured as the batch tool's loading measures: with the provisional
    // glyph sizes, so that a justified file comes out as it always did.
    const ProvisionalMetrics provisional;
    bool any = false;
    for (int n = first; n <= last; ++n) {
        int stave = staves.FirstStaveOfSystem(n);
        StaveTable::Range sys = staves.SystemOf(stave);
        int x = args.has("--from") ? from : SystemMusicStartX(staves, sys.first, sys.last, provisional);
        // One system asked for by name tells why it was not justified; a whole score passes over
        // systems with nothing to justify.
        any |= Justify(*score, stave, x, first == last, ui, hooks);
    }
    if (!any) return kRefused;
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"justify",
                    kUsageLine,
                    "justify a system (or every system) to its right end and save",
                    {"-o", "--system", "--from"},
                    runJustify});

} // namespace
} // namespace nv::cli

// nvl merge A B -o OUT [--after-system N]: insert every stave of score B into score A after a
// system (by default after the last), and save the result.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "editcore/merge.h"
#include "files/load.h"
#include "files/save.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "A B -o OUT [--after-system N] [--in-place] [--yes|--no]";

int runMerge(const Args& args) {
    if (args.positional.size() != 2 || args.value("-o").empty()) return UsageError("merge");
    int system = 0;
    std::string why;
    if (!args.number("--after-system", 0, kMaxStaves, system, why)) return UsageError("merge", why);
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0], args.positional[1]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    const StaveTable& staves = score->staves;
    int after = score->Nstaves();
    if (args.has("--after-system")) {
        int systems = staves.NumberOfSystems();
        if (system > systems) {
            std::fprintf(stderr, "error: the score has %d systems; there is no system %d\n", systems, system);
            return kRefused;
        }
        after = system == 0 ? 0 : staves.SystemOf(staves.FirstStaveOfSystem(system)).last;
    }
    const int errorsBefore = ErrorsShown();
    MergeResult r = MergeScore(*score, after, args.positional[1], ui);
    if (!r.merged) return kRefused;
    // A merge that went through told, in its errors, the damage repaired in the second score.
    if (ErrorsShown() > errorsBefore) NoteRepairedInput();
    ForgetErrorsSince(errorsBefore);
    std::fprintf(stderr, "information: staves %d-%d merged; the score has %d pages\n", r.first, r.last,
                 score->staves.NumberOfPages());
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"merge",
                    kUsageLine,
                    "insert every stave of score B into score A after a system, and save",
                    {"-o", "--after-system"},
                    runMerge});

} // namespace
} // namespace nv::cli

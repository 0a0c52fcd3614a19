// nvl resave IN OUT: load a score and save it again, whole, as a range of staves or as a template.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "IN OUT [--staves A-B | --template [--description TEXT]] [--in-place] [--yes|--no]";

int runResave(const Args& args) {
    // Without first, last or asTemplate set, these options describe the whole score.
    SaveOptions save;
    // Exactly two positional arguments, IN and OUT, are accepted; the output is the second
    // positional, not -o.
    if (args.positional.size() != 2) return UsageError("resave");
    if (args.has("--staves") && args.has("--template"))
        return UsageError("resave", "--staves and --template cannot be given together");
    // NumberRange accepts "A" or "A-B" with A no greater than B; "3" means staves 3 to 3, while
    // "5-2" or "0-4" fail here.
    if (args.has("--staves") && !NumberRange(args.value("--staves"), 1, kMaxStaves, save.first, save.last))
        return UsageError("resave", "--staves wants A-B or A, stave numbers from 1 to " +
                                        std::to_string(kMaxStaves) + ", not \"" + args.value("--staves") +
                                        "\"");
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    // The target being checked is OUT, so writing over IN is judged by ScoreTargetAllowed before
    // anything is loaded.
    if (!ScoreTargetAllowed(args, args.positional[1], inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    if (args.has("--template")) {
        save.asTemplate = true;
        // --description is only applied together with --template; on its own it is accepted and
        // ignored.
        if (args.has("--description")) score->header.Description = args.value("--description");
    }
    // The stave range or template choice reaches the writer through save.
    return SaveCommandScore(args, args.positional[1], inputs, *score, ui, save) ? kOk : kRefused;
}

const Register reg({"resave",
                    kUsageLine,
                    "load a score and save it again (whole, a stave range or a template)",
                    {"--staves", "--description"},
                    runResave});

} // namespace
} // namespace nv::cli

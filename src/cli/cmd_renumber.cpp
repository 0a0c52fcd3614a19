// nvl renumber FILE -o OUT [--first N] [--frequency N]: number the bars of a score again and
// save it.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"
#include "layout/bars.h"

namespace nv::cli {
namespace {

// Besides being printed by UsageError, this line supplies the flags ParseArgs accepts: every "--"
// word in it (such as --in-place, --yes, --no) becomes a flag unless it takes a value.
const char* kUsageLine = "FILE -o OUT [--first N] [--frequency N] [--in-place] [--yes|--no]";

int runRenumber(const Args& args) {
    // Exactly one input file and a non-empty -o are required.
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("renumber");
    // The zeros are never used as numbers: Args::number leaves its output untouched when the
    // option is absent, and the has() checks below pick another value in that case.
    int first = 0, frequency = 0;
    std::string why;
    if (!args.number("--first", 1, barline::kMaxNumber, first, why) ||
        !args.number("--frequency", 0, 255, frequency, why))
        return UsageError("renumber", why);
    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    // A score with no staves is saved as loaded, because staves[1] is read below.
    if (score->Nstaves() < 1)
        return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
    RenumberRequest r;
    r.firstStave = 1;
    r.lastStave = score->Nstaves();
    // Without --first, numbering starts from the first stave's StartBar, raised to at least 1; for
    // example, a StartBar of 0 gives 1.
    r.firstNumber = args.has("--first") ? first : std::max<int>(1, score->staves[1].StartBar);
    r.frequency = args.has("--frequency") ? frequency : score->header.BarNumberFrequency;
    // The header's frequency changes only when --frequency is given; otherwise the file's own
    // value is used and stays as it was.
    if (args.has("--frequency")) score->header.BarNumberFrequency = static_cast<uint8_t>(frequency);
    // Forced numbers are kept unless --yes asks to number every barline in sequence.
    r.quiet = false;
    RenumberBars(*score, r, ui);
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"renumber",
                    kUsageLine,
                    "number the bars of a score again (forced numbers kept unless --yes) and save",
                    {"-o", "--first", "--frequency"},
                    runRenumber});

} // namespace
} // namespace nv::cli

// nvl transpose FILE -o OUT --by N [--extent stave|score|position] [--clef ...]: transposes a
// stave, the whole score, or one stave position in every system, as the editor's transpose
// dialog does, and saves the result. The confirmation takes its default answer (OK) unless --no
// is given.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"
#include "model/extent.h"
#include "model/score.h"
#include "transpose/transpose.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT --by N [--extent stave|score|position] [--stave N] "
                         "[--clef treble|bass|alto|tenor] [--stems] [--no-respace] [--in-place]";

// Digits are converted with strtol in base 10, and the whole text must be consumed, so "3x" fails.
// Empty text is rejected first because strtol reads "" as 0 and leaves end at the terminator,
// which would otherwise pass. Leading spaces are skipped by strtol, so " 5" is accepted.
bool parseInt(const std::string& text, long low, long high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Prints to stderr this command's own usage line, with the reason when one is given, and returns
// kUsage.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "nvl transpose: %s\n", why);
    std::fprintf(stderr, "usage: nvl transpose %s\n", kUsageLine);
    return kUsage;
}

int runTranspose(const Args& args) {
    // Any option whose name is not in this list ends the command with a usage error before the
    // file is loaded.
    static const char* kKnown[] = {"-o",      "--by",         "--extent", "--stave", "--clef",
                                   "--stems", "--no-respace", "--yes",    "--no",    "--in-place"};
    for (const auto& o : args.options) {
        bool known = false;
        for (const char* k : kKnown) known = known || o.first == k;
        if (!known) return usage(("unknown option " + o.first).c_str());
    }
    if (args.positional.size() != 1 || args.value("-o").empty()) return usage(nullptr);
    TransposeSetup setup;
    // Without --by, distance keeps the TransposeSetup default. A given value must lie between -24
    // and 24 semitones, so "25" or "2.5" fail.
    if (args.has("--by") && !parseInt(args.value("--by"), -24, 24, setup.distance))
        return usage("--by needs a whole number of semitones from -24 to 24");
    // The extent is stave unless --extent is given.
    const std::string extent = args.value("--extent", "stave");
    if (extent == "stave")
        setup.extent = TransposeExtent::Stave;
    else if (extent == "score")
        setup.extent = TransposeExtent::Score;
    else if (extent == "position")
        setup.extent = TransposeExtent::Position;
    else
        return usage("--extent is stave, score or position");
    // Only the range 1 to kMaxStaves is checked here; whether the stave exists is checked after
    // loading.
    if (args.has("--stave") && !parseInt(args.value("--stave"), 1, kMaxStaves, setup.currentStave))
        return usage("--stave needs a stave number from 1");
    if (args.has("--clef")) {
        const std::string c = args.value("--clef");
        if (c == "treble")
            setup.clef = Treble;
        else if (c == "bass")
            setup.clef = Bass;
        else if (c == "alto")
            setup.clef = Alto;
        else if (c == "tenor")
            setup.clef = Tenor;
        else
            return usage("--clef is treble, bass, alto or tenor");
    }
    setup.adjustStems = args.has("--stems");
    // Respacing is on unless --no-respace is given.
    setup.respace = !args.has("--no-respace");

    CliDialogs ui(args);
    const std::vector<std::string> inputs = {args.positional[0]};
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    // For example, --stave 6 on a four-stave score is refused here without saving.
    if (setup.currentStave > score->Nstaves()) {
        std::fprintf(stderr, "error: the score has %d staves; there is no stave %d\n", score->Nstaves(),
                     setup.currentStave);
        return kRefused;
    }
    // A refusal from CheckTransposeCombination stops the command before anything is changed.
    if (!CheckTransposeCombination(*score, setup, ui)) return kRefused;
    TransposeHooks hooks;
    // The staves it changes are measured as the batch tool's loading measures the others: with the
    // provisional glyph sizes, so that a transposed file keeps the extents it always had.
    const ProvisionalMetrics provisional;
    // Any result other than Changed returns kRefused, and nothing is saved.
    if (DoTranspose(*score, setup, ui, hooks, provisional) != TransposeResult::Changed) return kRefused;
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"transpose",
                    kUsageLine,
                    "transpose a stave, the score or one stave of every system by semitones; change clefs",
                    {"-o", "--by", "--extent", "--stave", "--clef"},
                    runTranspose});

} // namespace
} // namespace nv::cli

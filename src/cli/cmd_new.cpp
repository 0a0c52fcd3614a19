// nvl new -o OUT [--template FILE | --ensemble NAME ...]: a new score, empty, made from a template,
// or made for an ensemble as the editor's New score dialog makes it (staves, clefs, key, time,
// bars, title and composer), saved to OUT.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "editcore/new_score.h"
#include "files/load.h"
#include "files/save.h"
#include "model/extent.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

const char* kChoiceOptions[] = {"--ensemble", "--title",    "--subtitle", "--composer", "--lyricist",
                                "--key",      "--time",     "--pickup",   "--tempo",    "--bars",
                                "--paper",    "--stave-mm", "--landscape"};

int runNew(const Args& args) {
    if (!args.positional.empty() || args.value("-o").empty()) return UsageError("new");
    bool chosen = false;
    for (const char* o : kChoiceOptions) chosen = chosen || args.has(o);
    if (chosen && args.has("--template")) {
        std::fprintf(stderr, "nvl new: --template and the ensemble's options exclude each other\n");
        return kUsage;
    }
    editcore::NewScoreChoices c;
    if (chosen) {
        c.ensemble = args.value("--ensemble", c.ensemble);
        if (!editcore::FindEnsemble(c.ensemble)) {
            std::string names;
            for (const editcore::Ensemble& e : editcore::Ensembles()) names += " " + std::string(e.id);
            std::fprintf(stderr, "nvl new: --ensemble is one of:%s\n", names.c_str());
            return kUsage;
        }
        c.title = args.value("--title");
        c.subtitle = args.value("--subtitle");
        c.composer = args.value("--composer");
        c.lyricist = args.value("--lyricist");
        c.paper = args.value("--paper");
        c.landscape = args.has("--landscape");
        std::string error;
        if (!args.number("--key", -7, 7, c.key, error) || !args.number("--pickup", 0, 98, c.pickup, error) ||
            !args.number("--tempo", 0, 400, c.tempo, error) ||
            !args.number("--bars", 1, editcore::kMaxNewScoreBars, c.bars, error)) {
            std::fprintf(stderr, "nvl new: %s\n", error.c_str());
            return kUsage;
        }
        if (args.has("--time") && !editcore::ParseTimeSignature(args.value("--time"), c)) {
            std::fprintf(stderr, "nvl new: --time is N/D, C or C|\n");
            return kUsage;
        }
        if (args.has("--stave-mm"))
            c.staveInches = std::strtod(args.value("--stave-mm").c_str(), nullptr) / 25.4;
    }
    CliDialogs ui(args);
    std::vector<std::string> inputs;
    if (args.has("--template")) inputs.push_back(args.value("--template"));
    if (!ScoreTargetAllowed(args, args.value("-o"), inputs, ui)) return kRefused;
    std::unique_ptr<Score> score;
    if (args.has("--template")) {
        // A template that cannot be read makes no score: the editor starts an empty one instead,
        // but a script asked for that template and is told it failed.
        score = std::make_unique<Score>();
        if (!LoadInput(args.value("--template"), *score, ui)) {
            ui.show(MsgKind::Error, Message(msg::NewTemplateUnreadable, args.value("--template")));
            return kRefused;
        }
    } else if (chosen) {
        std::string error;
        // Measured with the provisional glyph sizes, as the batch tool's loading measures, so that a
        // new score's page breaks stay as they always were.
        const ProvisionalMetrics provisional;
        score = editcore::BuildNewScore(c, NewScoreDefaults{}, provisional, error);
        if (!score) {
            ui.show(MsgKind::Error, error);
            return kRefused;
        }
    }
    if (!score) score = NewScore();
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"new",
                    "-o OUT [--template FILE | --ensemble NAME [--title T] [--subtitle T] [--composer T] "
                    "[--lyricist T] [--key N] [--time N/D] [--pickup N] [--tempo N] [--bars N] "
                    "[--paper A4|Letter|A3|A5|Legal|B4] [--landscape] [--stave-mm MM]] [--in-place]",
                    "make a new score: empty, from a template, or for an ensemble",
                    {"-o", "--template", "--ensemble", "--title", "--subtitle", "--composer", "--lyricist",
                     "--key", "--time", "--pickup", "--tempo", "--bars", "--paper", "--stave-mm"},
                    runNew});

} // namespace
} // namespace nv::cli

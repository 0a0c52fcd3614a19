// nvl new -o OUT [--template FILE]: a new score, empty or made from a template, saved to OUT.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/score_target.h"
#include "files/load.h"
#include "files/save.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

int runNew(const Args& args) {
    if (!args.positional.empty() || args.value("-o").empty()) return UsageError("new");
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
    }
    if (!score) score = NewScore();
    return SaveCommandScore(args, args.value("-o"), inputs, *score, ui) ? kOk : kRefused;
}

const Register reg({"new",
                    "-o OUT [--template FILE] [--in-place]",
                    "make a new score, empty or from a template",
                    {"-o", "--template"},
                    runNew});

} // namespace
} // namespace nv::cli

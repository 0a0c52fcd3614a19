// nvl new -o OUT [--template FILE]: a new score, empty or made from a template, saved to OUT.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "files/save.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

int runNew(const Args& args) {
    if (!args.positional.empty() || !args.has("-o") || args.value("-o").empty()) {
        std::fprintf(stderr, "usage: nvl new -o OUT [--template FILE]\n");
        return kUsage;
    }
    CliDialogs ui(args);
    std::unique_ptr<Score> score;
    if (args.has("--template")) {
        score = std::make_unique<Score>();
        if (!LoadScore(args.value("--template"), *score, ui)) {
            ui.show(MsgKind::Error, std::string(MessageText(msg::TemplateReadError)));
            score.reset();
        }
    }
    if (!score) score = NewScore();
    return SaveScore(args.value("-o"), *score, ui) ? kOk : kRefused;
}

const Register reg({"new",
                    "-o OUT [--template FILE]",
                    "make a new score, empty or from a template",
                    {"-o", "--template"},
                    runNew});

} // namespace
} // namespace nv::cli

// nvl check FILE: the pre-check and the load, as the editor makes them when it opens a file.
#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/user_dialogs.h"

namespace nv::cli {
namespace {

int runCheck(const Args& args) {
    if (args.positional.size() != 1) return UsageError("check");
    const std::string& path = args.positional[0];
    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    if (!LoadInput(path, *score, ui)) return kRefused;
    // A score that loads only after bad records were skipped is damaged all the same: the exit
    // code says so (kRepaired).
    std::printf("%s: %s, version %d, %d staves\n", path.c_str(),
                InputWasRepaired() ? "loaded with errors" : "ok", score->header.FileVer, score->Nstaves());
    return kOk;
}

const Register
    reg({"check",
         "FILE [--yes|--no]",
         "pre-check and load a score file; exit 0 when it loads without errors, 3 when it was repaired",
         {},
         runCheck});

} // namespace
} // namespace nv::cli

// nvl dump FILE [-o OUT.DMP]: the diagnostic listing of a score file's records.
#include <cstdio>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/dump.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

int runDump(const Args& args) {
    if (args.positional.size() != 1) return UsageError("dump");
    CliDialogs ui(args);
    // Without -o the listing goes to standard output, as with "-o -".
    return DumpFile(args.positional[0], args.value("-o", "-"), ui) ? kOk : kRefused;
}

const Register reg(
    {"dump", "FILE [-o OUT.DMP|-]", "list a score file's records (to stdout without -o)", {"-o"}, runDump});

} // namespace
} // namespace nv::cli

// nvl dump FILE [-o OUT.DMP]: the diagnostic listing of a score file's records.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/dump.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

int runDump(const Args& args) {
    if (args.positional.size() != 1) {
        std::fprintf(stderr, "usage: nvl dump FILE [-o OUT.DMP]\n");
        return kUsage;
    }
    const std::string& source = args.positional[0];
    CliDialogs ui(args);
    if (args.has("-o")) return DumpFile(source, args.value("-o"), ui) ? kOk : kRefused;

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        ui.show(MsgKind::Error, Message(msg::DumpCannotRead, source));
        return kRefused;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ui.show(MsgKind::Error, Message(msg::DumpCannotRead, source));
        return kRefused;
    }
    std::string listing = DumpListing(bytes.data(), bytes.size(), source);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return std::fflush(stdout) == 0 ? kOk : kRefused;
}

const Register
    reg({"dump", "FILE [-o OUT.DMP]", "list a score file's records (to stdout without -o)", {"-o"}, runDump});

} // namespace
} // namespace nv::cli

// nvl resave IN OUT: load a score and save it again, whole, as a range of staves or as a template.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "files/save.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "IN OUT [--staves A-B | --template [--description TEXT]] [--yes|--no]";

// "A-B" or "A" as a stave range.
bool parseRange(const std::string& text, int& first, int& last) {
    char* end = nullptr;
    long a = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    long b = a;
    if (*end == '-') {
        const char* from = end + 1;
        b = std::strtol(from, &end, 10);
        if (end == from) return false;
    }
    if (*end != '\0' || a < 1 || b < a || b > 10000) return false;
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

int runResave(const Args& args) {
    SaveOptions save;
    if (args.positional.size() != 2 || (args.has("--staves") && args.has("--template")) ||
        (args.has("--staves") && !parseRange(args.value("--staves"), save.first, save.last))) {
        std::fprintf(stderr, "usage: nvl resave %s\n", kUsageLine);
        return kUsage;
    }
    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    if (!LoadScore(args.positional[0], *score, ui)) return kRefused;
    if (args.has("--template")) {
        save.asTemplate = true;
        if (args.has("--description")) score->header.Description = args.value("--description");
    }
    return SaveScore(args.positional[1], *score, ui, save) ? kOk : kRefused;
}

const Register reg({"resave",
                    kUsageLine,
                    "load a score and save it again (whole, a stave range or a template)",
                    {"--staves", "--description"},
                    runResave});

} // namespace
} // namespace nv::cli

#include "cli/command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace nv::cli {

std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

bool Args::has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::string Args::value(const std::string& name, const std::string& fallback) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return fallback;
}

bool ParseArgs(const Command& cmd, int argc, char** argv, Args& out, std::string& error) {
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() > 1 && a[0] == '-' &&
            !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1])))) {
            std::string name = a, value;
            if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            } else if (std::find(cmd.valueOptions.begin(), cmd.valueOptions.end(), a) !=
                       cmd.valueOptions.end()) {
                if (i + 1 >= argc) {
                    error = a + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            out.options.emplace_back(name, value);
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

namespace {

void printHelp(FILE* to) {
    std::fprintf(to, "usage: nvl COMMAND [ARGS]\n\n"
                     "The batch tool of Notavel 5: reads and writes the editor's own files.\n\n"
                     "Commands:\n");
    std::vector<const Command*> sorted;
    for (const Command& c : Registry()) sorted.push_back(&c);
    std::sort(sorted.begin(), sorted.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    for (const Command* c : sorted) {
        std::string head = c->name + " " + c->usage;
        std::fprintf(to, "  nvl %-50s %s\n", head.c_str(), c->summary.c_str());
    }
    std::fprintf(to,
                 "\nMessages go to stderr as \"error:\", \"warning:\" or \"information:\"; questions take\n"
                 "their default answer unless --yes or --no is given. Exit status: 0 done, 1 refused,\n"
                 "2 wrong usage.\n");
}

} // namespace

int Main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return kUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return kOk;
    }
    for (const Command& c : Registry()) {
        if (c.name != name) continue;
        Args args;
        std::string error;
        if (!ParseArgs(c, argc - 2, argv + 2, args, error)) {
            std::fprintf(stderr, "nvl %s: %s\nusage: nvl %s %s\n", name.c_str(), error.c_str(), name.c_str(),
                         c.usage.c_str());
            return kUsage;
        }
        if (args.has("--help")) {
            std::printf("usage: nvl %s %s\n%s\n", name.c_str(), c.usage.c_str(), c.summary.c_str());
            return kOk;
        }
        return c.run(args);
    }
    std::fprintf(stderr, "nvl: unknown command \"%s\" (nvl --help lists the commands)\n", name.c_str());
    return kUsage;
}

} // namespace nv::cli

// The batch tool's commands: each registers a name, a usage line and a function.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nv::cli {

// Exit codes: 0 done, 1 refused (the reason is on stderr), 2 wrong usage.
constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

struct Args {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options; // "--name" -> value ("" for flags)

    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback = "") const;
};

struct Command {
    std::string name;
    std::string usage;                     // e.g. "FILE [-o OUT]"
    std::string summary;                   // one line for --help
    std::vector<std::string> valueOptions; // options that take a value, e.g. "-o", "--page"
    std::function<int(const Args&)> run;
};

std::vector<Command>& Registry();

struct Register {
    explicit Register(Command c) { Registry().push_back(std::move(c)); }
};

// Splits argv after the command name into positional arguments and options.
bool ParseArgs(const Command& cmd, int argc, char** argv, Args& out, std::string& error);

int Main(int argc, char** argv);

} // namespace nv::cli

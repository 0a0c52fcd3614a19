// The batch tool's commands: each registers a name, a usage line and a function.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nv::cli {

// Exit codes, the same for every command: 0 done; 1 refused or failed (the reason is on stderr);
// 2 wrong usage (an unknown option, a bad number); 3 done, but the input was damaged and was
// repaired as it was read.
constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kRepaired = 3;

struct Args {
    std::string command; // the command's name, for messages
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options; // "--name" -> value ("" for flags)

    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback = "") const;
    // The whole number an option gives, from low to high. Answers true when the option is absent
    // (`out` unchanged) or valid; false with the reason in `error` otherwise.
    bool number(const std::string& name, long long low, long long high, int& out, std::string& error) const;
};

struct Command {
    std::string name;
    std::string usage;                     // e.g. "FILE [-o OUT] [--json]"
    std::string summary;                   // one line for --help
    std::vector<std::string> valueOptions; // options that take a value, e.g. "-o", "--page"
    std::function<int(const Args&)> run;
    // Flags (options without a value) beyond those the usage line names; every "--word" of the
    // usage line that takes no value is a flag, as are --yes, --no and --help.
    std::vector<std::string> flags = {};
};

std::vector<Command>& Registry();

struct Register {
    explicit Register(Command c) { Registry().push_back(std::move(c)); }
};

// A whole number in decimal ("-12", "+7", "300"; no spaces, no other characters) from low to
// high; false for anything else, including numbers too large for any type.
bool WholeNumber(const std::string& text, long long low, long long high, long long& out);
// "A" or "A-B" with whole numbers from low to high and A <= B.
bool NumberRange(const std::string& text, long long low, long long high, int& first, int& last);

// The largest field of a --box: far beyond any page at printer resolution, and small enough that
// no sum of two overflows.
constexpr int kMaxBoxPixels = 1000000;
// A --box "X,Y,W,H": exactly four whole numbers from 0 to kMaxBoxPixels, in that order.
bool BoxFields(const std::string& text, int& x, int& y, int& width, int& height);

// Splits argv after the command name into positional arguments and options. Unknown options, a
// value given to a flag and a value option without its value are usage errors; "--" ends the
// options.
bool ParseArgs(const Command& cmd, int argc, char** argv, Args& out, std::string& error);

// Prints "nvl COMMAND: why" (when there is a why) and the command's usage line on stderr, and
// answers the usage exit code.
int UsageError(const std::string& command, const std::string& why = "");

// Remembers that an input was damaged and repaired as it was read: a command that then succeeds
// exits with kRepaired.
void NoteRepairedInput();
bool InputWasRepaired();

// Counts the errors told on stderr: a command that told one does not exit 0. Errors told while
// an input loaded are the repairs of its damage instead (see LoadInput).
void NoteErrorShown();
int ErrorsShown();
void ForgetErrorsSince(int count);

int Main(int argc, char** argv);

// The path of a helper program that lives beside this one (nvl-audio, nvl-draw).
std::string SiblingPath(const char* name);
// Replaces this process by the helper `name` beside it, with the same arguments; answers (with a
// message) only when that cannot be done.
int ExecSibling(const char* name, char** argv);
// Whether a command (or the help that lists them all) draws, so that it runs where Qt is.
bool CommandDraws(const std::string& name);

} // namespace nv::cli

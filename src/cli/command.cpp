/*
 * Holds the command-line tool's shared machinery. Each command adds itself to one registry, and
 * Main picks it by the word after the program name. ParseArgs splits the remaining words into
 * options and positional arguments, using the command's list of value options and the flags taken
 * from its usage line. runCommand then turns the command's return code into the exit status using
 * two file-wide records: errors shown and input repaired. WholeNumber, NumberRange and BoxFields
 * check numeric text for the commands, and finish makes sure standard output was really written
 * before the code is returned.
 */
#include "cli/command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/safe_file.h"
#include "model/strings.h"

namespace nv::cli {

namespace {
// Set by NoteRepairedInput and never cleared in this file; runCommand turns a kOk result into
// kRepaired while it is set.
bool g_repaired = false;
// Counts the errors reported so far; runCommand treats any count above zero as a failure.
int g_errors = 0;
} // namespace

// A function-local static is built on its first call, so the registry exists whenever a static
// initialiser in another file adds a command to it.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

void NoteRepairedInput() {
    g_repaired = true;
}

bool InputWasRepaired() {
    return g_repaired;
}

void NoteErrorShown() {
    ++g_errors;
}

int ErrorsShown() {
    return g_errors;
}

// Only ever lowers the count, back to an earlier reading. With a saved count of 2 and 5 errors
// now, the count becomes 2; with 1 error now, it stays 1.
void ForgetErrorsSince(int count) {
    g_errors = std::min(g_errors, count);
}

// Accepts an optional sign and 1 to 18 digits, with nothing else. "", "+", "1.5" and "12a" fail,
// and "-0" gives 0. Because 18 digits stay below 10^18, the value fits in a long long, but any
// 19-digit text is refused even when it is in range.
bool WholeNumber(const std::string& text, long long low, long long high, long long& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 18) return false; // 18 digits cannot overflow
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v < low || v > high) return false;
    out = v;
    return true;
}

bool NumberRange(const std::string& text, long long low, long long high, int& first, int& last) {
    // The dash between the numbers is the first one after the first character (which may be a
    // sign).
    size_t dash = text.find('-', 1);
    long long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!WholeNumber(text, low, high, a)) return false;
        b = a;
    } else if (!WholeNumber(text.substr(0, dash), low, high, a) ||
               !WholeNumber(text.substr(dash + 1), low, high, b) || b < a) {
        return false;
    }
    // The casts assume callers pass low and high bounds that fit in int.
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

// Reads "x,y,width,height", with each field between 0 and kMaxBoxPixels. The last field runs to
// the end of the text, so "1,2,3,4,5" fails on "4,5", and fewer than three commas fails.
bool BoxFields(const std::string& text, int& x, int& y, int& width, int& height) {
    int* fields[] = {&x, &y, &width, &height};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos) return false;
        long long v = 0;
        if (!WholeNumber(text.substr(at, comma - at), 0, kMaxBoxPixels, v)) return false;
        *fields[i] = static_cast<int>(v);
        at = comma + 1;
    }
    return true;
}

// Options are kept in command-line order, duplicates included.
bool Args::has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

// The first occurrence wins, so "-o a -o b" gives "a". A flag is stored with an empty value, so
// value() returns "" for it, not fallback.
std::string Args::value(const std::string& name, const std::string& fallback) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return fallback;
}

// Returns true without touching out when the option is absent. On a failure, error holds a message
// naming the option, the range and the text given.
bool Args::number(const std::string& name, long long low, long long high, int& out,
                  std::string& error) const {
    if (!has(name)) return true;
    long long v = 0;
    const std::string text = value(name);
    if (!WholeNumber(text, low, high, v)) {
        error = name + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                ", not \"" + text + "\"";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The flags a command accepts: those its usage line names, its own list and the common ones.
std::vector<std::string> flagsOf(const Command& cmd) {
    // The command's own list comes first, then the three common flags.
    std::vector<std::string> flags = cmd.flags;
    for (const char* common : {"--yes", "--no", "--help"}) flags.emplace_back(common);
    const std::string& u = cmd.usage;
    // Each "--" word of the usage line is read up to the first character that is neither
    // alphanumeric nor '-'; "[--staves A-B | --template]" yields --staves and --template. Setting
    // at to end - 2 makes the next search start at end.
    for (size_t at = u.find("--"); at != std::string::npos; at = u.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < u.size() && (std::isalnum(static_cast<unsigned char>(u[end])) || u[end] == '-')) ++end;
        std::string name = u.substr(at, end - at);
        // Words that take a value are left out, and a bare "--" (size 2) is never added.
        if (name.size() > 2 && !contains(cmd.valueOptions, name)) flags.push_back(name);
        at = end - 2;
    }
    return flags;
}

bool looksLikeNumber(const std::string& a) {
    // Lets "-5" pass as a positional argument, while "-o" and "--by" are still read as options.
    return a.size() > 1 && a[0] == '-' && std::isdigit(static_cast<unsigned char>(a[1]));
}

} // namespace

bool ParseArgs(const Command& cmd, int argc, char** argv, Args& out, std::string& error) {
    out.command = cmd.name;
    const std::vector<std::string> flags = flagsOf(cmd);
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // After "--", every word is positional, even one that starts with "-".
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // A single "-" is shorter than 2 characters, so it stays positional.
        if (optionsEnded || a.size() < 2 || a[0] != '-' || looksLikeNumber(a)) {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        // Only a word starting with "--" is split at '='; "-o=x" is kept whole and fails as an
        // unknown option.
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        if (contains(cmd.valueOptions, name)) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                // The next word is taken as the value even if it starts with '-', so "--by -3"
                // gives -3.
                value = argv[++i];
            }
            // An empty output name would be no file at all ("-" is standard output).
            if (name == "-o" && value.empty()) {
                error = "-o needs a file name (or - for standard output)";
                return false;
            }
        } else if (contains(flags, name)) {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
        } else {
            error = "unknown option " + name;
            return false;
        }
        // An option that takes a value and was given one is stored with it; a flag is stored with
        // an empty value.
        out.options.emplace_back(name, value);
    }
    // The check happens after every word is read, so the two flags clash in either order.
    if (out.has("--yes") && out.has("--no")) {
        error = "--yes and --no cannot both be given";
        return false;
    }
    return true;
}

// Prints the usage line of the command with this name from the registry; an unknown name prints
// only the reason.
int UsageError(const std::string& command, const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "nvl %s: %s\n", command.c_str(), why.c_str());
    for (const Command& c : Registry())
        if (c.name == command) std::fprintf(stderr, "usage: nvl %s %s\n", c.name.c_str(), c.usage.c_str());
    return kUsage;
}

namespace {

void printHelp(FILE* to) {
    std::fprintf(to, "usage: nvl COMMAND [ARGS]\n\n"
                     "The batch tool of Notavel 5: reads and writes the editor's own files.\n\n"
                     "Commands:\n");
    // Commands are listed by name, not in the order they registered.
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
                 "their default answer unless --yes or --no is given. \"-o -\" writes to standard output;\n"
                 "\"--\" ends the options. Exit status: 0 done, 1 refused or failed, 2 wrong usage,\n"
                 "3 done, but the input was damaged and repaired; a command that prints an error never\n"
                 "exits 0. A command that saves a score writes over its own input only with --in-place,\n"
                 "which keeps the old file as its backup when the settings say so.\n");
}

// Whatever a command printed must have arrived.
int finish(int code) {
    // A failed flush of standard output replaces any code with kRefused, so output cut short never
    // exits 0. With SIGPIPE ignored in Main, a closed pipe shows up here as a write error.
    if (WriteError e = FlushStandardOutput()) {
        std::fprintf(stderr, "error: %s\n", OutputErrorMessage("-", e).c_str());
        return kRefused;
    }
    return code;
}

} // namespace

std::string SiblingPath(const char* name) {
    char self[4096];
    // readlink does not add a terminator, so the string is built from its length n, with one byte
    // kept spare. On failure, the bare name is returned, which execv resolves against the current
    // directory.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

int ExecSibling(const char* name, char** argv) {
    const std::string helper = SiblingPath(name);
    // Both streams are flushed because execv replaces the process, and any unwritten buffer would
    // be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The vector starts with one element, which is then replaced by the helper's path; the
    // remaining arguments are copied, and a null pointer ends the list as execv requires.
    std::vector<char*> args(argv, argv + 1);
    args[0] = const_cast<char*>(helper.c_str());
    for (char** a = argv + 1; *a; ++a) args.push_back(*a);
    args.push_back(nullptr);
    ::execv(helper.c_str(), args.data());
    std::fprintf(stderr, "error: %s could not be run: %s\n", helper.c_str(), std::strerror(errno));
    return kRefused;
}

bool CommandDraws(const std::string& name) {
    // Layout measures glyphs with the font's ink compiled into the core, so neaten and the ABC
    // import run here; the MusicXML commands run in the helper, so that nvl starts without the XML
    // and zip libraries.
    static const char* const kDrawing[] = {"render",          "print", "glyphs", "lint", "musicxml-import",
                                           "musicxml-export", "help",  "--help", "-h"};
    // Names must match exactly; any other command returns false.
    for (const char* d : kDrawing)
        if (name == d) return true;
    return false;
}

namespace {

int runCommand(const Command& c, const Args& args) {
    int code = c.run(args);
    // Whatever told an error did not succeed; a repaired input is said by its own code.
    if (code == kOk && ErrorsShown() > 0) code = kRefused;
    if (code == kOk && InputWasRepaired()) code = kRepaired;
    return code;
}

} // namespace

int Main(int argc, char** argv) {
    // A file size limit and a closed pipe then show as write errors with their reasons, not as a
    // killed process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Run with no command, the tool prints its help to stderr and returns kUsage.
    if (argc < 2) {
        printHelp(stderr);
        return kUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return finish(kOk);
    }
    for (const Command& c : Registry()) {
        if (c.name != name) continue;
        Args args;
        std::string error;
        // argv + 2 skips the program and the command name.
        if (!ParseArgs(c, argc - 2, argv + 2, args, error)) return UsageError(name, error);
        // --help is honoured only after the other arguments parse, so a bad option still gives a
        // usage error.
        if (args.has("--help")) {
            std::printf("usage: nvl %s %s\n%s\n", name.c_str(), c.usage.c_str(), c.summary.c_str());
            return finish(kOk);
        }
        // Memory running out (a hostile input that slipped past every limit) ends the command
        // with its reason, never with an abort.
        try {
            // Only bad_alloc and length_error are caught; each ends the command with kRefused.
            return finish(runCommand(c, args));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "error: nvl %s ran out of memory; nothing was written\n", name.c_str());
        } catch (const std::length_error&) {
            std::fprintf(stderr, "error: nvl %s ran out of memory; nothing was written\n", name.c_str());
        }
        return kRefused;
    }
    // Reached when no registered command has this name.
    std::fprintf(stderr, "nvl: unknown command \"%s\" (nvl --help lists the commands)\n", name.c_str());
    return kUsage;
}

} // namespace nv::cli

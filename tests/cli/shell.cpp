/*
 * Runs shell command lines for the tests. Shell writes the line to a script in a fresh temporary
 * folder, runs it with bash under a SIGKILL timeout, collects the exit code, stdout and stderr,
 * and then removes the folder. Quote turns any string into one single-quoted shell word; Nvl uses
 * it for the built tool's path.
 */
#include "shell.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "run_nvl.h"

namespace nv::test {

std::string Quote(const std::string& s) {
    std::string out = "'";
    // Each ' becomes '\'' (close the quote, add an escaped quote, reopen), so it's becomes
    // 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Nvl() {
    return Quote(std::string(NOTAVEL_BUILD_DIR) + "/src/cli/nvl");
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ShellResult Shell(const std::string& line, int seconds) {
    static int serial = 0;
    const std::string dir = TempDir("shell" + std::to_string(serial++));
    const std::string script = dir + "/script", out = dir + "/out", err = dir + "/err";
    Spit(script, line + "\n");
    const std::string cmd = "timeout -s KILL " + std::to_string(seconds) + " bash " + Quote(script) + " >" +
                            Quote(out) + " 2>" + Quote(err) + " </dev/null";
    int status = std::system(cmd.c_str());
    ShellResult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(out), Slurp(err)};
    // timeout -s KILL ends the script with signal 9, and 128 + 9 = 137 is reported as timeout's
    // usual 124.
    if (r.code == 137) r.code = 124; // killed by timeout
    std::filesystem::remove_all(dir);
    return r;
}

} // namespace nv::test

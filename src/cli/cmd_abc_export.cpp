// nvl abc-export FILE -o OUT.abc: the score as an ABC tune, with the export form's choices as
// options.
#include <cstdio>
#include <memory>
#include <string>

#include "abc/abc_export.h"
#include "abc/abc_keys.h"
#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "io/safe_file.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

// The usage text shown by the command's help and by usage errors; an output of "-" sends the tune
// to standard output.
const char* kUsageLine =
    "FILE -o OUT.abc|- [--tune N] [--title TEXT] [--composer TEXT] [--key NAME] [--tempo N] [--no-tempo]";

int usage(const std::string& why) {
    return UsageError("abc-export", why);
}

int runAbcExport(const Args& args) {
    // Both the single input file and -o are required; an empty reason prints only the usage line.
    if (args.positional.size() != 1 || args.value("-o").empty()) return usage("");
    const std::string& in = args.positional[0];
    const std::string out = args.value("-o");
    abc::AbcExportOptions options;
    // -1 marks an option not given: the later tests apply a value only when it is 0 or more, and
    // both accepted ranges start at 0 or above.
    int tune = -1, tempo = -1;
    std::string why;
    if (!args.number("--tune", 0, 999999, tune, why) || !args.number("--tempo", 1, 1000, tempo, why))
        return usage(why);

    CliDialogs ui(args);
    WriteOptions write;
    write.inputs = {in};
    // The output target is checked before the score is loaded, and write.inputs carries the input
    // path into both this check and the final write.
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, out, e.reason()));
        return kRefused;
    }
    auto score = std::make_unique<Score>();
    if (!LoadInput(in, *score, ui)) return kRefused;

    // The score's own defaults replace the whole options struct, so every command-line override
    // must come after this line.
    options = abc::DefaultAbcOptions(*score);
    if (tune >= 0) options.tuneNumber = tune;
    if (tempo >= 0) options.tempo = tempo;
    if (args.has("--no-tempo")) options.withTempo = false;
    if (args.has("--title")) options.title = args.value("--title");
    if (args.has("--composer")) options.composer = args.value("--composer");
    if (args.has("--key")) {
        // One of the key's modal alternatives, as the form offers them.
        std::string names;
        bool found = false;
        // The choices come from the score's default key sharps, and every label is collected for
        // the error message; if two labels matched, the last would win.
        for (const abc::KeyAlternative& a : abc::KeyAlternatives(options.keySharps)) {
            names += (names.empty() ? "" : " ") + a.label;
            if (a.label == args.value("--key")) {
                options.keyField = a.field;
                options.keySharps = a.sharps;
                found = true;
            }
        }
        if (!found) return usage("--key wants one of: " + names);
    }

    std::string text = abc::ExportAbc(*score, options);
    if (WriteError e = WriteOutputFile(out, text, write)) {
        ui.show(MsgKind::Error,
                out == "-" ? OutputErrorMessage(out, e) : Message(msg::AbcWriteFailed, out, e.reason()));
        return kRefused;
    }
    // Writing to standard output gives no saved-as status message.
    if (out != "-") ui.status(Message(msg::AbcSavedAs, out));
    return kOk;
}

const Register reg({"abc-export",
                    kUsageLine,
                    "the score as an ABC tune (UTF-8): header, one line per stave, the creator comment",
                    {"-o", "--tune", "--title", "--composer", "--key", "--tempo"},
                    runAbcExport});

} // namespace
} // namespace nv::cli

// nvl abc-export FILE -o OUT.abc: the score as an ABC tune, with the export form's choices as
// options.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "abc/abc_export.h"
#include "abc/abc_file.h"
#include "abc/abc_keys.h"
#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/strings.h"

namespace nv::cli {
namespace {

const char* kUsageLine =
    "FILE -o OUT.abc|- [--tune N] [--title TEXT] [--composer TEXT] [--key NAME] [--tempo N] [--no-tempo]";

bool wholeNumber(const std::string& text, long low, long high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "nvl abc-export: %s\n", why.c_str());
    std::fprintf(stderr, "usage: nvl abc-export %s\n", kUsageLine);
    return kUsage;
}

int runAbcExport(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return usage("");
    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    if (!LoadScore(args.positional[0], *score, ui)) return kRefused;

    abc::AbcExportOptions options = abc::DefaultAbcOptions(*score);
    if (args.has("--tune") && !wholeNumber(args.value("--tune"), 0, 999999, options.tuneNumber))
        return usage("--tune wants a tune number from 0 to 999999");
    if (args.has("--tempo") && !wholeNumber(args.value("--tempo"), 1, 1000, options.tempo))
        return usage("--tempo wants a whole number from 1 to 1000");
    if (args.has("--no-tempo")) options.withTempo = false;
    if (args.has("--title")) options.title = args.value("--title");
    if (args.has("--composer")) options.composer = args.value("--composer");
    if (args.has("--key")) {
        // One of the key's modal alternatives, as the form offers them.
        std::string names;
        bool found = false;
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
    const std::string out = args.value("-o");
    if (out == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kOk;
    }
    std::string error;
    if (!abc::WriteAbcFile(out, text, error)) {
        ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, out, error));
        return kRefused;
    }
    ui.status(Message(msg::AbcSavedAs, out));
    return kOk;
}

const Register reg({"abc-export",
                    kUsageLine,
                    "the score as an ABC tune (UTF-8): header, one line per stave, the creator comment",
                    {"-o", "--tune", "--title", "--composer", "--key", "--tempo"},
                    runAbcExport});

} // namespace
} // namespace nv::cli

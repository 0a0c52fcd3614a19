// nvl abc-import FILE.abc [-o OUT.nvl] [--tune N | --x X]: one tune of an ABC tunebook as a new
// score, with the warnings the editor shows; nvl abc-list FILE.abc: the tunes of a book.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "abc/abc_import.h"
#include "abc/abc_import_file.h"
#include "abc/abc_reflow.h"
#include "abc/abc_tunes.h"
#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "geometry/glyph_ink.h"
#include "model/score.h"
#include "model/strings.h"
#include "settings/settings.h"

namespace nv::cli {
namespace {

const char* kImportUsage =
    "FILE.abc [-o OUT.nvl] [--tune N | --x X] [--low-density] [--roll] [--chord-char +] "
    "[--stave-size INCHES] [--reflow] [--keep-lines] [--no-neaten]";

bool wholeNumber(const std::string& text, long low, long high, long& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

int usage(const char* command, const char* line, const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "nvl %s: %s\n", command, why.c_str());
    std::fprintf(stderr, "usage: nvl %s %s\n", command, line);
    return kUsage;
}

bool readBook(const std::string& path, std::vector<std::string>& lines, UserDialogs& ui) {
    std::string error;
    if (abc::ReadAbcFile(path, lines, error)) return true;
    ui.show(MsgKind::Error, std::string(MessageText(msg::AbcReadError)) + ": " + path + " (" + error + ")");
    return false;
}

int runAbcList(const Args& args) {
    if (args.positional.size() != 1) return usage("abc-list", "FILE.abc", "");
    CliDialogs ui(args);
    std::vector<std::string> lines;
    const std::string& path = args.positional[0];
    if (!readBook(path, lines, ui)) return kRefused;
    for (const abc::TuneEntry& t : abc::ListTunes(lines, std::filesystem::path(path).filename().string()))
        std::printf("%s\n", t.label().c_str());
    return kOk;
}

int runAbcImport(const Args& args) {
    if (args.positional.size() != 1) return usage("abc-import", kImportUsage, "");
    if (args.has("--tune") && args.has("--x"))
        return usage("abc-import", kImportUsage, "give --tune or --x, not both");
    CliDialogs ui(args);
    const std::string& path = args.positional[0];
    std::vector<std::string> lines;
    if (!readBook(path, lines, ui)) return kRefused;
    std::vector<abc::TuneEntry> tunes =
        abc::ListTunes(lines, std::filesystem::path(path).filename().string());

    // Tunes are chosen by their place in the list; --x takes the first tune of that number.
    size_t chosen = 0;
    if (args.has("--tune")) {
        long n = 0;
        if (!wholeNumber(args.value("--tune"), 1, static_cast<long>(tunes.size()), n))
            return usage("abc-import", kImportUsage,
                         "--tune wants a place in the list from 1 to " + std::to_string(tunes.size()));
        chosen = static_cast<size_t>(n - 1);
    } else if (args.has("--x")) {
        long x = 0;
        if (!wholeNumber(args.value("--x"), 0, 99999999, x))
            return usage("abc-import", kImportUsage, "--x wants a tune number");
        chosen = tunes.size();
        for (size_t i = 0; i < tunes.size() && chosen == tunes.size(); ++i)
            if (tunes[i].number == x) chosen = i;
        if (chosen == tunes.size()) {
            ui.show(MsgKind::Error, "There is no tune X:" + std::to_string(x) + " in " + path);
            return kRefused;
        }
    } else if (tunes.size() > 1) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::AbcChooseTuneFirst)) + " (the book holds " +
                                    std::to_string(tunes.size()) +
                                    " tunes: choose one with --tune N or --x X)");
        return kRefused;
    }

    // The page and stave size of a new score, as `nvl new` makes it, and the title and composer in
    // the favourite fonts a new user of the editor has: the editor's import gives the same score.
    abc::AbcImportOptions options = abc::NewScoreImportOptions(NewScoreDefaults{});
    const Settings fresh = DefaultSettings(SettingsContext{});
    options.titleFont = FavouriteFontFor(fresh, "Title");
    options.composerFont = FavouriteFontFor(fresh, "Composer");
    options.lowDensity = args.has("--low-density");
    options.tildeIsRoll = args.has("--roll");
    if (args.has("--chord-char")) {
        std::string c = args.value("--chord-char");
        if (c != "[" && c != "+") return usage("abc-import", kImportUsage, "--chord-char wants [ or +");
        options.chordChar = c[0];
    }
    std::vector<std::string> tune = abc::TuneSource(lines, tunes[chosen]);
    if (args.has("--stave-size")) {
        char* end = nullptr;
        std::string v = args.value("--stave-size");
        double s = std::strtod(v.c_str(), &end);
        if (v.empty() || *end || !(s >= 0.1 && s <= 1.0))
            return usage("abc-import", kImportUsage, "--stave-size wants inches from 0.1 to 1.0");
        options.staveSize = s;
    }
    // The import fills each system with bars whatever the lines are (--reflow is kept for scripts),
    // unless the tune's own lines are kept: each a system, as written.
    options.keepLines = args.has("--keep-lines");

    const GlyphMetrics& metrics = geometry::MusicMetrics();
    abc::ImportedScore done =
        abc::ImportTuneAsScore(tune, options, path, args.value("-o"), ui, metrics, !args.has("--no-neaten"));
    if (!done.ok) {
        // Why a tune could not be converted goes to the status line, which here is stderr.
        for (const std::string& line : ui.statusLines())
            std::fprintf(stderr, "information: %s\n", line.c_str());
        return kRefused;
    }
    std::fprintf(stderr, "%s\n", Message(msg::AbcImportedAs, tunes[chosen].label(), done.path).c_str());
    return kOk;
}

const Register list(
    {"abc-list", "FILE.abc", "the tunes of an ABC tunebook, one \"number: title\" a line", {}, runAbcList});
const Register import({"abc-import",
                       kImportUsage,
                       "one tune of an ABC tunebook as a new score (beside the ABC file unless -o)",
                       {"-o", "--tune", "--x", "--chord-char", "--stave-size"},
                       runAbcImport});

} // namespace
} // namespace nv::cli

// nvl musicxml-import IN -o OUT.nvl: a MusicXML score (.musicxml, .xml or .mxl) as a new score,
// laid out in systems and pages.
#include <cstdio>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/save.h"
#include "model/score.h"
#include "model/strings.h"
#include "musicxml/import.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "IN.musicxml|IN.mxl -o OUT.nvl";

int runMusicXmlImport(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) {
        std::fprintf(stderr, "usage: nvl musicxml-import %s\n", kUsageLine);
        return kUsage;
    }
    CliDialogs ui(args);
    const std::string in = args.positional[0];
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(in);
    if (!r.score) {
        ui.show(MsgKind::Error, Message(msg::MxlNotMusicXml, in, r.error));
        return kRefused;
    }
    if (!r.report.leftOut.empty()) {
        std::string list;
        for (const auto& [kind, count] : r.report.leftOut) list += "  " + std::to_string(count) + " " + kind + "\n";
        list.pop_back();
        ui.show(MsgKind::Warning, Message(msg::MxlImportLeftOut, list));
    }
    if (!SaveScore(args.value("-o"), *r.score, ui)) return kRefused;
    ui.status(Message(msg::MxlImportedAs, r.report.staves, r.report.measures));
    return kOk;
}

const Register reg({"musicxml-import", kUsageLine,
                    "a MusicXML score as a new score, laid out in systems and pages", {"-o"}, runMusicXmlImport});

} // namespace
} // namespace nv::cli

// nvl musicxml-import IN -o OUT.nvl: a MusicXML score (.musicxml, .xml or .mxl) as a new score,
// laid out in systems and pages.
#include <cstdio>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/save.h"
#include "geometry/glyph_ink.h"
#include "io/safe_file.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "musicxml/import.h"

namespace nv::cli {
namespace {

// --no-neaten is the only flag besides -o.
const char* kUsageLine = "IN.musicxml|IN.mxl -o OUT.nvl [--no-neaten]";

int runMusicXmlImport(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("musicxml-import");
    const std::string& in = args.positional[0];
    const std::string out = args.value("-o");
    CliDialogs ui(args);
    WriteOptions write;
    write.inputs = {in};
    // The output target is checked before the MusicXML is read.
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, OutputErrorMessage(out, e));
        return kRefused;
    }
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(in);
    // No score means failure. r.unreadable picks the read-failed message over the not-MusicXML
    // one, and either carries the importer's error.
    if (!r.score) {
        ui.show(MsgKind::Error,
                Message(r.unreadable ? msg::MxlReadFailed : msg::MxlNotMusicXml, in, r.error));
        return kRefused;
    }
    if (!r.report.leftOut.empty()) {
        std::string list;
        for (const auto& [kind, count] : r.report.leftOut)
            list += "  " + std::to_string(count) + " " + kind + "\n";
        // The map is not empty here, so the list ends in a newline for pop_back to drop.
        list.pop_back();
        ui.show(MsgKind::Warning, Message(msg::MxlImportLeftOut, list));
    }
    // The layout is finished before saving: neatened unless --no-neaten, and measured with the
    // music glyph metrics.
    musicxml::FinishImportedScore(r, !args.has("--no-neaten"), ui, geometry::MusicMetrics());
    if (!SaveScore(out, *r.score, ui)) return kRefused;
    // The status reports the staves and measures counted in the import report.
    ui.status(Message(msg::MxlImportedAs, r.report.staves, r.report.measures));
    return kOk;
}

const Register
    reg({"musicxml-import",
         kUsageLine,
         "a MusicXML score as a new score, laid out in systems and pages and neatened (unless --no-neaten)",
         {"-o"},
         runMusicXmlImport});

} // namespace
} // namespace nv::cli

// nvl musicxml-export FILE -o OUT.musicxml|OUT.mxl: the score as a MusicXML 4.0 document, plain
// or compressed by the output's name.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "io/safe_file.h"
#include "model/strings.h"
#include "musicxml/export.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT.musicxml|OUT.mxl|-";

// Writes one line per kind, "  count kind", in the map's sorted order, with the last newline
// removed. {a: 2, b: 5} gives "  2 a" and "  5 b" on two lines; an empty map gives an empty
// string.
std::string leftOutList(const std::map<std::string, int>& kinds) {
    std::string s;
    for (const auto& [kind, count] : kinds) s += "  " + std::to_string(count) + " " + kind + "\n";
    if (!s.empty()) s.pop_back();
    return s;
}

int runMusicXmlExport(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("musicxml-export");
    const std::string& in = args.positional[0];
    const std::string out = args.value("-o");
    CliDialogs ui(args);
    WriteOptions write;
    write.inputs = {in};
    // The target is checked before the score is loaded, so an unwritable destination costs no
    // reading.
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, Message(msg::MxlWriteFailed, out, e.reason()));
        return kRefused;
    }
    auto score = std::make_unique<Score>();
    if (!LoadInput(in, *score, ui)) return kRefused;

    musicxml::ExportReport report;
    std::string error;
    if (out != "-") {
        // Written to the file as it is made.
        if (!musicxml::WriteMusicXmlFile(out, *score, error, &report, write.inputs)) {
            ui.show(MsgKind::Error, Message(msg::MxlWriteFailed, out, error));
            return kRefused;
        }
    } else {
        WriteError fault;
        // The document reaches standard output piece by piece. The callback returns false once a
        // write fails and keeps that fault.
        musicxml::ExportMusicXml(
            *score,
            [&](std::string_view piece) {
                fault = WriteStandardOutput(piece);
                return !fault;
            },
            &report);
        // Flushing is tried only when no piece failed, so a reported fault is the first one met.
        if (!fault) fault = FlushStandardOutput();
        if (fault) {
            ui.show(MsgKind::Error, OutputErrorMessage(out, fault));
            return kRefused;
        }
    }
    // What the export could not carry is a warning, not a failure: the command still exits with
    // kOk.
    if (!report.leftOut.empty())
        ui.show(MsgKind::Warning, Message(msg::MxlExportLeftOut, leftOutList(report.leftOut)));
    // The saved-as status is given only for a named file.
    if (out != "-") ui.status(Message(msg::MxlSavedAs, out));
    return kOk;
}

const Register reg({"musicxml-export",
                    kUsageLine,
                    "the score as MusicXML 4.0 (.mxl compressed), as our playback performs it",
                    {"-o"},
                    runMusicXmlExport});

} // namespace
} // namespace nv::cli

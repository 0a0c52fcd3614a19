// nvl midi FILE -o OUT.mid: the performance of a score as a Standard MIDI File, made as the play
// dialog makes it, with the same warnings on stderr.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/strings.h"
#include "output/safe_file.h"
#include "playback/perform.h"

namespace nv::cli {
namespace {

const char* kUsageLine =
    "FILE -o OUT.mid|- [--staves A-B] [--no-repeats] [--tempo N] [--align-bar] [--volume N] "
    "[--instrument N] [--proximity N] [--grace] [--temperament N] [--default-instrument N]";

int runMidi(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("midi");
    PerformInput in;
    PerformSettings settings;
    int proximity = -1, temperament = -1, defaultInstrument = 0;
    std::string why;
    if (!args.number("--tempo", 1, 1000, in.tempo, why) || !args.number("--volume", 0, 127, in.volume, why) ||
        !args.number("--instrument", 0, 129, in.instrument, why) ||
        !args.number("--proximity", 0, 40, proximity, why) || !args.number("--temperament", 0, 4, temperament, why) ||
        !args.number("--default-instrument", 0, 129, defaultInstrument, why))
        return UsageError("midi", why);
    int a = 0, b = 0;
    if (args.has("--staves") && !NumberRange(args.value("--staves"), 1, kMaxStaves, a, b))
        return UsageError("midi", "--staves wants A-B or A, stave numbers from 1 to " + std::to_string(kMaxStaves) +
                                      ", not \"" + args.value("--staves") + "\"");

    CliDialogs ui(args);
    const std::string out = args.value("-o");
    WriteOptions write;
    write.inputs = {args.positional[0]};
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, Message(msg::MidiWriteFailed, out, e.reason()));
        return kRefused;
    }
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    // The score's own tempo unless one is given.
    if (!args.has("--tempo") && score->header.Tempo >= 1) in.tempo = std::min<int>(score->header.Tempo, 1000);
    const StaveTable& staves = score->staves;
    if (staves.Nstaves() < 1) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToPlay)));
        return kRefused;
    }

    // The whole piece unless staves of one system are named; those go on through the piece.
    in.firstStave = 1;
    in.lastStave = staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    if (args.has("--staves")) {
        if (b > staves.Nstaves() || staves.SystemOf(a).last < b) {
            std::fprintf(stderr,
                         "error: staves %d to %d are not staves of one system of this score (1 to %d)\n", a,
                         b, staves.Nstaves());
            return kRefused;
        }
        in.firstStave = a;
        in.lastStave = b;
        StaveTable::Range brace = staves.BraceGroupOf(a);
        in.rangeKind = a == b ? OneStave : (brace.first == a && brace.last == b) ? BracedStaves : ThisSystem;
    }
    in.withRepeats = !args.has("--no-repeats");
    in.alignToBar = args.has("--align-bar");
    in.withGrace = args.has("--grace") || score->header.WithGrace;
    in.proximity = proximity >= 0 ? proximity : std::min<int>(score->header.Granularity, 40);
    in.fileName = args.value("-o");
    settings.temperament = temperament;
    settings.defaultInstrument = defaultInstrument;

    Performance performance;
    return Perform(*score, in, ui, performance, settings) ? kOk : kRefused;
}

const Register reg({"midi",
                    kUsageLine,
                    "the performance as a Standard MIDI File (the whole piece, repeats on, the score's tempo)",
                    {"-o", "--staves", "--tempo", "--volume", "--instrument", "--proximity", "--temperament",
                     "--default-instrument"},
                    runMidi});

} // namespace
} // namespace nv::cli

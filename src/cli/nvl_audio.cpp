// nvl audio FILE -o OUT.wav|.flac|.ogg: the performance of a score as `nvl midi` makes it,
// rendered to sound through the editor's own synthesiser, with the same warnings on stderr.
// Built into the helper nvl-audio, which nvl runs for the command.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/audio_command.h"
#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/strings.h"
#include "output/safe_file.h"
#include "playback/audio_render.h"
#include "playback/perform.h"
#include "playback/player.h"

namespace nv::cli {
namespace {

int runAudio(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("audio");
    const std::string out = args.value("-o");
    if (AudioFileType(out).empty()) return UsageError("audio", Message(msg::AudioUnknownType, out));
    PerformInput in;
    PerformSettings settings;
    int proximity = -1, temperament = -1, defaultInstrument = 0;
    std::string why;
    if (!args.number("--tempo", 1, 1000, in.tempo, why) || !args.number("--volume", 0, 127, in.volume, why) ||
        !args.number("--instrument", 0, 129, in.instrument, why) ||
        !args.number("--proximity", 0, 40, proximity, why) || !args.number("--temperament", 0, 4, temperament, why) ||
        !args.number("--default-instrument", 0, 129, defaultInstrument, why))
        return UsageError("audio", why);
    int a = 0, b = 0;
    if (args.has("--staves") && !NumberRange(args.value("--staves"), 1, kMaxStaves, a, b))
        return UsageError("audio", "--staves wants A-B or A, stave numbers from 1 to " + std::to_string(kMaxStaves) +
                                       ", not \"" + args.value("--staves") + "\"");

    CliDialogs ui(args);
    std::string font = FindSoundFont(args.value("--soundfont"));
    if (args.has("--soundfont") && font != args.value("--soundfont")) {
        ui.show(MsgKind::Error, Message(msg::SoundFontUnreadable, args.value("--soundfont")));
        return kRefused;
    }
    if (font.empty()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoSoundFont)));
        return kRefused;
    }
    WriteOptions write;
    write.inputs = {args.positional[0], font};
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, Message(msg::AudioWriteFailed, out, e.reason()));
        return kRefused;
    }
    auto score = std::make_unique<Score>();
    if (!LoadInput(args.positional[0], *score, ui)) return kRefused;
    // The score's own tempo unless one is given, as nvl midi plays it.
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
    std::string midi;
    in.midiBytes = &midi;
    settings.temperament = temperament;
    settings.defaultInstrument = defaultInstrument;

    {
        Performance performance;
        if (!Perform(*score, in, ui, performance, settings)) return kRefused;
    }
    score.reset(); // what sounds is in the MIDI bytes now
    RenderedAudio rendered;
    std::string error;
    if (!RenderAudio(midi, font, out, write, rendered, error)) {
        ui.show(MsgKind::Error, error);
        return kRefused;
    }
    return kOk;
}

const Register reg({"audio", kAudioUsage, kAudioSummary, AudioValueOptions(), runAudio});

} // namespace
} // namespace nv::cli

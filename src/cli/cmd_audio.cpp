// nvl audio FILE -o OUT.wav|.flac|.ogg: the performance of a score as `nvl midi` makes it,
// rendered to sound through the editor's own synthesiser, with the same warnings on stderr.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/strings.h"
#include "playback/audio_render.h"
#include "playback/perform.h"
#include "playback/player.h"

namespace nv::cli {
namespace {

const char* kUsageLine =
    "FILE -o OUT.wav|OUT.flac|OUT.ogg [--staves A-B] [--no-repeats] [--tempo N] [--align-bar] "
    "[--volume N] [--instrument N] [--proximity N] [--grace] [--temperament N] [--default-instrument N] "
    "[--soundfont FILE.sf2]";

bool number(const Args& args, const std::string& name, int low, int high, int& out) {
    if (!args.has(name)) return true;
    std::string text = args.value(name);
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        std::fprintf(stderr, "nvl audio: %s wants a whole number from %d to %d, not \"%s\"\n", name.c_str(),
                     low, high, text.c_str());
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

int runAudio(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) {
        std::fprintf(stderr, "usage: nvl audio %s\n", kUsageLine);
        return kUsage;
    }
    const std::string out = args.value("-o");
    if (AudioFileType(out).empty()) {
        std::fprintf(stderr, "error: %s\n", Message(msg::AudioUnknownType, out).c_str());
        return kUsage;
    }
    PerformInput in;
    PerformSettings settings;
    int proximity = -1, temperament = -1, defaultInstrument = 0;
    if (!number(args, "--tempo", 1, 1000, in.tempo) || !number(args, "--volume", 0, 127, in.volume) ||
        !number(args, "--instrument", 0, 129, in.instrument) ||
        !number(args, "--proximity", 0, 40, proximity) || !number(args, "--temperament", 0, 4, temperament) ||
        !number(args, "--default-instrument", 0, 129, defaultInstrument))
        return kUsage;
    std::string font = FindSoundFont(args.value("--soundfont"));
    if (args.has("--soundfont") && font != args.value("--soundfont")) {
        std::fprintf(stderr, "error: %s\n", Message(msg::SoundFontUnreadable, args.value("--soundfont")).c_str());
        return kRefused;
    }
    if (font.empty()) {
        std::fprintf(stderr, "error: %s\n", std::string(MessageText(msg::NoSoundFont)).c_str());
        return kRefused;
    }

    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    if (!LoadScore(args.positional[0], *score, ui)) return kRefused;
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
        std::string range = args.value("--staves");
        int a = 0, b = 0;
        char dash = 0, extra = 0;
        int got = std::sscanf(range.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
        if (got == 1)
            b = a;
        else if (got != 3 || dash != '-') {
            std::fprintf(stderr, "nvl audio: --staves wants A-B or A, not \"%s\"\n", range.c_str());
            return kUsage;
        }
        if (a < 1 || b < a || b > staves.Nstaves() || staves.SystemOf(a).last < b) {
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

    Performance performance;
    if (!Perform(*score, in, ui, performance, settings)) return kRefused;
    performance = Performance{}; // the events are in the MIDI bytes now
    RenderedAudio rendered;
    std::string error;
    if (!RenderAudio(midi, font, out, rendered, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return kRefused;
    }
    return kOk;
}

const Register reg({"audio",
                    kUsageLine,
                    "the performance rendered to sound (WAV, FLAC or Ogg Vorbis) with a General MIDI sound font",
                    {"-o", "--staves", "--tempo", "--volume", "--instrument", "--proximity", "--temperament",
                     "--default-instrument", "--soundfont"},
                    runAudio});

} // namespace
} // namespace nv::cli

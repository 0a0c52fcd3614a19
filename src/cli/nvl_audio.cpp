// nvl audio FILE -o OUT.wav|.flac|.ogg: the performance of a score as `nvl midi` makes it,
// rendered to sound through the editor's own synthesiser, with the same warnings on stderr.
// Built into the helper nvl-audio, which nvl runs for the command.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/audio_command.h"
#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/perform_options.h"
#include "files/load.h"
#include "io/safe_file.h"
#include "model/strings.h"
#include "playback/audio_render.h"
#include "playback/perform.h"
#include "playback/player.h"

namespace nv::cli {
namespace {

int runAudio(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("audio");
    const std::string out = args.value("-o");
    if (AudioFileType(out).empty()) return UsageError("audio", Message(msg::AudioUnknownType, out));
    PerformOptions o;
    std::string why;
    if (!ReadPerformOptions(args, o, why)) return UsageError("audio", why);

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
    if (score->staves.Nstaves() < 1) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToPlay)));
        return kRefused;
    }
    if (!ApplyPerformOptions(args, *score, o)) return kRefused;
    std::string midi;
    o.in.midiBytes = &midi;
    o.in.eventsOnly = true;

    {
        Performance performance;
        if (!Perform(*score, o.in, ui, performance, o.settings)) return kRefused;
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

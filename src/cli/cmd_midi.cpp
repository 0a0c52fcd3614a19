// nvl midi FILE -o OUT.mid: the performance of a score as a Standard MIDI File, made as the play
// dialog makes it, with the same warnings on stderr.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/perform_options.h"
#include "files/load.h"
#include "io/safe_file.h"
#include "model/strings.h"
#include "playback/perform.h"

namespace nv::cli {
namespace {

const char* kUsageLine =
    "FILE -o OUT.mid|- [--staves A-B] [--no-repeats] [--tempo N] [--align-bar] [--volume N] "
    "[--instrument N] [--proximity N] [--grace] [--temperament N] [--default-instrument N]";

// Arguments are read before any file is touched, and the output target is checked before the score
// is loaded, so a bad destination fails without reading the input.
int runMidi(const Args& args) {
    if (args.positional.size() != 1 || args.value("-o").empty()) return UsageError("midi");
    PerformOptions o;
    std::string why;
    if (!ReadPerformOptions(args, o, why)) return UsageError("midi", why);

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
    // A score without staves has nothing to play: the warning is shown and the command refuses.
    if (score->staves.Nstaves() < 1) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToPlay)));
        return kRefused;
    }
    if (!ApplyPerformOptions(args, *score, o)) return kRefused;
    // These are set after ApplyPerformOptions, so the output file and the events-only setting win
    // over whatever the options put into o.in.
    o.in.fileName = out;
    o.in.eventsOnly = true;

    Performance performance;
    // Perform's result alone decides the exit status.
    return Perform(*score, o.in, ui, performance, o.settings) ? kOk : kRefused;
}

// The option list names those followed by a value; the flags --no-repeats, --align-bar and --grace
// are absent.
const Register
    reg({"midi",
         kUsageLine,
         "the performance as a Standard MIDI File (the whole piece, repeats on, the score's tempo)",
         {"-o", "--staves", "--tempo", "--volume", "--instrument", "--proximity", "--temperament",
          "--default-instrument"},
         runMidi});

} // namespace
} // namespace nv::cli

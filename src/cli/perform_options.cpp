/*
 * Turns the performance options shared by the midi and audio commands into a PerformOptions, in
 * two steps. ReadPerformOptions checks the ranges of the numeric options and of --staves before
 * anything is loaded. ApplyPerformOptions, called once the score is loaded, fills the PerformInput
 * from those values and the score's header. Options that are absent leave their defaults in place.
 */
#include "cli/perform_options.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "model/score.h"

namespace nv::cli {

bool ReadPerformOptions(const Args& args, PerformOptions& o, std::string& why) {
    // The chain stops at the first bad option, so `why` holds that option's reason; an absent
    // option leaves its field as it was.
    if (!args.number("--tempo", 1, 1000, o.in.tempo, why) ||
        !args.number("--volume", 0, 127, o.in.volume, why) ||
        !args.number("--instrument", 0, 129, o.in.instrument, why) ||
        !args.number("--proximity", 0, 40, o.proximity, why) ||
        !args.number("--temperament", 0, 4, o.settings.temperament, why) ||
        !args.number("--default-instrument", 0, 129, o.settings.defaultInstrument, why))
        return false;
    if (args.has("--staves") &&
        !NumberRange(args.value("--staves"), 1, kMaxStaves, o.firstStave, o.lastStave)) {
        why = "--staves wants A-B or A, stave numbers from 1 to " + std::to_string(kMaxStaves) + ", not \"" +
              args.value("--staves") + "\"";
        return false;
    }
    return true;
}

bool ApplyPerformOptions(const Args& args, const Score& score, PerformOptions& o) {
    PerformInput& in = o.in;
    // The header's tempo is used only when --tempo is absent and the header tempo is at least 1,
    // capped at 1000 to match --tempo's range.
    if (!args.has("--tempo") && score.header.Tempo >= 1) in.tempo = std::min<int>(score.header.Tempo, 1000);
    const StaveTable& staves = score.staves;
    // The whole piece unless staves of one system are named; those go on through the piece.
    in.firstStave = 1;
    in.lastStave = staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    if (args.has("--staves")) {
        const int a = o.firstStave, b = o.lastStave;
        // Both ends must lie in the system of stave a. For example, with a system of staves 1 to
        // 4, --staves 2-3 passes, but 3-5 fails because that system ends at 4.
        if (b > staves.Nstaves() || staves.SystemOf(a).last < b) {
            std::fprintf(stderr,
                         "error: staves %d to %d are not staves of one system of this score (1 to %d)\n", a,
                         b, staves.Nstaves());
            return false;
        }
        in.firstStave = a;
        in.lastStave = b;
        StaveTable::Range brace = staves.BraceGroupOf(a);
        in.rangeKind = a == b ? OneStave : (brace.first == a && brace.last == b) ? BracedStaves : ThisSystem;
    }
    in.withRepeats = !args.has("--no-repeats");
    in.alignToBar = args.has("--align-bar");
    in.withGrace = args.has("--grace") || score.header.WithGrace;
    // -1 means --proximity was not given; the score's granularity is then used, capped at 40 like
    // the option.
    in.proximity = o.proximity >= 0 ? o.proximity : std::min<int>(score.header.Granularity, 40);
    return true;
}

} // namespace nv::cli

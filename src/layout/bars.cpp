/*
 * Renumbers bars along the top stave of each system, carrying one running number from each
 * system's barlines into the next system's StartBar and writing each barline's Number and its
 * shown flags. Before numbering, it may clear forced numbers after asking the user, and it may
 * merge barlines that share an x, which deletes objects and tidies the stave again. Whether the
 * opening bar is a pickup is decided by a timing-only performance of the first system. The
 * whole-score refresh seeds the numbering from stave 1, and FindBar reads the stored numbers back
 * to locate a bar.
 */
#include "layout/bars.h"

#include <algorithm>
#include <vector>

#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"

namespace nv {

namespace {

int style(const ScoreObject& o) {
    return o.barline.Style;
}

// Out-of-range numbers are held at the ends of the stored range instead of wrapping: 70000 is
// stored as 65535 and a negative number as 0.
uint16_t clampNumber(long long n) {
    return static_cast<uint16_t>(std::clamp<long long>(n, 0, barline::kMaxNumber));
}

} // namespace

bool IsMultiBarRest(const ScoreObject& o) {
    return o.Type == ObjectType::Tilde && o.Glyph == kMultiBarRestGlyph;
}

// Styles 0 to 8 take their entry from the table and any other style gets 0, so it loses to every
// listed style. The merge keeps the highest value and, on a tie, the earliest barline; for
// example, style 4 (50) beats style 2 (30).
int BarlineMergePriority(int s) {
    static constexpr int kPriority[9] = {10, 20, 30, 30, 50, 25, 5, 7, 3};
    return s >= 0 && s < 9 ? kPriority[s] : 0;
}

// Example: a barline in slot 3 followed by a note in slot 5 answers 0, and a further barline in
// slot 7 answers 7. Notes before the first barline leave 0 as it is.
int ClosingBarline(const StaveTable& staves, int s) {
    const Stave& st = staves[s];
    int last = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline)
            last = k;
        else if (o.Type == ObjectType::Note)
            last = last ? -1 : 0;
    }
    // A note or rest after the last barline leaves -1 until another barline comes.
    return last > 0 ? last : 0;
}

// Only a time signature before the first barline counts. Its bar length is
// numerator*4/denominator, so 3/4 and 6/8 both give 3.0; a zero denominator is read as 1, and a
// nonzero Display gives 4.0.
bool FirstBarIsPickup(const Score& score, int s) {
    const Stave& st = score.staves[s];
    double barLength = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline) break;
        if (o.Type == ObjectType::Timesig) {
            int num = o.timesig.Numerator;
            int den = o.timesig.Denominator == 0 ? 1 : o.timesig.Denominator;
            barLength = o.timesig.Display != 0 ? 4.0 : num * 4.0 / den;
            break;
        }
    }
    if (barLength <= 0) return false;
    int barX = 0;
    bool found = false;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
        if (st.Objects[k].Type == ObjectType::Barline) {
            barX = st.Objects[k].X;
            found = true;
            break;
        }
    // With no time signature or no barline there is nothing to compare, and the answer is no
    // pickup.
    if (!found) return false;
    // The whole system is timed silently, with no dialogs and timing only; a failed performance
    // counts as no pickup.
    auto sys = score.staves.SystemOf(s);
    PerformInput in;
    in.firstStave = sys.first;
    in.lastStave = sys.last;
    in.rangeKind = ThisSystem;
    in.tempo = 60;
    in.timingOnly = true;
    in.quiet = true;
    RecordingDialogs silent;
    Performance perf;
    if (!Perform(score, in, silent, perf)) return false;
    // The first timed column right of the first barline gives the time the first bar took. It is a
    // pickup when that time is above 0 and below the bar length, e.g. 1.0 against 3.0 in 3/4.
    for (const TimeColumn& c : perf.columns) {
        if (c.x() > barX && c.Time >= 0) return c.Time > 0 && c.Time < barLength;
    }
    return false;
}

int MergeCoincidentBarlines(StaveTable& staves, int first, int last) {
    int removed = 0;
    first = std::max(first, 1);
    last = std::min(last, staves.Nstaves());
    for (int s = first; s <= last; ++s) {
        Stave& st = staves[s];
        int n = std::min<int>(st.Nobjec, kSlots - 1);
        // Every member of a group is marked when the group is formed, so no barline is grouped
        // twice.
        std::vector<bool> done(static_cast<size_t>(n + 1), false);
        bool changed = false;
        for (int k = 1; k <= n; ++k) {
            if (done[static_cast<size_t>(k)] || st.Objects[k].Type != ObjectType::Barline) continue;
            std::vector<int> group{k};
            for (int j = k + 1; j <= n; ++j)
                if (st.Objects[j].Type == ObjectType::Barline && st.Objects[j].X == st.Objects[k].X)
                    group.push_back(j);
            for (int g : group) done[static_cast<size_t>(g)] = true;
            if (group.size() < 2) continue;
            bool startRepeat = false, endRepeat = false, other = false;
            for (int g : group) {
                int sty = style(st.Objects[g]);
                if (sty == 2)
                    startRepeat = true;
                else if (sty == 3)
                    endRepeat = true;
                else
                    other = true;
            }
            int keep = group.front();
            // A group made only of styles 2 and 3 becomes a single barline of style 4, kept at the
            // group's last slot. Any other mix keeps the barline with the highest merge priority.
            if (startRepeat && endRepeat && !other) {
                keep = group.back();
                st.Objects[keep].barline.Style = 4;
            } else {
                for (int g : group)
                    if (BarlineMergePriority(style(st.Objects[g])) >
                        BarlineMergePriority(style(st.Objects[keep])))
                        keep = g;
            }
            // A forced number on any of them survives on the one that stays.
            for (int g : group)
                if (g != keep && st.Objects[keep].barline.ForcedNumber == 0)
                    st.Objects[keep].barline.ForcedNumber = st.Objects[g].barline.ForcedNumber;
            // Losing barlines are cleared in place, so slot indices stay valid for the rest of the
            // loop; TidyStave runs once per changed stave afterwards.
            for (int g : group)
                if (g != keep) {
                    ClearObject(st.Objects[g]);
                    ++removed;
                    changed = true;
                }
        }
        if (changed) TidyStave(staves, s, false);
    }
    return removed;
}

void RenumberBars(Score& score, const RenumberRequest& r, UserDialogs& ui) {
    StaveTable& staves = score.staves;
    if (staves.Nstaves() < 1) return;
    // Part links are computed first because the closing barline's number flag is written onto the
    // stave that NextInPart names.
    staves.ComputePartLinks();
    auto firstSys = staves.SystemOf(r.firstStave);
    auto lastSys = staves.SystemOf(r.lastStave);
    auto isExcluded = [&](int s, int k) {
        return r.excluded && r.excluded->stave == s && r.excluded->slot == k;
    };

    if (!r.quiet) {
        std::vector<std::pair<int, int>> forced;
        // Forced numbers are gathered from the first system to the end of the score, not only up
        // to the last requested system, and only on each system's top stave. The barline named in
        // `excluded` keeps its number.
        for (int s = firstSys.first; s <= staves.Nstaves(); s = staves.SystemOf(s).last + 1) {
            const Stave& st = staves[s];
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
                if (st.Objects[k].Type == ObjectType::Barline && st.Objects[k].barline.ForcedNumber != 0 &&
                    !isExcluded(s, k))
                    forced.push_back({s, k});
        }
        if (!forced.empty() &&
            ui.ask(MsgKind::Warning, Message(msg::ForcedBarNumbers, static_cast<int>(forced.size())),
                   Buttons::YesNo, Answer::No) == Answer::Yes)
            for (auto [s, k] : forced) staves[s].Objects[k].barline.ForcedNumber = 0;
    }

    // Merging happens before numbering, so removed barlines are never numbered.
    if (r.mergeCoincident) MergeCoincidentBarlines(staves, firstSys.first, lastSys.last);

    const int frequency = r.frequency;
    const bool above = score.header.BarNumberPosition == 3;
    long long n = r.firstNumber;
    bool firstSystem = true;
    // Only each system's top stave is numbered; every stave of the system gets the same StartBar,
    // the number in progress where the system begins.
    for (int s = firstSys.first; s <= lastSys.last; s = staves.SystemOf(s).last + 1) {
        auto sys = staves.SystemOf(s);
        for (int t = sys.first; t <= sys.last; ++t) staves[t].StartBar = clampNumber(n);
        // A pickup is looked for only in the first system.
        bool pickup = firstSystem && FirstBarIsPickup(score, s);
        bool first = firstSystem;
        bool seen = false;
        int closing = ClosingBarline(staves, s);
        Stave& st = staves[s];
        int next = st.NextInPart;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note) {
                seen = true;
            } else if (IsMultiBarRest(o)) {
                int c = o.tilde.Bars;
                if (c > 1) n += c - 1;
                seen = true;
            } else if (o.Type == ObjectType::Barline) {
                // Example with firstNumber 1: a note followed by the first barline gives 2, or 1
                // after a pickup. A barline with nothing before it in its system keeps the number
                // in progress. `seen` is not reset at a barline, so each later barline in the
                // system adds one.
                long long number;
                if (int forcedNumber = o.barline.ForcedNumber; forcedNumber != 0)
                    number = forcedNumber;
                else if (first)
                    number = r.firstNumber + ((seen && !pickup) ? 1 : 0);
                else
                    number = n + (seen ? 1 : 0);
                n = number;
                first = false;
                o.barline.Number = clampNumber(n);
                // With numbers above the stave (position 3) and frequency 4, bars 4, 8, 12 and so
                // on are shown. At the closing barline the number goes instead to the start of the
                // next stave in the part; every barline writes that flag, so the stave's last
                // barline decides it.
                bool everyNth = frequency > 0 && above && n % frequency == 0;
                o.barline.NumberShown = everyNth && k != closing ? 1 : 0;
                if (next > 0 && staves.exists(next))
                    staves[next].ShowStartBarNumber = everyNth && k == closing ? 1 : 0;
            }
        }
        firstSystem = false;
    }
}

// Stave 1's StartBar, raised to at least 1, seeds the numbering, so a score stored with 0 restarts
// at 1. Because the request is quiet, forced numbers are never asked about or cleared here.
void RefreshBarNumbers(Score& score, UserDialogs& ui, bool computedOnly) {
    if (score.Nstaves() < 1) return;
    RenumberRequest r;
    r.firstStave = 1;
    r.lastStave = score.Nstaves();
    r.firstNumber = std::max<int>(1, score.staves[1].StartBar);
    r.quiet = true;
    r.frequency = score.header.BarNumberFrequency;
    r.mergeCoincident = !computedOnly;
    RenumberBars(score, r, ui);
}

// Each system's top stave is checked three ways: first its StartBar, then for a barline numbered
// `number`, then whether the bar is in progress between this StartBar and the next system's, the
// last system being open-ended. Example: with a system starting at 5, the next at 9 and no barline
// numbered 7, bar 7 answers this system's LeftX.
std::optional<BarPlace> FindBar(const Score& score, int number) {
    const StaveTable& staves = score.staves;
    for (int s = 1; s <= staves.Nstaves(); s = staves.SystemOf(s).last + 1) {
        const Stave& st = staves[s];
        auto sys = staves.SystemOf(s);
        int nextStart = sys.last < staves.Nstaves() ? staves[sys.last + 1].StartBar : 1 << 30;
        if (st.StartBar == number) return BarPlace{s, st.LeftX};
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.Objects[k].Type == ObjectType::Barline && st.Objects[k].barline.Number == number)
                return BarPlace{s, st.Objects[k].X};
        if (st.StartBar < number && number < nextStart) return BarPlace{s, st.LeftX};
    }
    return std::nullopt;
}

} // namespace nv

#include "playback/repeats.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/score.h"
#include "model/strings.h"

namespace nv {

Ebadrepeats::Ebadrepeats(int msgNumber, int staveNumber)
    : std::runtime_error(std::string(MessageText(msg::IncorrectRepeatStructure))), message(msgNumber),
      stave(staveNumber) {}

uint16_t PassesNamed(std::string_view label) {
    std::string text(label);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789,-") != std::string::npos) return 0;
    // Numbers and ranges between commas.
    uint16_t passes = 0;
    size_t at = 0;
    while (true) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = item.find('-');
        std::string from = item.substr(0, dash);
        std::string to = dash == std::string::npos ? from : item.substr(dash + 1);
        if (from.empty() || to.empty() || from.size() > 2 || to.size() > 2 ||
            to.find('-') != std::string::npos)
            return 0;
        int a = std::stoi(from), b = std::stoi(to);
        if (a < 1 || a > b || b > 15) return 0;
        for (int p = a; p <= b; ++p) passes = static_cast<uint16_t>(passes | (1u << p));
        if (comma == std::string::npos) return passes;
        at = comma + 1;
    }
}

namespace {

// Whether the text at `k` is a number written by the start of the bracket `line`.
bool numbers(const ScoreObject& line, const ScoreObject& t) {
    if (t.Type != ObjectType::Text || (t.text.TextFlags & textflag::Continuation)) return false;
    const int x = std::min<int>(line.X, line.X + line.line.Dx);
    if (std::abs(t.X - x) > 30 || std::abs(t.Y - line.Y) > 30) return false;
    return PassesNamed(t.text.Piece.str()) != 0;
}

} // namespace

int VoltaLabel(const Stave& stave, int slot) {
    const int last = std::min<int>(stave.Nobjec, kSlots - 1);
    if (slot < 1 || slot > last) return 0;
    const ScoreObject& line = stave.Objects[slot];
    if (line.Type != ObjectType::Line || !IsVoltaLine(line.line)) return 0;
    for (int k = 1; k <= last; ++k)
        if (numbers(line, stave.Objects[k])) return k;
    return 0;
}

int VoltaOfLabel(const Stave& stave, int slot) {
    const int last = std::min<int>(stave.Nobjec, kSlots - 1);
    if (slot < 1 || slot > last || stave.Objects[slot].Type != ObjectType::Text) return 0;
    for (int k = 1; k <= last; ++k) {
        const ScoreObject& line = stave.Objects[k];
        if (line.Type == ObjectType::Line && IsVoltaLine(line.line) && VoltaLabel(stave, k) == slot) return k;
    }
    return 0;
}

uint16_t VoltaPasses(const Stave& stave, int slot) {
    const int label = VoltaLabel(stave, slot);
    return label ? PassesNamed(stave.Objects[label].text.Piece.str()) : 0;
}

void CheckRepeatStructure(const Score& score) {
    const StaveTable& t = score.staves;
    bool inRepeat = false;
    bool atStart = true; // the start of the piece counts as a repeat start
    bool firstTimePending = false;
    bool expectSecondTime = false;
    int firstTimeStave = 0;
    // A repeat end inside the second-time bar ("|1 A :|2 B :|3 C") repeats once more for a third
    // ending: it is an error only when no further bracket follows it.
    bool inSecondTime = false;
    int repeatedEndingStave = 0;
    // A bracket played on more than one pass ("2,4") ends its section on its last pass, when
    // its closing repeat is passed through: no further bracket need follow it.
    bool severalPasses = false;
    // A repeat inside a first-time bar ("|: A |1 B |: C :| D :|2 E") is a section of its own,
    // closed by the next repeat end, before the bar's own repeat end.
    bool nested = false;
    for (int s = 1; s <= t.Nstaves(); s = t.SystemOf(s).last + 1) {
        const Stave& st = t[s];
        int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (nested && o.Type == ObjectType::Barline && o.barline.Style >= 2 && o.barline.Style <= 4) {
                // Within it only its repeat end: no further start, and it closes before the bar's
                // own repeat end.
                if (o.barline.Style == 2) throw Ebadrepeats(msg::ConsecutiveRepeatStarts, s);
                if (o.barline.Style == 4) throw Ebadrepeats(msg::FirstTimeThenRepeatStart, s);
                nested = false;
                continue;
            }
            if (nested && o.Type == ObjectType::Line && IsVoltaLine(o.line))
                throw Ebadrepeats(msg::FirstSecondNotSeparated, s);
            if (o.Type == ObjectType::Barline) {
                switch (o.barline.Style) {
                case 2: // repeat start
                    if (firstTimePending) {
                        nested = true;
                        break;
                    }
                    if (repeatedEndingStave)
                        throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
                    inSecondTime = false;
                    if (inRepeat) throw Ebadrepeats(msg::ConsecutiveRepeatStarts, s);
                    inRepeat = true;
                    atStart = false;
                    break;
                case 3: // repeat end
                    if (repeatedEndingStave)
                        throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
                    if (!atStart && !inRepeat && inSecondTime && severalPasses) {
                        inSecondTime = false;
                        expectSecondTime = false;
                        break;
                    }
                    if (!atStart && !inRepeat && inSecondTime) {
                        inSecondTime = false;
                        repeatedEndingStave = s;
                        expectSecondTime = true;
                        break;
                    }
                    if (!atStart && !inRepeat) throw Ebadrepeats(msg::RepeatEndWithoutStart, s);
                    inRepeat = atStart = false;
                    expectSecondTime = firstTimePending;
                    firstTimePending = false;
                    break;
                case 4: // repeat end and start
                    if (repeatedEndingStave)
                        throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
                    inSecondTime = false;
                    if (!atStart && !inRepeat) throw Ebadrepeats(msg::RepeatEndWithoutStart, s);
                    atStart = false;
                    expectSecondTime = firstTimePending;
                    firstTimePending = false;
                    inRepeat = true;
                    break;
                default:
                    break;
                }
            } else if (o.Type == ObjectType::Line && IsVoltaLine(o.line)) {
                const uint16_t passes = VoltaPasses(st, k);
                severalPasses = (passes & (passes - 1)) != 0;
                if (expectSecondTime) {
                    expectSecondTime = false;
                    inSecondTime = true;
                    repeatedEndingStave = 0;
                } else {
                    if (firstTimePending) throw Ebadrepeats(msg::FirstSecondNotSeparated, s);
                    inSecondTime = false;
                    firstTimePending = true;
                    firstTimeStave = s;
                }
            }
        }
    }
    // A first-time bar that was repeated but never followed by its second-time bar would make
    // the second pass skip to the end of the piece.
    if (repeatedEndingStave) throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
    if (expectSecondTime) throw Ebadrepeats(msg::FinalFirstTimeBar, firstTimeStave);
}

int WalkPerformance(const std::vector<PerformanceItem>& items, const std::vector<TremoloNotes>& tremolos,
                    const TrackSetup& tracks, bool withRepeats, int volume, bool temperament,
                    double startOffset, std::vector<MidiEvent>& events, std::vector<PlayCue>* cues) {
    const size_t n = items.size();
    double offset = 0;
    size_t returnPoint = 0; // 1-based index of the item to return after; 0: the beginning
    int pass = 1;           // the pass through the section being played
    double lastSoundingEnd = 0;
    bool firstKey = true, firstTime = true;
    int leftOut = 0;
    std::vector<int> jumps(n, 0); // how often each repeat end has sent the walk back
    size_t lastJump = n;          // the repeat end that last sent the walk back

    // A repeat inside a first-time bar (a bracket that follows no repeat end), from its start to
    // the next repeat end, is a section of its own: the walk plays it and goes on in the bar, and
    // the brackets and sections around it do not see its markers.
    std::vector<bool> nested(n, false);
    if (withRepeats) {
        // A bracket is a first-time bar unless a repeat end closing a bracket comes before it.
        bool inFirst = false, inLater = false, expectLater = false, open = false;
        for (size_t k = 0; k < n; ++k) {
            const PerformanceItem& m = items[k];
            if (!m.IsMarker) continue;
            if (open || (inFirst && !m.IsVolta && !m.IsRepeatEnd)) {
                nested[k] = true;
                open = !open;
            } else if (m.IsVolta) {
                inFirst = !expectLater;
                inLater = expectLater;
                expectLater = false;
            } else if (m.IsRepeatEnd) {
                expectLater = inFirst || inLater;
                inFirst = inLater = false;
            } else {
                inLater = false;
            }
        }
    }
    // The markers the chain of brackets does not see: those of a repeat inside a bracket, and a
    // repeat start together with the bracket after a repeat end ("|1 A :|: |2 B :|"), which
    // starts a repeat inside that bracket.
    std::vector<bool> aside = nested;
    auto nextMarker = [&](size_t k) {
        while (++k < n && (!items[k].IsMarker || aside[k])) {
        }
        return k;
    };
    if (withRepeats) {
        size_t before = n;
        for (size_t k = 0; k < n; ++k) {
            if (!items[k].IsMarker || nested[k]) continue;
            if (before < n && items[before].IsRepeatEnd && !items[k].IsVolta && !items[k].IsRepeatEnd) {
                const size_t next = nextMarker(k);
                aside[k] = next < n && items[next].IsVolta && items[next].Start == items[k].Start;
            }
            before = k;
        }
    }
    // The passes each bracket is played on: those its number names, else its place among the
    // brackets of its section (the first is played on the first pass, the second on the second).
    std::vector<uint16_t> passesOf(n, 0);
    if (withRepeats) {
        int place = 0;
        for (size_t k = 0; k < n; ++k) {
            const PerformanceItem& m = items[k];
            if (!m.IsMarker || aside[k]) continue;
            if (m.IsVolta) {
                place = std::min(place + 1, 15);
                const auto named = static_cast<uint16_t>(m.Value1);
                passesOf[k] = named ? named : static_cast<uint16_t>(1u << place);
            } else if (!m.IsRepeatEnd) {
                place = 0;
            } else {
                size_t next = nextMarker(k);
                if (next >= n || !items[next].IsVolta) place = 0;
            }
        }
    }
    // How many passes the section closed by the repeat end at `end` is played: two, or the
    // last pass one of its brackets names. Its brackets run from its start through the brackets
    // that follow one another after repeat ends.
    auto passesOfSection = [&](size_t end) {
        int most = 2;
        for (size_t k = returnPoint; k < n; ++k) {
            const PerformanceItem& m = items[k];
            if (!m.IsMarker || (aside[k] && k != end)) continue;
            if (m.IsVolta) {
                for (int p = 15; p > most; --p)
                    if (passesOf[k] & (1u << p)) most = p;
                continue;
            }
            if (!m.IsRepeatEnd) break; // the next section's start
            if (k >= end) {
                size_t next = nextMarker(k);
                if (next >= n || !items[next].IsVolta) break;
            }
        }
        return most;
    };
    // Whether the bracket at `k` is the last of its chain (no bracket follows it, nor one after the
    // repeat end that closes it): after a D.C. or D.S. only the last is played.
    auto lastOfChain = [&](size_t k) {
        for (size_t m = nextMarker(k); m < n; m = nextMarker(m)) {
            if (items[m].IsVolta) return false;
            if (!items[m].IsRepeatEnd) return true;
            size_t next = nextMarker(m);
            return next >= n || !items[next].IsVolta;
        }
        return true;
    };
    const int offBeat = static_cast<int>(NearestInteger(0.9 * volume));

    auto push = [&](uint8_t track, uint8_t kind, double time, uint8_t d1, uint8_t d2) {
        MidiEvent e;
        // Past 2^31 ticks a file could not hold it anyway; the writer refuses such a file.
        e.Tick = static_cast<int32_t>(
            std::clamp<int64_t>(NearestInteger(kTicksPerCrotchet * (time + startOffset)), 0, INT32_MAX));
        e.Track = track;
        e.Kind = kind;
        e.Data1 = d1;
        e.Data2 = d2;
        events.push_back(e);
    };
    auto note = [&](uint8_t track, int key, double on, double off, int velocity) {
        if (key < 0 || key > 127) {
            ++leftOut;
            return;
        }
        push(track, NoteOn, on, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
        push(track, NoteOff, off, static_cast<uint8_t>(key), 0);
    };
    auto voiceTrack = [&](const PerformanceItem& it) {
        return static_cast<uint8_t>(temperament ? 1 : tracks.trackOfPart(it.PartNumber));
    };
    auto emit = [&](const PerformanceItem& it, double at) {
        switch (it.Kind) {
        case 1:
            push(firstKey ? 1 : voiceTrack(it), KeySignature, lastSoundingEnd,
                 static_cast<uint8_t>(static_cast<int8_t>(it.Value1)), 0);
            firstKey = false;
            return;
        case 2:
            push(firstTime ? 1 : voiceTrack(it), TimeSignature, lastSoundingEnd,
                 static_cast<uint8_t>(it.Value1), it.Value2);
            firstTime = false;
            return;
        case 4: // a tempo mark: on the conductor track, where the music under it starts
            push(1, TempoChange, at, static_cast<uint8_t>(it.Value1 & 0xFF),
                 static_cast<uint8_t>((it.Value1 >> 8) & 0xFF));
            return;
        case 0:
            break;
        default:
            return;
        }
        if (it.IsMarker || it.Letter == 'Z' || it.Note.Rest) return;
        uint8_t track = voiceTrack(it);
        if (cues)
            cues->push_back({std::max<int64_t>(0, NearestInteger(kTicksPerCrotchet * (at + startOffset))),
                             it.StaveIndex, PositionKeyX(it.Key)});
        if (it.Tremolo >= 0 && static_cast<size_t>(it.Tremolo) < tremolos.size()) {
            const TremoloNotes& t = tremolos[static_cast<size_t>(it.Tremolo)];
            int count =
                std::max(1, NoteValue256(it.Note.Duration) / NoteValue256(3 + std::clamp(t.bars, 1, 4)));
            for (int r = 0; r < count; ++r) {
                double on = at + r * it.Sounding / count;
                const std::vector<int16_t>& chord = (t.second.empty() || r % 2 == 0) ? t.first : t.second;
                for (int16_t key : chord) note(track, key, on, on + it.Sounding / count, volume);
            }
        } else {
            note(track, it.MidiNote, at, at + it.Sounding, it.Downbeat ? volume : offBeat);
        }
        lastSoundingEnd = at + it.Sounding;
    };

    // D.C. and D.S. send the walk back once; after that Fine ends it, To Coda leads to the coda,
    // repeats already taken are not taken again and first-time bars are passed over.
    bool afterJump = false;
    // Where the section around a repeat inside a bracket stands while that repeat is played.
    struct {
        size_t returnPoint = 0;
        int pass = 1;
    } outer;
    auto firstOf = [&](int nav, size_t from) {
        for (size_t j = from; j < n; ++j)
            if (items[j].Kind == 5 && items[j].Value1 == nav) return j;
        return n;
    };

    size_t i = 0;
    while (i < n) {
        const PerformanceItem& it = items[i];
        if (it.Kind == 5) {
            if (!withRepeats) {
                ++i;
                continue;
            }
            const int nav = it.Value1;
            if ((nav == DaCapo || nav == DalSegno) && !afterJump) {
                const size_t to = nav == DaCapo ? 0 : firstOf(Segno, 0);
                if (to < n) {
                    offset += it.Start - (nav == DaCapo ? 0.0 : items[to].Start);
                    afterJump = true;
                    pass = 1;
                    returnPoint = to;
                    i = to;
                    continue;
                }
            } else if (nav == Fine && afterJump) {
                break;
            } else if (nav == ToCoda && afterJump) {
                const size_t to = firstOf(CodaTarget, i + 1);
                if (to < n) {
                    offset += it.Start - items[to].Start;
                    i = to;
                    continue;
                }
            }
            ++i;
            continue;
        }
        if (!it.Silent || it.Kind != 0) emit(it, it.Start + offset);
        if (!withRepeats || !it.IsMarker) {
            ++i;
            continue;
        }
        if (it.IsVolta) {
            if (afterJump ? lastOfChain(i) : (passesOf[i] & (1u << pass)) != 0) {
                ++i;
                continue;
            }
            // Not this pass's bracket: skip to the bracket that is.
            size_t skipStart = i;
            size_t j = i + 1;
            size_t start = n; // the last repeat start passed
            for (; j < n &&
                   !(items[j].IsMarker && items[j].IsVolta && (afterJump || (passesOf[j] & (1u << pass))));
                 ++j)
                if (items[j].IsMarker && !items[j].IsVolta && !items[j].IsRepeatEnd && !nested[j]) {
                    returnPoint = j + 1;
                    start = j;
                }
            if (j >= n) {
                // No bracket for this pass follows: the music after the repeat end that sent the
                // walk back plays as this pass ("|: A |1 B :| C" plays A B A C), rather than the
                // performance stopping short.
                if (lastJump >= n || lastJump < skipStart) break;
                j = lastJump + 1;
                if (j >= n) break;
                offset -= items[j].Start - items[skipStart].Start;
                pass = 1;
                i = j;
                continue;
            }
            offset -= items[j].Start - items[skipStart].Start;
            // A repeat that starts with the bracket ("|1 A :|: |2 B :|") is played from its first
            // pass, past the bracket this pass found.
            if (start < n && items[start].Start == items[j].Start) {
                pass = 1;
                ++j;
            }
            i = j;
            continue;
        }
        if (it.IsRepeatEnd) {
            // A repeat played more than twice (its times, or the last pass a bracket names) goes back
            // again until it has played them all; after a D.C. or D.S. no repeat is taken again.
            const int passes = std::max(passesOfSection(i), static_cast<int>(it.Value1));
            if (pass < passes && jumps[i] < passes - 1) {
                ++jumps[i];
                lastJump = i;
                offset += it.Start - (returnPoint ? items[returnPoint - 1].Start : 0.0);
                i = returnPoint; // the item after the return point (the first item for the beginning)
                ++pass;
                continue;
            }
            if (nested[i]) {
                // Back in the bracket around it, which plays on; its repeat is taken again when
                // the bracket is played again.
                returnPoint = outer.returnPoint;
                pass = outer.pass;
                if (!afterJump) jumps[i] = 0;
                ++i;
                continue;
            }
            // The section is played out: a later repeat end without a start repeats from here.
            pass = 1;
            returnPoint = i + 1;
            ++i;
            continue;
        }
        if (nested[i]) outer = {returnPoint, pass};
        returnPoint = i + 1; // repeat start
        pass = 1;
        ++i;
    }
    return leftOut;
}

void SortMidiEvents(std::vector<MidiEvent>& events, bool temperament, const TrackSetup* tracks) {
    // Each pitch class has its own channel, and so its own pitch bend. The sort follows the move,
    // so that on each track a note off still comes before the next note on at the same tick.
    if (temperament)
        for (MidiEvent& e : events)
            if (e.Kind == NoteOn || e.Kind == NoteOff) e.Track = static_cast<uint8_t>(e.Data1 % 12 + 2);
    // Tick, track and kind as one number, compared at once.
    auto order = [](const MidiEvent& e) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(e.Tick) ^ 0x80000000u) << 16) |
               (static_cast<uint64_t>(e.Track) << 8) | e.Kind;
    };
    std::stable_sort(events.begin(), events.end(),
                     [&](const MidiEvent& a, const MidiEvent& b) { return order(a) < order(b); });
    // A key struck while it already sounds on its track (a unison of two voices, a short note
    // under a long one), or on another stave of its instrument, is not struck again: the sounding
    // note goes on to the last of their ends, on the track that struck it. Struck twice, the
    // first note off would silence both.
    std::vector<uint16_t> sounding(static_cast<size_t>(kMaxTracks + 1) * 128, 0);
    std::vector<uint8_t> struckOn(sounding.size(), 0);
    size_t kept = 0;
    for (MidiEvent e : events) {
        if (e.Kind == NoteOn || e.Kind == NoteOff) {
            const int track = std::min<int>(e.Track, kMaxTracks);
            const int shared = temperament || !tracks ? 0 : tracks->instrumentOf[static_cast<size_t>(track)];
            const size_t at = static_cast<size_t>(shared ? shared : track) * 128 + (e.Data1 & 127);
            uint16_t& count = sounding[at];
            if (e.Kind == NoteOn) {
                if (count++ > 0) continue;
                struckOn[at] = e.Track;
            } else {
                if (count == 0 || --count > 0) continue;
                e.Track = struckOn[at];
            }
        }
        events[kept++] = e;
    }
    events.resize(kept);
}

} // namespace nv

#include "playback/repeats.h"

#include <algorithm>

#include "model/score.h"
#include "model/strings.h"

namespace nv {

Ebadrepeats::Ebadrepeats(int msgNumber, int staveNumber)
    : std::runtime_error(std::string(MessageText(msg::IncorrectRepeatStructure))), message(msgNumber),
      stave(staveNumber) {}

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
    for (int s = 1; s <= t.Nstaves(); s = t.SystemOf(s).last + 1) {
        const Stave& st = t[s];
        int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Barline) {
                switch (o.barline.Style) {
                case 2: // repeat start
                    if (repeatedEndingStave)
                        throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
                    inSecondTime = false;
                    if (inRepeat) throw Ebadrepeats(msg::ConsecutiveRepeatStarts, s);
                    inRepeat = true;
                    atStart = false;
                    if (firstTimePending) throw Ebadrepeats(msg::FirstTimeThenRepeatStart, s);
                    break;
                case 3: // repeat end
                    if (repeatedEndingStave)
                        throw Ebadrepeats(msg::RepeatEndWithoutStart, repeatedEndingStave);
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
    bool firstPass = true;
    double lastSoundingEnd = 0;
    bool firstKey = true, firstTime = true;
    int leftOut = 0;
    std::vector<int> jumped(n, 0);          // how often each repeat end has sent the walk back
    std::vector<bool> secondTime(n, false); // second-time brackets reached: plain barlines from then on
    size_t lastJump = n;                    // the repeat end that last sent the walk back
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
                    afterJump = firstPass = true;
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
        if (!withRepeats || !it.IsMarker || secondTime[i]) {
            ++i;
            continue;
        }
        if (it.IsVolta) {
            if (firstPass && !afterJump) {
                ++i;
                continue;
            }
            // Second time through: skip from the first-time bar to the second-time bar.
            size_t skipStart = i;
            size_t j = i + 1;
            for (; j < n && !(items[j].IsMarker && items[j].IsVolta && (!secondTime[j] || afterJump)); ++j)
                if (items[j].IsMarker && !items[j].IsVolta && !items[j].IsRepeatEnd) returnPoint = j + 1;
            if (j >= n) {
                // No second-time bar follows: the music after the repeat end that sent the walk
                // back plays as the second time ("|: A |1 B :| C" plays A B A C), rather than
                // the performance stopping short.
                if (lastJump >= n || lastJump < skipStart) break;
                j = lastJump + 1;
                if (j >= n) break;
                offset -= items[j].Start - items[skipStart].Start;
                firstPass = true;
                i = j;
                continue;
            }
            offset -= items[j].Start - items[skipStart].Start;
            secondTime[j] = true; // from now on a plain barline
            firstPass = true;
            i = j;
            continue;
        }
        if (it.IsRepeatEnd) {
            // A repeat played more than twice goes back again until it has played its times.
            const int backs = std::max(1, it.Value1 - 1);
            if ((firstPass || (jumped[i] && !afterJump)) && jumped[i] < backs) {
                ++jumped[i];
                lastJump = i;
                offset += it.Start - (returnPoint ? items[returnPoint - 1].Start : 0.0);
                i = returnPoint; // the item after the return point (the first item for the beginning)
                firstPass = false;
                continue;
            }
            // Second time through: a later repeat end without a start repeats from here.
            firstPass = true;
            returnPoint = i + 1;
            ++i;
            continue;
        }
        returnPoint = i + 1; // repeat start
        firstPass = true;
        ++i;
    }
    return leftOut;
}

void SortMidiEvents(std::vector<MidiEvent>& events, bool temperament) {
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
}

} // namespace nv

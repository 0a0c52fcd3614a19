// Collection: walking a part's staves and turning their notes, rests, signatures, barlines and
// brackets into performance items with pitches, lengths, ties and voices.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/extent.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "playback/perform_work.h"

namespace nv {

namespace {

constexpr uint8_t kCrossSystem = 255;

int octaveShiftOf(uint8_t glyph) {
    switch (glyph) {
    case 146:
        return 12; // 8va
    case 165:
        return -12; // 8vb
    case 242:
        return 24; // 15ma
    default:
        return 0;
    }
}

// The number of a text that follows a metronome sign on its line (within 60 units, as "= 96"
// or "96" after the sign); 0 when there is none.
int metronomeNumber(const PlayStave& st, const PlayObject& sign) {
    const PlayObject* best = nullptr;
    for (const PlayObject& t : st.objects) {
        if (t.Type != ObjectType::Text || t.X < sign.X || t.X > sign.X + 60 || std::abs(t.Y - sign.Y) > 20)
            continue;
        if (!best || t.X < best->X) best = &t;
    }
    if (!best) return 0;
    // The first piece of the text: its length byte and up to eight characters of it are copied.
    const uint8_t* bytes = best->leading;
    const int length = std::min<int>(bytes[3], 8);
    int value = 0, digits = 0;
    for (int i = 0; i < length; ++i) {
        const char c = static_cast<char>(bytes[4 + i]);
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 3) return 0;
        } else if (digits) {
            break;
        } else if (c != ' ' && c != '=') {
            return 0;
        }
    }
    return digits && value >= 1 ? value : 0;
}

// The key of the end of the bar an object stands in: its stave's next barline, or the end of the
// system.
PositionKey barEndKey(const PlayStave& st, size_t i, int sys) {
    for (size_t j = i + 1; j < st.objects.size(); ++j)
        if (st.objects[j].Type == ObjectType::Barline && st.objects[j].X > st.objects[i].X)
            return MakePositionKey(sys, st.objects[j].X);
    return MakePositionKey(sys, 32767);
}

// How often the repeat ending at barline `i` plays its music: a text over the bar before it
// such as "3 times", "3x" or "(4×)"; 2 when none says.
int repeatTimesOf(const PlayStave& st, size_t i) {
    const int barX = st.objects[i].X;
    int fromX = INT_MIN;
    for (size_t j = i; j-- > 0;)
        if (st.objects[j].Type == ObjectType::Barline && st.objects[j].X < barX) {
            fromX = st.objects[j].X;
            break;
        }
    for (const PlayObject& t : st.objects) {
        if (t.Type != ObjectType::Text || t.X <= fromX || t.X >= barX || t.Y >= st.Ycoord ||
            (t.leading[2] & textflag::Continuation))
            continue;
        const std::string_view text(reinterpret_cast<const char*>(t.leading + 4),
                                    std::min<size_t>(t.leading[3], 8));
        if (const int n = RepeatTimesOfText(text)) return n;
    }
    return 2;
}

} // namespace

int RepeatTimesOfText(std::string_view text) {
    size_t k = 0;
    if (k < text.size() && text[k] == '(') ++k;
    int n = 0, digits = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9' && digits < 2; ++k, ++digits)
        n = n * 10 + (text[k] - '0');
    if (!digits || n < 2) return 0;
    while (k < text.size() && text[k] == ' ') ++k;
    const std::string_view rest = text.substr(k);
    // "x", "×" (Windows-1252 0xD7) or "times" (of which the first eight characters are read).
    if (rest.empty()) return 0;
    if (rest[0] == 'x' || rest[0] == 'X' || static_cast<unsigned char>(rest[0]) == 0xD7 ||
        rest.compare(0, std::min<size_t>(rest.size(), 5),
                     std::string_view("times").substr(0, std::min<size_t>(rest.size(), 5))) == 0)
        return n;
    return 0;
}

int NavigationOfText(std::string_view text) {
    std::string t;
    for (char c : text.substr(0, 8)) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    auto starts = [&](std::string_view p) { return t.compare(0, p.size(), p) == 0; };
    if (starts("d.c.") || starts("da capo")) return DaCapo;
    if (starts("d.s.") || starts("dal s")) return DalSegno;
    if (starts("to coda")) return ToCoda;
    if (starts("fine") && (t.size() == 4 || !std::isalpha(static_cast<unsigned char>(t[4])))) return Fine;
    return 0;
}

bool IsVoltaLine(const LineData& line) {
    // The line dialog's first- and second-time presets: solid, horizontal, legs pointing down.
    return line.Dy == 0 && line.Style == 0 && line.LegDirection == 1 && (line.Legs & 3) != 0 &&
           std::abs(line.Dx) > 9;
}

double BarLengthOf(const TimesigData& t) {
    if (t.Display == 1 || t.Display == 2) return 4.0; // common and cut time
    return t.Numerator * 4.0 / (t.Denominator ? t.Denominator : 1);
}

double PerformWork::ownLength(const PlayObject& o) const {
    if (o.FixedLength >= 0) return o.FixedLength;
    if (!o.note.Rest && o.note.Size == 5) return 1.0 / 16; // an acciaccatura takes the least time
    return NotatedLength(o.note);
}

bool PerformWork::isPlayable(const PlayStave& st, int pos) const {
    const PlayObject& o = st.objects[static_cast<size_t>(pos)];
    if (o.note.Rest) return true;
    if (o.note.Stem > 1) return false; // a note without a stem is not played
    switch (o.note.Size) {
    case 0:
        break;
    case 1:
    case 5:
        if (!in.withGrace) return false;
        break;
    default:
        if (!in.timingOnly) return false;
        break;
    }
    if (o.note.Head != 0 && !in.timingOnly) return false;
    return !st.TremoloPartners[static_cast<size_t>(pos)];
}

double PerformWork::tiedLength(const PlayStave& st, int pos, bool& tiedOn) {
    tiedOn = false;
    const PlayStave* curStave = &st;
    const PlayObject* cur = &st.objects[static_cast<size_t>(pos)];
    int curPos = pos;
    double total = ownLength(*cur);
    for (;;) {
        uint8_t right = cur->note.TieRight;
        if (right == 0) break;
        const PlayStave* nextStave = curStave;
        int nextPos = -1;
        if (right == kCrossSystem) {
            // Into the next system: the first note of the same position there that is tied from the left.
            PlayStave* later = stave(nextInPart[static_cast<size_t>(curStave->index)]);
            if (!later) break;
            load(*later); // the next system's music is read before that system is worked on
            nextStave = later;
            for (size_t k = 0; k < nextStave->objects.size(); ++k) {
                const PlayObject& c = nextStave->objects[k];
                if (c.isNote() && c.note.Pitch == cur->note.Pitch && c.note.TieLeft == kCrossSystem) {
                    nextPos = static_cast<int>(k);
                    break;
                }
            }
        } else {
            nextPos = curStave->positionOfSlot(right);
            if (nextPos <= curPos) break; // ties run forwards; anything else is a broken link
        }
        if (nextPos < 0) break;
        const PlayObject& linked = nextStave->objects[static_cast<size_t>(nextPos)];
        if (!linked.isNote() || linked.note.Pitch != cur->note.Pitch) break;
        total += ownLength(linked);
        tiedOn = true;
        cur = &linked;
        curStave = nextStave;
        curPos = nextPos;
    }
    return total;
}

bool PerformWork::tiedFromLeft(const PlayStave& st, const PlayObject& o, bool chainStart) const {
    uint8_t left = o.note.TieLeft;
    if (left == 0) return false;
    // A tie from the previous system counts only when that system is part of this performance,
    // and when a note there at this position is tied on into this system (a slur that crosses
    // the systems leaves the same link on a note of another position, which sounds).
    if (left == kCrossSystem) {
        if (chainStart) return false;
        const size_t at = static_cast<size_t>(st.index);
        const int prev = at < prevInPart.size() ? prevInPart[at] : 0;
        if (prev < 1 || prev > score.staves.Nstaves()) return true;
        const Stave& before = score.staves[prev];
        for (int k = 1; k <= std::min<int>(before.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& p = before.Objects[k];
            if (p.isNote() && !p.note.Rest && p.note.TieRight == kCrossSystem && p.note.Pitch == o.note.Pitch)
                return true;
        }
        return false;
    }
    if (left > kMaxEditObjects) return false;
    const PlayObject* p = st.atSlot(left);
    return p && p->isNote() && p->note.Pitch == o.note.Pitch;
}

int PerformWork::octaveEndOf(const PlayStave& st, int pos) const {
    const PlayObject& sign = st.objects[static_cast<size_t>(pos)];
    int reach = metrics.glyphWidth(sign.Glyph, false) + 20;
    // The nearest near-horizontal line starting by the sign carries the shift to its end.
    const PlayObject* line = nullptr;
    for (const PlayObject& o : st.objects) {
        if (o.Type != ObjectType::Line || std::abs(o.line.Dy) >= 3) continue;
        int d = std::abs(o.X - sign.X);
        if (d > reach) continue;
        if (!line || d < std::abs(line->X - sign.X)) line = &o;
    }
    if (line) return std::max<int>(line->X, line->X + line->line.Dx);
    return sign.X + metrics.inkRight(sign.Glyph, false);
}

int PerformWork::midiAt(const PlayStave& st, int pos) const {
    const InForce& f = inForce[static_cast<size_t>(st.index)];
    PitchState state;
    state.clef = f.clef;
    state.key = f.hasKey ? f.key : st.ImpliedKey;
    for (int i = 0; i <= pos; ++i) {
        const PlayObject& o = st.objects[static_cast<size_t>(i)];
        if (state.octave != 0 && o.X > state.octaveEnd) state.octave = 0;
        switch (o.Type) {
        case ObjectType::Clef:
            state.clef = o.clef.Clef <= Percussion ? int{o.clef.Clef} : int{Treble};
            state.clearAccidentals();
            break;
        case ObjectType::Keysig:
            state.key = std::clamp<int>(o.keysig.Key, -7, 7);
            break;
        case ObjectType::Barline:
            state.clearAccidentals();
            break;
        case ObjectType::Accidental:
            state.accidentals[static_cast<size_t>(o.accidental.Step + 128)] =
                static_cast<uint8_t>(std::clamp<int>(o.accidental.Kind, -2, 2) + 16);
            break;
        case ObjectType::Tilde:
            if (int shift = octaveShiftOf(o.Glyph)) {
                state.octave = shift;
                state.octaveEnd = octaveEndOf(st, i);
            }
            break;
        default:
            break;
        }
    }
    const PlayObject& o = st.objects[static_cast<size_t>(pos)];
    return state.pitchOf(o.note.Pitch) + st.Transpose + state.octave;
}

int PerformWork::tremoloOf(const PlayStave& st, int pos, const PitchState& state) {
    const PlayObject& o = st.objects[static_cast<size_t>(pos)];
    TremoloNotes t;
    if (o.note.BeamOn != 0) {
        const PlayStave* other = stave(st.index + (o.note.BeamOnUp ? -1 : o.note.BeamOnDown ? 1 : 0));
        int ppos = other ? other->positionOfSlot(o.note.BeamOn) : -1;
        if (ppos >= 0) {
            const PlayObject& p = other->objects[static_cast<size_t>(ppos)];
            if (p.isNote() && p.note.BeamBack && p.note.Tremulobars && p.note.BeamStemA) {
                t.bars = std::clamp<int>(p.note.Tremulobars, 1, 4);
                for (const PlayObject& m : st.objects)
                    if (m.isNote() && m.X == o.X && m.note.Stem == o.note.Stem)
                        t.first.push_back(
                            static_cast<int16_t>(state.pitchOf(m.note.Pitch) + st.Transpose + state.octave));
                for (size_t k = 0; k < other->objects.size(); ++k) {
                    const PlayObject& m = other->objects[k];
                    if (m.isNote() && m.X == p.X && m.note.Stem == p.note.Stem)
                        t.second.push_back(static_cast<int16_t>(midiAt(*other, static_cast<int>(k))));
                }
                out.tremolos.push_back(std::move(t));
                return static_cast<int>(out.tremolos.size()) - 1;
            }
        }
    }
    if (o.note.Tremulobars != 0 && o.note.BeamStemB) {
        t.bars = std::clamp<int>(o.note.Tremulobars, 1, 4);
        t.first.push_back(static_cast<int16_t>(state.pitchOf(o.note.Pitch) + st.Transpose + state.octave));
        out.tremolos.push_back(std::move(t));
        return static_cast<int>(out.tremolos.size()) - 1;
    }
    return -1;
}

void PerformWork::performSystem(int top, int bottom) {
    for (int s = top; s <= bottom; ++s) load(*stave(s));
    // 8. Barlines on every stave of the system, and rests that last their bar.
    if (top <= prepLast) {
        copySystemBarlines(top, bottom);
        prepareFullBarRests(std::max(top, first), std::min(bottom, prepLast));
    }
    // 11..13.
    propagateStaccato(top, bottom);
    if (top <= prepLast) alignSystem(top, bottom);
    markTremoloPartners(top, bottom);

    // 14. Each part's stave of this system; clef, key and bar length carry on from the last.
    for (int s = top; s <= bottom; ++s) {
        int head = m_chainHead[static_cast<size_t>(s)];
        if (head == 0) continue;
        PlayStave& st = *stave(s);
        Part& part = m_parts[static_cast<size_t>(head - copyFirst)];
        const bool own = twoPartsOf(st);
        if (s == head) part.twoParts = own;
        if (part.twoParts || own) assignRestVoices(st);
        collectStave(st, s == head, part.state, part.barLength);
    }
    if (top > systemLast(first))
        for (int s = top; s <= bottom; ++s) unload(*stave(s));
}

void PerformWork::collectStave(PlayStave& st, bool chainStart, PitchState& state, double& barLength) {
    const int s = st.index;
    const int sys = systemNumber[static_cast<size_t>(s)];
    // The top stave played in each system carries the system's time signatures, repeat signs and
    // empty bars: the system's first stave, or the range's first when the staves above it are not
    // played.
    const bool leads = systemPosition[static_cast<size_t>(s)] == systemPosition[static_cast<size_t>(first)];
    const int mainPart = 2 * (systemPosition[static_cast<size_t>(s)] - 1) + 1;

    state.clearAccidentals();
    state.octave = 0;
    bool firstNote = true;
    bool haveFirstX = false;
    int firstX = 0;
    int prevBarX = 0;
    PositionKey prevNoteKey = INT32_MIN;

    // Where the stave has notes of both stem directions at one x.
    std::vector<int>& bothStems = m_bothStems;
    bothStems.clear();
    {
        std::vector<std::pair<int, int>>& stems = m_stems;
        stems.clear();
        for (const PlayObject& o : st.objects)
            if (o.isNote() && o.note.Stem <= 1) stems.emplace_back(o.X, o.note.Stem);
        if (!std::is_sorted(stems.begin(), stems.end())) std::sort(stems.begin(), stems.end());
        for (size_t i = 1; i < stems.size(); ++i)
            if (stems[i].first == stems[i - 1].first && stems[i].second != stems[i - 1].second)
                bothStems.push_back(stems[i].first);
    }
    auto hasBothStems = [&](int x) { return std::binary_search(bothStems.begin(), bothStems.end(), x); };

    // The two-voice clocks: how long each voice still has to run.
    bool split = false;
    double T[2] = {0, 0};
    bool havePrev = false;
    PositionKey prevK = 0;
    int prevS = 0;
    double prevL = 0;

    auto clearOnBarKey = [&](PositionKey key) {
        if (leads || BarKeyList.empty()) return;
        auto it = std::upper_bound(BarKeyList.begin(), BarKeyList.end(), prevNoteKey);
        if (it != BarKeyList.end() && *it <= key) state.clearAccidentals();
        prevNoteKey = key;
    };
    auto base = [&](const PlayObject& o) {
        PerformanceItem it;
        it.Key = MakePositionKey(sys, o.X);
        it.PartNumber = static_cast<int16_t>(mainPart);
        it.StaveIndex = static_cast<int16_t>(s);
        it.ObjectIndex = o.Slot;
        return it;
    };

    for (size_t i = 0; i < st.objects.size(); ++i) {
        PlayObject& o = st.objects[i];
        if (state.octave != 0 && o.X > state.octaveEnd) state.octave = 0;
        switch (o.Type) {
        case ObjectType::Clef:
            state.clef = o.clef.Clef <= Percussion ? int{o.clef.Clef} : int{Treble};
            state.clearAccidentals();
            break;
        case ObjectType::Keysig: {
            PerformanceItem it = base(o);
            it.Kind = 1;
            it.Silent = true;
            it.Value1 = static_cast<int16_t>(std::clamp<int>(o.keysig.Key, -7, 7));
            state.key = it.Value1;
            out.items.push_back(it);
            break;
        }
        case ObjectType::Text:
            // "D.C.", "D.S.", "Fine" and "To Coda" written over the leading stave.
            if (leads && in.withRepeats && !(o.leading[2] & textflag::Continuation) && o.Y < st.Ycoord) {
                const std::string_view piece(reinterpret_cast<const char*>(o.leading + 4),
                                             std::min<size_t>(o.leading[3], 8));
                if (const int nav = NavigationOfText(piece)) {
                    PerformanceItem it = base(o);
                    it.Kind = 5;
                    it.Silent = true;
                    it.Value1 = static_cast<int16_t>(nav);
                    it.Key = barEndKey(st, i, sys);
                    out.items.push_back(it);
                }
            }
            break;
        case ObjectType::Timesig:
            barLength = BarLengthOf(o.timesig);
            if (leads) {
                PerformanceItem it = base(o);
                it.Kind = 2;
                it.Silent = true;
                it.Value1 = o.timesig.Numerator;
                it.Value2 = o.timesig.Denominator;
                it.BarLength = barLength;
                out.items.push_back(it);
            }
            break;
        case ObjectType::Barline: {
            const int style = o.barline.Style;
            const bool closesBar = style == 0 || style == 1;
            const PositionKey key = MakePositionKey(sys, o.X);
            if (leads && closesBar && !barHasNotes(s, prevBarX, o.X)) {
                // An empty bar still takes its time.
                PerformanceItem rest = base(o);
                rest.ObjectIndex = 0;
                rest.Key = MakePositionKey(sys, (prevBarX + o.X) / 2);
                rest.Letter = 'Z';
                rest.Note.Rest = 1;
                rest.Note.Stem = 2;
                rest.OwnLength = rest.TiedLength = rest.Sounding = barLength;
                rest.Downbeat = true;
                out.items.push_back(rest);
            }
            if (closesBar) {
                PerformanceItem it = base(o);
                it.Kind = 3;
                it.Silent = true;
                out.items.push_back(it);
            }
            state.clearAccidentals();
            firstNote = true;
            haveFirstX = false;
            prevBarX = o.X;
            if (leads) {
                BarKeyList.push_back(key);
                if (in.withRepeats && style >= 2 && style <= 4) {
                    auto marker = [&](bool end) {
                        PerformanceItem m = base(o);
                        m.Silent = true;
                        m.IsMarker = true;
                        m.IsRepeatEnd = end;
                        if (end) m.Value1 = static_cast<int16_t>(repeatTimesOf(st, i));
                        out.items.push_back(m);
                    };
                    if (style == 3 || style == 4) marker(true);
                    if (style == 2 || style == 4) marker(false);
                }
            }
            break;
        }
        case ObjectType::Accidental:
            clearOnBarKey(MakePositionKey(sys, o.X));
            state.accidentals[static_cast<size_t>(o.accidental.Step + 128)] =
                static_cast<uint8_t>(std::clamp<int>(o.accidental.Kind, -2, 2) + 16);
            break;
        case ObjectType::Line:
            if (IsVoltaLine(o.line)) {
                PositionKey key = MakePositionKey(sys, std::min<int>(o.X, o.X + o.line.Dx));
                // One marker per position, however many staves draw the bracket.
                if (m_voltaKeys.insert(key).second) {
                    PerformanceItem m = base(o);
                    m.Key = key;
                    m.Silent = true;
                    m.IsMarker = true;
                    m.IsVolta = true;
                    m.Value1 = static_cast<int16_t>(VoltaPasses(score.staves[st.index], o.Slot));
                    out.items.push_back(m);
                }
            }
            break;
        case ObjectType::Tilde:
            if (int shift = octaveShiftOf(o.Glyph)) {
                state.octave = shift;
                state.octaveEnd = octaveEndOf(st, static_cast<int>(i));
            }
            // Segno and coda signs over the leading stave: where D.S. and To Coda go (a coda
            // sign is also the To Coda that leads to a later one); D.C. and D.S. signs.
            if (leads && in.withRepeats &&
                (o.Glyph == glyph::kSEGNO1 || o.Glyph == glyph::kSEGNO2 || o.Glyph == glyph::kdc ||
                 o.Glyph == glyph::kds)) {
                PerformanceItem it = base(o);
                it.Kind = 5;
                it.Silent = true;
                it.Value1 = o.Glyph == glyph::kSEGNO2 ? Segno
                            : o.Glyph == glyph::kdc   ? DaCapo
                            : o.Glyph == glyph::kds   ? DalSegno
                                                      : CodaTarget;
                if (it.Value1 == DaCapo || it.Value1 == DalSegno) it.Key = barEndKey(st, i, sys);
                out.items.push_back(it);
                if (it.Value1 == CodaTarget) {
                    it.Value1 = ToCoda;
                    it.Key = barEndKey(st, i, sys);
                    out.items.push_back(it);
                }
            }
            // A metronome mark (the crotchet-equals sign and a number just after it) over the
            // leading stave sets the tempo from there on.
            if (leads && o.Glyph == glyph::kCROTEQAL)
                if (int bpm = metronomeNumber(st, o)) {
                    PerformanceItem it = base(o);
                    it.Kind = 4;
                    it.Silent = true;
                    it.Value1 = static_cast<int16_t>(bpm);
                    out.items.push_back(it);
                }
            break;
        case ObjectType::Note: {
            const PositionKey key = MakePositionKey(sys, o.X);
            clearOnBarKey(key);
            if (!isPlayable(st, static_cast<int>(i))) break;
            PerformanceItem it = base(o);
            it.Note = o.note;
            it.OwnLength = ownLength(o);
            if (o.note.Rest) {
                it.TiedLength = it.Sounding = it.OwnLength;
                it.Letter = 'Z';
            } else {
                bool tiedOn = false;
                it.TiedLength = tiedLength(st, static_cast<int>(i), tiedOn);
                it.TiedOn = tiedOn;
                it.Sounding = it.TiedLength;
                if (o.note.TieRight == 0)
                    it.Sounding = it.TiedLength - it.OwnLength * (1 - StaccatoFraction(o.note.Stacc));
                if (tiedFromLeft(st, o, chainStart)) {
                    it.Silent = true;
                    it.Sounding = 0;
                }
                it.MidiNote = static_cast<int16_t>(state.pitchOf(o.note.Pitch) + st.Transpose + state.octave);
                it.Letter = NoteLetter(state.clef, o.note.Pitch);
                it.Tremolo = tremoloOf(st, static_cast<int>(i), state);
            }

            // Voices: a stave splits where stems part at one x, until both voices end together.
            const int stem = o.note.Stem == 1 ? 1 : 0;
            const double L = it.OwnLength;
            if (!havePrev) {
                prevK = key - 1;
                prevS = stem;
                prevL = 0;
            }
            if (split && key != prevK) {
                T[0] -= prevL;
                T[1] -= prevL;
            }
            if (key == prevK && stem != prevS) {
                split = true;
                if (prevS == 0)
                    T[0] = prevL, T[1] = L;
                else
                    T[0] = L, T[1] = prevL;
            } else if (key != prevK && hasBothStems(o.X)) {
                split = true;
                T[0] = stem == 0 ? L : 0;
                T[1] = stem == 1 ? L : 0;
            }
            if (split && key != prevK) {
                if (std::abs(T[0] - T[1]) < 1e-9) {
                    split = false;
                    T[0] = T[1] = 0;
                } else {
                    T[stem] += L;
                }
            }
            if (!split) T[0] = T[1] = 0;
            if (split && stem == 1) it.PartNumber = static_cast<int16_t>(mainPart + 1);
            havePrev = true;
            prevK = key;
            prevS = stem;
            prevL = L;

            // The notes of the bar's first column are its downbeat.
            if (firstNote) {
                if (!haveFirstX) {
                    haveFirstX = true;
                    firstX = o.X;
                }
                if (o.X == firstX)
                    it.Downbeat = true;
                else
                    firstNote = false;
            }
            out.items.push_back(it);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace nv

#include "playback/perform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/midi_writer.h"
#include "playback/perform_work.h"

namespace nv {

namespace {

constexpr std::array<double, 8> kValues = {8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625};
constexpr std::array<double, 4> kDots = {1, 1.5, 1.75, 1.875};
constexpr std::array<double, 5> kStaccato = {91.0 / 96, 5.0 / 8, 5.0 / 16, 5.0 / 8, 5.0 / 16};

struct ClefScale {
    int middle;
    std::array<int, 7> steps;
};
constexpr std::array<ClefScale, 5> kClefScales = {{
    {71, {0, 1, 3, 5, 6, 8, 10}}, // treble: B on the middle line
    {50, {0, 2, 3, 5, 7, 9, 10}}, // bass: D
    {60, {0, 2, 4, 5, 7, 9, 11}}, // alto: C
    {57, {0, 2, 3, 5, 7, 8, 10}}, // tenor: A
    {71, {0, 1, 3, 5, 6, 8, 10}}, // neutral: placed as treble
}};

int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
int floorMod(int a, int b) {
    return a - b * floorDiv(a, b);
}

} // namespace

double NoteValue(int duration) {
    return kValues[static_cast<size_t>(std::clamp(duration, 0, 7))];
}
int NoteValue256(int duration) {
    return 2048 >> std::clamp(duration, 0, 7);
}

double NotatedLength(const PlayNote& n) {
    double len = NoteValue(n.Duration) * kDots[std::min<size_t>(n.Dots, 3)];
    // n notes in the time of d; a ratio with a zero side is no modification.
    if (n.DurModNum != 0 && n.DurModDen != 0) len = len * n.DurModDen / n.DurModNum;
    return len;
}

double StaccatoFraction(int stacc) {
    return (stacc >= 0 && stacc <= 4) ? kStaccato[static_cast<size_t>(stacc)] : kStaccato[0];
}

int NaturalMidiNote(int clef, int pitch) {
    const ClefScale& c = kClefScales[static_cast<size_t>((clef >= 0 && clef <= 4) ? clef : 0)];
    return c.middle + c.steps[static_cast<size_t>(floorMod(pitch, 7))] + 12 * floorDiv(pitch, 7);
}

int KeyAlteration(int sharps, char letter) {
    static constexpr char kSharps[] = "FCGDAEB";
    static constexpr char kFlats[] = "BEADGCF";
    if (sharps > 0) {
        for (int i = 0; i < std::min(sharps, 7); ++i)
            if (kSharps[i] == letter) return 1;
    } else if (sharps < 0) {
        for (int i = 0; i < std::min(-sharps, 7); ++i)
            if (kFlats[i] == letter) return -1;
    }
    return 0;
}

int64_t NearestInteger(double v) {
    // What llround gives, without the library call for every event of a long file: the part
    // after the point is exact, so a half is seen as a half.
    if (!(std::fabs(v) < 4.0e15)) return static_cast<int64_t>(std::llround(v));
    auto whole = static_cast<int64_t>(v);
    const double part = v - static_cast<double>(whole);
    if (part >= 0.5)
        ++whole;
    else if (part <= -0.5)
        --whole;
    return whole;
}

PlayNote PlayNote::From(const NoteData& n) {
    static_assert(offsetof(NoteData, DurModDen) == sizeof(PlayNote) - 1 &&
                      offsetof(NoteData, Stacc) == offsetof(PlayNote, Stacc) &&
                      offsetof(NoteData, Size) == offsetof(PlayNote, Size) &&
                      offsetof(NoteData, Head) == offsetof(PlayNote, Head) &&
                      offsetof(NoteData, Tremulobars) == offsetof(PlayNote, Tremulobars),
                  "a PlayNote is the leading fields of a NoteData");
    PlayNote p;
    std::memcpy(static_cast<void*>(&p), &n, sizeof p);
    return p;
}

int TrackSetup::trackOfPart(int part) const {
    if (part >= 1 && part < static_cast<int>(table.size()) && table[static_cast<size_t>(part)] != 0)
        return table[static_cast<size_t>(part)];
    return count; // a part beyond the first system's staves shares the last track
}

void PlayStave::reindex() {
    slotIndex.assign(256, -1);
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].Slot != 0) slotIndex[objects[i].Slot] = static_cast<int16_t>(i);
}

const PlayObject* PlayStave::atSlot(int slot) const {
    int pos = positionOfSlot(slot);
    return pos >= 0 ? &objects[static_cast<size_t>(pos)] : nullptr;
}

int PitchState::pitchOf(int position) const {
    int midi = NaturalMidiNote(clef, position);
    uint8_t acc = accidentals[static_cast<size_t>(std::clamp(position + 128, 0, 255))];
    if (acc >= 14 && acc <= 18) return midi + (acc - 16);
    if (clef == Percussion) return midi;
    return midi + KeyAlteration(key, NoteLetter(clef, position));
}

namespace {
// A performance given no glyph sizes (the batch tool's) measures octave signs with the provisional
// ones.
const ProvisionalMetrics kProvisionalSizes;
} // namespace

PerformWork::PerformWork(const Score& s, const PerformInput& input, const PerformSettings& settings,
                         UserDialogs& dialogs, Performance& result)
    : score(s), in(input), ui(dialogs), out(result),
      metrics(settings.metrics ? *settings.metrics : kProvisionalSizes), staveStates(settings.staveStates) {
    temperament = settings.temperament >= 0 ? settings.temperament : score.header.Temperament;
    if (temperament < 0 || temperament > 4) temperament = 0; // a value from outside the table plays equal
    defaultInstrument = std::clamp(settings.defaultInstrument, 0, 129);
    instrument = std::clamp(input.instrument, 0, 129);
}

PlayStave* PerformWork::stave(int s) {
    if (s < copyFirst || s > copyLast) return nullptr;
    return &staves[static_cast<size_t>(s - copyFirst)];
}

const PlayStave* PerformWork::stave(int s) const {
    if (s < copyFirst || s > copyLast) return nullptr;
    return &staves[static_cast<size_t>(s - copyFirst)];
}

int PerformWork::systemFirst(int s) const {
    return s - systemPosition[static_cast<size_t>(s)] + 1;
}

int PerformWork::systemLast(int s) const {
    return score.staves.SystemOf(s).last;
}

void PerformWork::computeLinks() {
    if (const StaveStateCache::Links* kept = staveStates ? staveStates->links(N) : nullptr) {
        systemNumber = kept->systemNumber;
        systemPosition = kept->systemPosition;
        nextInPart = kept->nextInPart;
        prevInPart = kept->prevInPart;
        return;
    }
    const StaveTable& t = score.staves;
    auto n = static_cast<size_t>(N + 1);
    systemNumber.assign(n, 0);
    systemPosition.assign(n, 0);
    nextInPart.assign(n, 0);
    prevInPart.assign(n, 0);
    int number = 1;
    for (int s = 1; s <= N;) {
        int firstOfSystem = s;
        int lastOfSystem = s;
        while (lastOfSystem < N && t[lastOfSystem].JoinNext) ++lastOfSystem;
        for (int k = firstOfSystem; k <= lastOfSystem; ++k) {
            int pos = k - firstOfSystem + 1;
            systemPosition[static_cast<size_t>(k)] = static_cast<uint16_t>(pos);
            systemNumber[static_cast<size_t>(k)] = static_cast<uint16_t>(number);
            int j = lastOfSystem + pos;
            if (j <= N) {
                nextInPart[static_cast<size_t>(k)] = static_cast<uint16_t>(j);
                prevInPart[static_cast<size_t>(j)] = static_cast<uint16_t>(k);
            }
        }
        s = lastOfSystem + 1;
        ++number;
    }
    if (staveStates) staveStates->keepLinks({systemNumber, systemPosition, nextInPart, prevInPart});
}

void PerformWork::copyStaves() {
    staves.clear();
    staves.resize(static_cast<size_t>(copyLast - copyFirst + 1));
    for (int s = copyFirst; s <= copyLast; ++s) {
        const Stave& src = score.staves[s];
        PlayStave& st = *stave(s);
        st.index = s;
        st.Ycoord = src.Ycoord;
        // An instrument number past Silence (from a damaged file) means none.
        st.InstrumentUp = src.InstrumentUp <= 129 ? src.InstrumentUp : 0;
        st.InstrumentDown = src.InstrumentDown <= 129 ? src.InstrumentDown : 0;
        st.Transpose = src.Transpose;
        st.ImpliedKey = static_cast<int8_t>(src.ImpliedKey);
        st.PlaySelected = s >= first && s <= last;
        st.InFirstSystem = s >= copyFirst && s <= systemLast(first);
    }
}

void PerformWork::load(PlayStave& st) {
    if (st.loaded) return;
    st.loaded = true;
    const Stave& src = score.staves[st.index];
    int n = std::min<int>(src.Nobjec, kSlots - 1);
    if (st.objects.capacity() == 0 && !m_spareObjects.empty()) {
        st.objects = std::move(m_spareObjects.back());
        m_spareObjects.pop_back();
    }
    st.objects.clear();
    st.objects.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = src.Objects[k];
        if (o.Type == ObjectType::Nothing) continue;
        PlayObject p;
        p.X = o.X;
        p.Y = o.Y;
        p.Type = o.Type;
        p.Glyph = o.Glyph;
        p.Slot = static_cast<uint8_t>(k);
        std::memcpy(p.leading, o.Data, sizeof p.leading); // the kinds' views read these bytes
        if (o.Type == ObjectType::Note) {
            p.note = PlayNote::From(o.note);
            if (p.note.Stem == 3) p.note.Stem = p.note.Pitch >= 0 ? 1 : 0;
        }
        st.objects.push_back(p);
    }
    st.TremoloPartners.assign(st.objects.size(), false);
    st.reindex();
}

void PerformWork::unload(PlayStave& st) {
    st.loaded = false;
    // The list is kept for a stave of a later system, a few at most.
    if (m_spareObjects.size() < 64 && st.objects.capacity() > 0)
        m_spareObjects.push_back(std::move(st.objects));
    std::vector<PlayObject>().swap(st.objects);
    std::vector<bool>().swap(st.TremoloPartners);
    std::vector<int16_t>().swap(st.slotIndex);
}

StaveStateCache::State StaveStateCache::Scan(const Score& score, int s, const State& before) {
    State f = before;
    const Stave& src = score.staves[s];
    int n = std::min<int>(src.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = src.Objects[k];
        if (o.Type == ObjectType::Clef) {
            f.clef = o.clef.Clef <= Percussion ? int{o.clef.Clef} : int{Treble};
        } else if (o.Type == ObjectType::Keysig) {
            f.hasKey = true;
            f.key = std::clamp<int>(o.keysig.Key, -7, 7);
        } else if (o.Type == ObjectType::Timesig) {
            f.hasTime = true;
            f.barLength = BarLengthOf(o.timesig);
        }
    }
    return f;
}

const StaveStateCache::State& StaveStateCache::atEnd(const Score& score, int s, int last,
                                                     const std::vector<uint16_t>& prevInPart) {
    // A score of another size is another score: start again.
    if (m_staves != score.Nstaves()) {
        m_atEnd.assign(1, State{});
        m_done = 0;
        m_staves = score.Nstaves();
    }
    for (int t = m_done + 1; t <= last; ++t) {
        const int p = prevInPart[static_cast<size_t>(t)];
        const State before = p ? m_atEnd[static_cast<size_t>(p)] : State{};
        m_atEnd.push_back(Scan(score, t, before));
    }
    m_done = std::max(m_done, last);
    return m_atEnd[static_cast<size_t>(std::clamp(s, 0, m_done))];
}

void PerformWork::computeInForce() {
    // What a stave starts with is what the stave before it in its part ended with.
    std::vector<InForce> atEnd(static_cast<size_t>(copyLast + 1));
    inForce.assign(static_cast<size_t>(copyLast + 1), InForce{});
    // The staves before the copy are only read for what they end with; a shared cache keeps
    // that from one system to the next.
    const int from = staveStates && copyFirst > 1 ? copyFirst : 1;
    for (int s = from; s <= copyLast; ++s) {
        int p = prevInPart[static_cast<size_t>(s)];
        InForce f = !p         ? InForce{}
                    : p < from ? staveStates->atEnd(score, p, from - 1, prevInPart)
                               : atEnd[static_cast<size_t>(p)];
        inForce[static_cast<size_t>(s)] = f;
        atEnd[static_cast<size_t>(s)] = StaveStateCache::Scan(score, s, f);
    }
}

bool PerformWork::run() {
    const StaveTable& t = score.staves;
    N = t.Nstaves();
    if (N < 1) {
        if (!in.quiet) ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToPlay)));
        return false;
    }
    first = std::clamp(in.firstStave, 1, N);
    StaveTable::Range firstSystem = t.SystemOf(first);
    last = std::clamp(in.lastStave, first, firstSystem.last);
    int effectiveLast = in.toEnd ? N : last;

    // 2. Anything to play?
    bool anyNote = false;
    for (int s = first; s <= effectiveLast && !anyNote; ++s) {
        const Stave& st = t[s];
        int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n && !anyNote; ++k) anyNote = st.Objects[k].isNote();
    }
    if (!anyNote) {
        if (!in.quiet) ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToPlay)));
        return false;
    }

    // 3. Derived stave fields.
    computeLinks();

    // 5. Unless continuing to the end, the performance stops at the end of the system, or of the page.
    int page = t[first].PageNum;
    int pageLast = first;
    while (pageLast < N && t[pageLast + 1].PageNum <= page) ++pageLast;
    if (!in.toEnd) {
        if (in.rangeKind <= ThisSystem) {
            for (int s = first; s <= last; ++s) nextInPart[static_cast<size_t>(s)] = 0;
        } else if (in.rangeKind == ThisPage) {
            StaveTable::Range lastSystem = t.SystemOf(pageLast);
            for (int s = lastSystem.first; s <= lastSystem.last; ++s) nextInPart[static_cast<size_t>(s)] = 0;
        }
    }
    if (in.toEnd || in.rangeKind == WholePiece)
        prepLast = N;
    else if (in.rangeKind == ThisPage)
        prepLast = std::max(pageLast, last);
    else
        prepLast = last;
    copyFirst = firstSystem.first;
    copyLast = t.SystemOf(prepLast).last;

    // 6. The private copy that the rest of the work changes: one system at a time, so that a long
    // score costs what its performance costs and not a second copy of the score.
    copyStaves();
    computeInForce();
    const int firstSystemLast = systemLast(first);
    for (int s = copyFirst; s <= firstSystemLast; ++s) load(*stave(s));

    // 4. A temperament plays one instrument: the first the system names when none was chosen.
    if (temperament != 0 && instrument == 0) {
        for (int s = firstSystem.first; s <= firstSystem.last && instrument == 0; ++s)
            instrument = t[s].InstrumentUp <= 129 ? t[s].InstrumentUp : 0;
    }

    // 7. Two-part staves; a stems-down voice without an instrument plays the stave's.
    for (int s = first; s <= (in.toEnd ? N : last); ++s) {
        PlayStave& st = *stave(s);
        st.TwoParts = st.loaded ? twoPartsOf(st) : StaveHasTwoParts(t[s]);
        if (st.InstrumentDown == 0 && st.InstrumentUp != 0) st.InstrumentDown = st.InstrumentUp;
    }

    // 9. A part that has two voices anywhere gets the second voice's track from the start.
    if (in.toEnd) {
        for (int s = first; s <= last; ++s) {
            PlayStave& st = *stave(s);
            for (int c = nextInPart[static_cast<size_t>(s)]; c != 0 && !st.TwoParts;
                 c = nextInPart[static_cast<size_t>(c)])
                if (const PlayStave* later = stave(c); later && later->TwoParts) st.TwoParts = true;
        }
    }

    // 10.
    allocateTracks();

    // The parts played: each selected stave of the first system and the rest of its chain.
    m_chainHead.assign(static_cast<size_t>(copyLast + 1), 0);
    m_parts.assign(static_cast<size_t>(firstSystemLast - copyFirst + 1), Part{});
    size_t estimate = 64;
    for (int s = firstSystem.first; s <= firstSystem.last; ++s) {
        if (!stave(s)->PlaySelected) continue;
        for (int c = s; c != 0 && c <= copyLast; c = nextInPart[static_cast<size_t>(c)]) {
            m_chainHead[static_cast<size_t>(c)] = static_cast<uint16_t>(s);
            // Room for its items: its objects, and the barlines it may be given.
            const Stave& src = t[c];
            estimate += std::min<int>(src.Nobjec, kSlots - 1);
            const Stave& head = t[systemFirst(c)];
            if (c != systemFirst(c)) estimate += std::min<int>(head.Nobjec, kSlots - 1) / 4;
        }
        const InForce& f = inForce[static_cast<size_t>(s)];
        Part& part = m_parts[static_cast<size_t>(s - copyFirst)];
        part.state.clef = f.clef;
        part.state.key = f.hasKey ? f.key : stave(s)->ImpliedKey;
        part.barLength = f.barLength;
    }
    out.items.reserve(estimate);

    // 8, 11..14, system by system.
    for (int s = copyFirst; s <= copyLast; s = systemLast(s) + 1) performSystem(s, systemLast(s));
    if (!std::is_sorted(BarKeyList.begin(), BarKeyList.end()))
        std::sort(BarKeyList.begin(), BarKeyList.end());

    // 15.
    out.assumedFourFour = assumedFourFour;
    if (assumedFourFour && !in.quiet)
        ui.show(MsgKind::Warning, std::string(MessageText(msg::FourFourAssumed)));

    // 16, 17.
    columnTiming();
    if (in.alignToBar) upbeatOffset();

    // 18. Repeats, tracks and events.
    if (in.withRepeats) {
        try {
            CheckRepeatStructure(score);
        } catch (const Ebadrepeats& e) {
            if (!in.quiet)
                ui.show(MsgKind::Error, Message(e.message, e.stave) + "\n\n" +
                                            std::string(MessageText(msg::PlaybackAborted)) + "\n");
            return false;
        }
    }
    if (in.timingOnly || in.itemsOnly) return true;
    if (in.eventsOnly) {
        // The walk needs the items alone: the columns and the staves' copies go first.
        std::vector<TimeColumn>().swap(out.columns);
        std::vector<PlayStave>().swap(staves);
        copyLast = copyFirst - 1; // no stave is found any more
    }
    makeEvents();
    if (out.notesOutOfRange > 0 && !in.quiet)
        ui.show(MsgKind::Warning, Message(msg::NotesOutOfRange, out.notesOutOfRange));
    if (in.noFile) return true;

    // 19.
    std::string error;
    if (in.midiBytes) {
        if (!PerformanceFileBytes(out, *in.midiBytes, error)) {
            if (!in.quiet) ui.show(MsgKind::Error, error);
            return false;
        }
        return true;
    }
    if (!WritePerformanceFile(in.fileName, out, error)) {
        if (!in.quiet) ui.show(MsgKind::Error, Message(msg::MidiWriteFailed, in.fileName, error));
        return false;
    }
    return true;
}

void PerformWork::makeEvents() {
    out.events.clear();
    // A note sounds as two events, a signature is one, and repeats play their bars twice. Room
    // that is never written costs no memory; a list that had to grow would be copied.
    size_t estimate = 16;
    for (const PerformanceItem& it : out.items)
        if (!it.Silent || it.Kind != 0) estimate += it.Kind == 0 ? 2 : 1;
    if (in.withRepeats) estimate *= 2;
    out.events.reserve(estimate + out.tremolos.size() * 16);
    out.notesOutOfRange =
        WalkPerformance(out.items, out.tremolos, out.tracks, in.withRepeats, std::clamp(in.volume, 0, 127),
                        temperament != 0, out.startOffset, out.events, in.withCues ? &out.cues : nullptr);
    if (in.eventsOnly) {
        std::vector<PerformanceItem>().swap(out.items);
        std::vector<TremoloNotes>().swap(out.tremolos);
    }
    SortMidiEvents(out.events, temperament != 0, &out.tracks);
    std::stable_sort(out.cues.begin(), out.cues.end(),
                     [](const PlayCue& a, const PlayCue& b) { return a.tick < b.tick; });
}

bool Perform(const Score& score, const PerformInput& input, UserDialogs& ui, Performance& out,
             const PerformSettings& settings) {
    out = Performance{};
    out.tempo = input.tempo;
    out.scoreTempo = score.header.Tempo ? score.header.Tempo : 120;
    PerformWork work(score, input, settings, ui, out);
    out.temperament = work.temperament;
    return work.run();
}

} // namespace nv

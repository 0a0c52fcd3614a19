// The performance of a range of staves: notes collected into time columns, repeats unfolded,
// voices given MIDI tracks, and the sorted list of MIDI events that the file writer writes.
//
// Notes carry no onset times, only page positions: objects of a system that stand at one x start
// together, each voice advances by the lengths of its notes, and where voices disagree the later
// time wins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nv {

struct Score;
struct NoteData;
class UserDialogs;
class GlyphMetrics;

// A horizontal position through the whole score, ordered by system and then by x. It orders
// positions as x + 10000 × system does, but x outside 0..9999 cannot run into the next system.
using PositionKey = int32_t;
constexpr PositionKey MakePositionKey(int system, int x) {
    return system * 65536 + (x + 32768);
}
constexpr int PositionKeyX(PositionKey key) {
    return key % 65536 - 32768;
}
constexpr int PositionKeySystem(PositionKey key) {
    return key / 65536;
}

enum RangeKind : uint8_t { OneStave = 0, BracedStaves = 1, ThisSystem = 2, ThisPage = 3, WholePiece = 4 };

// What to perform, as the play dialog, the save-MIDI command and neatening ask for it.
struct PerformInput {
    std::string fileName;    // the MIDI file to write; ignored in timing-only mode
    bool alignToBar = false; // shift everything by the upbeat offset so bar lines fall on whole bars
    int tempo = 120;         // crotchets per minute
    int volume = 127;        // velocity of downbeat notes, 0..127
    int instrument = 0;      // program replacing every stave's own; 0 keeps the staves' instruments
    int firstStave = 1;
    int lastStave = 1; // last stave of the range's first system
    int rangeKind = OneStave;
    bool toEnd = false; // continue through every following system
    bool withRepeats = false;
    bool withGrace = false;  // include small notes and acciaccaturas
    int proximity = 0;       // notes this close (page units) are aligned into one column, 0..40
    bool timingOnly = false; // columns and times only: no file, every head style counts
    bool quiet = false;      // no messages
    // When set, the MIDI file is built here instead of being written to `fileName`.
    std::string* midiBytes = nullptr;
    bool withCues = false; // fill Performance::cues, for following the music on the page
    bool noFile = false;   // the whole performance, events too, but no file written
    // Items, columns and tremolos are let go once the events are made: all that writing or
    // playing the file needs, in less memory on a long score.
    bool eventsOnly = false;
    // The items, columns and tremolos as the sounding performance has them (repeats checked),
    // without its events or a file: what a reader of the notes needs, not a player.
    bool itemsOnly = false;
};

// What is in force at the end of each stave (clef, key and time signature), kept for a run of
// performances of one system after another over a score that changes only in its positions, as
// neatening a range does: each stave before the system performed is read once, when the first
// system after it is reached, and never again. Systems must come in score order.
class StaveStateCache {
public:
    struct State {
        int clef = 0;
        bool hasKey = false;
        int key = 0;
        bool hasTime = false;
        double barLength = 4;
    };
    // What stave `s` ends with, given what the stave before it in its part ended with.
    static State Scan(const Score& score, int s, const State& before);
    // Brings the cache up to stave `last` (reading the staves not yet read) and answers the
    // state at the end of stave `s` <= last; `prevInPart` gives each stave's predecessor.
    const State& atEnd(const Score& score, int s, int last, const std::vector<uint16_t>& prevInPart);
    // The staves read so far.
    int done() const { return m_done; }

    // The systems and parts of the score (see PerformWork::computeLinks), kept once worked out:
    // a run of systems never changes which staves are joined.
    struct Links {
        std::vector<uint16_t> systemNumber, systemPosition, nextInPart, prevInPart;
    };
    const Links* links(int staves) const {
        return m_links.systemNumber.size() == static_cast<size_t>(staves) + 1 ? &m_links : nullptr;
    }
    void keepLinks(Links links) { m_links = std::move(links); }

private:
    Links m_links;
    std::vector<State> m_atEnd{State{}}; // 0: nothing before the first stave
    int m_done = 0;
    int m_staves = -1; // the score's stave count when the cache began
};

// Program-wide choices the performance uses besides its inputs.
struct PerformSettings {
    int temperament = -1;                   // 0..4; -1 takes the score's own
    int defaultInstrument = 0;              // for staves without an instrument; 0 none
    const GlyphMetrics* metrics = nullptr;  // glyph widths for octave signs; null: the provisional sizes
    StaveStateCache* staveStates = nullptr; // shared by a run of systems; null: read afresh
};

// The note fields the performance reads: the leading fields of the object's NoteData, in its
// order, so that they are copied at once (the few in between that playback does not read come
// along).
struct PlayNote {
    uint8_t Duration = 3;
    int8_t Pitch = 0;
    uint8_t Dots = 0;
    uint8_t Stem = 0;
    uint8_t BeamBack = 0;
    uint8_t BeamOn = 0;
    uint8_t Rest = 0;
    uint8_t Cue = 0;
    uint8_t Emphasis = 0;
    uint8_t Stacc = 0;
    uint8_t TieLeft = 0;
    uint8_t TieRight = 0;
    uint8_t TieOver = 0;
    uint8_t Size = 0;
    int8_t LengthIncr = 0;
    uint8_t BeamBackUp = 0;
    uint8_t BeamBackDown = 0;
    uint8_t BeamOnUp = 0;
    uint8_t BeamOnDown = 0;
    uint8_t SingleBeam = 0;
    uint8_t Head = 0;
    uint8_t WhiteHead = 0;
    uint8_t Tremulobars = 0;
    uint8_t BeamStemA = 0;
    uint8_t BeamStemB = 0;
    uint8_t Flat = 0;
    uint8_t DurModNum = 0;
    uint8_t DurModDen = 0;

    static PlayNote From(const NoteData& n);
};
static_assert(sizeof(PlayNote) == 28);

// The note fields an item keeps: what the walk, the voices and the exporters read.
struct ItemNote {
    uint8_t Duration = 3;
    int8_t Pitch = 0;
    uint8_t Stem = 0;
    uint8_t Rest = 0;
    uint8_t TieLeft = 0;
    uint8_t TieRight = 0;

    ItemNote() = default;
    ItemNote(const PlayNote& n) // NOLINT: an item takes a note's fields as it is collected
        : Duration(n.Duration), Pitch(n.Pitch), Stem(n.Stem), Rest(n.Rest), TieLeft(n.TieLeft),
          TieRight(n.TieRight) {}
};

// One note, rest, signature, barline or repeat marker of the performance. A long score has
// millions of them, so they are kept small: what only signatures have shares its place with what
// only notes and rests have.
struct PerformanceItem {
    double Start = 0; // crotchets, from column timing
    union {
        double TiedLength = 0; // notes and rests: notated length including every note tied on from this one
        double BarLength;      // time signatures: crotchets per bar
    };
    double Sounding = 0;  // from Start to note off; also what places later signatures
    double OwnLength = 0; // this note alone: what its voice advances by
    PositionKey Key = 0;
    int32_t Tremolo = -1;   // index into Performance::tremolos for a tremolo note
    int16_t PartNumber = 1; // 2 × (stave − first stave of its system) + 1, one more for a second voice
    int16_t StaveIndex = 0;
    union {
        int16_t MidiNote = 0; // notes: may lie outside 0..127 until it is written
        // key: sharps; time: numerator; tempo: crotchets per minute; repeat end: times played;
        // bracket marker: its passes (VoltaPasses)
        int16_t Value1;
    };
    uint8_t ObjectIndex = 0; // slot on its stave; 0 for items playback made itself
    uint8_t Kind = 0; // 0 note, rest or marker; 1 key signature; 2 time signature; 3 barline; 4 tempo mark;
                      // 5 a sign that sends the performance elsewhere (Value1: a Navigation)
    union {
        char Letter = 0; // notes and rests: 'A'..'G', '?' on a neutral clef, 'Z' for rests
        uint8_t Value2;  // time: denominator
    };
    ItemNote Note;
    bool Silent : 1 = false; // starts no sound: tied on from an earlier note, signature, barline, marker
    bool TiedOn : 1 = false;
    bool Downbeat : 1 = false;
    bool IsMarker : 1 = false;
    bool IsVolta : 1 = false;
    bool IsRepeatEnd : 1 = false;
};
static_assert(sizeof(PerformanceItem) == 56, "a long score has millions of items");

// The signs that send a performance elsewhere, as items of kind 5. D.C., D.S., Fine and To Coda
// act at the end of their bar; a segno and a coda are where the performance goes.
enum Navigation : int16_t { DaCapo = 1, DalSegno = 2, Fine = 3, Segno = 4, ToCoda = 5, CodaTarget = 6 };

// Which sign a text over the music is ("D.C. al Fine", "Dal Segno", "Fine", "To Coda"); 0 none.
// Only the text's first eight characters are needed.
int NavigationOfText(std::string_view text);

// How often a text over a repeat's last bar says it is played ("3 times", "3x", "(4×)", in
// Windows-1252); 0 when it says nothing of it.
int RepeatTimesOfText(std::string_view text);

// The notes a tremolo alternates between, worked out when its first note was collected.
struct TremoloNotes {
    int bars = 1;                // strokes: the repeated value has this many beams
    std::vector<int16_t> first;  // sounded on the 1st, 3rd, ... repetition
    std::vector<int16_t> second; // on the 2nd, 4th, ...; empty for a single-note tremolo
};

// One horizontal position of the performance and its start time.
struct TimeColumn {
    PositionKey Key = 0;
    double Time = -1; // crotchets; -1 not yet set
    double Longest = 0;
    double Shortest = 0;
    bool Downbeat = false;

    int x() const { return PositionKeyX(Key); }
    int system() const { return PositionKeySystem(Key); }
};

enum MidiEventKind : uint8_t {
    NoteOff = 1,
    KeySignature = 2,
    TimeSignature = 3,
    NoteOn = 4,
    TempoChange = 5
};

struct MidiEvent {
    int32_t Tick =
        0; // nearest integer of 96 × (time in crotchets + start offset): what is sorted and written
    uint8_t Track = 1; // 1..16
    uint8_t Kind = NoteOn;
    uint8_t Data1 = 0; // note; sharps (two's complement); numerator; tempo: crotchets per minute, low byte
    uint8_t Data2 = 0; // velocity; denominator; tempo: high byte

    // Crotchets from the start of the file.
    double time() const { return Tick / 96.0; }
};
static_assert(sizeof(MidiEvent) == 8, "a long score has millions of events");

constexpr int kMaxTracks = 16;
constexpr int kTicksPerCrotchet = 96;

// Tracks and their programs: track 1 is the conductor track; a program above 128 is silent.
struct TrackSetup {
    int count = 1;
    std::array<uint8_t, kMaxTracks + 1> programs{}; // 1-based
    std::vector<uint8_t> table;                     // part number -> track (index 0 unused)
    // The instrument each track plays, as the first track that plays it (0: its own). The
    // staves of one instrument (a piano's two) have tracks of their own and one keyboard: a key
    // is struck once while any of them holds it.
    std::array<uint8_t, kMaxTracks + 1> instrumentOf{};

    int trackOfPart(int part) const;
};

// Where the music is at a moment of the performance: a note starts at `tick` at `x` on `stave`.
struct PlayCue {
    int64_t tick = 0;
    int32_t stave = 0;
    int32_t x = 0;
};

struct Performance {
    std::vector<PerformanceItem> items; // the PerformanceList, sorted by key for the walk
    std::vector<TimeColumn> columns;    // sorted by key
    std::vector<TremoloNotes> tremolos;
    std::vector<MidiEvent> events; // sorted by tick, track, kind
    TrackSetup tracks;
    int temperament = 0;
    double startOffset = 0; // the upbeat offset when aligned to the bar, else 0
    int tempo = 120;
    // The score's own tempo, against which its tempo marks are taken: a performance at another
    // tempo plays each mark in proportion.
    int scoreTempo = 120;
    bool assumedFourFour = false;
    int notesOutOfRange = 0;   // notes left out because they fall outside 0..127
    std::vector<PlayCue> cues; // by tick, when asked for: every sounded note's place
};

// Builds the performance of the range and, unless timing only, writes the MIDI file. The score
// is only read: everything the performance adjusts (copied barlines, bar-long rests, aligned
// positions, voices of rests) is done on a private copy. Answers whether a performance was made
// (and the file written).
bool Perform(const Score& score, const PerformInput& input, UserDialogs& ui, Performance& out,
             const PerformSettings& settings = {});

struct Stave;
// Whether a stave holds two voices: notes of both stem directions at one x, or a rest beside notes.
bool StaveHasTwoParts(const Stave& stave);

// Lengths in crotchets of note values 0 (breve) .. 7 (hemidemisemiquaver), and in 256ths.
double NoteValue(int duration);
int NoteValue256(int duration);
// Notated length: value × dots factor ÷ the duration modification (n in the time of d).
double NotatedLength(const PlayNote& n);
// Sounding fraction of a note by its staccato kind.
double StaccatoFraction(int stacc);
// The MIDI note of stave position `pitch` under clef `clef` before accidentals and key.
int NaturalMidiNote(int clef, int pitch);
// Alteration of the letter by a key signature of `sharps` (negative: flats).
int KeyAlteration(int sharps, char letter);
// The nearest integer, halves away from zero: every "nearest integer" of playback.
int64_t NearestInteger(double v);

} // namespace nv

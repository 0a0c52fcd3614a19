// The music of a score in time order, as an exchange file holds it: parts (one per stave position
// of the systems), measures cut at the barlines, and in each part and measure the voices' notes
// with their onsets. Onsets, lengths and pitches are the performance's own, so a reader of the
// exchange file plays what our playback plays.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nv {
struct Score;
}

namespace nv::musicxml {

// One note or rest as written: onset and length in divisions of a crotchet. The largest scores
// hold millions of them, so a note is packed in 40 bytes and what few notes have (slurs,
// syllables) is kept aside in the timeline's `extras`.
struct NoteEvent {
    int64_t start = 0;
    int64_t length = 0;      // 0 for grace notes
    double crotchets = 0;    // onset in crotchets, for reports
    int32_t extra = -1;      // its slurs and syllables: an index of Timeline::extras, -1 none
    int16_t stave = 0;       // where it stands in the score
    int16_t midi = 60;       // the sounding key (without the stave's transposition: see written)
    int16_t written = 60;    // the key as written: the sounding key less the stave's transposition
    uint8_t slot = 0;        // 0 for the bar rests playback makes of empty bars
    char letter = 'C';       // the letter of its stave position
    uint8_t voice : 2 = 1;   // 1 main voice, 2 the stave's second voice
    uint8_t tremolo : 3 = 0; // strokes of a tremolo
    uint8_t tremoloPair : 2 =
        0; // a two-note tremolo: 1 its first chord, 2 its second (each written at half the time)
    bool rest : 1 = false;
    bool measureRest : 1 = false; // a rest lasting the whole measure
    bool grace : 1 = false;       // written before the note it leads to, taking no time
    bool sounding : 1 = true;     // our playback sounds it (grace notes are left out unless asked for)
    bool tieStart : 1 = false;
    bool tieStop : 1 = false;
    bool piece : 1 = false; // a part of a note cut at a barline: its value comes from its length
    struct Lyric {
        int verse = 1;
        std::string text; // UTF-8
        enum Syllabic { Single, Begin, Middle, End } syllabic = Single;
    };
};
static_assert(sizeof(NoteEvent) == 40, "the largest scores hold millions of notes");

// The slurs and syllables of a note.
struct NoteExtras {
    std::vector<int> slurStarts; // slurs (by their number in the timeline) that start here
    std::vector<int> slurStops;  // and that end here
    std::vector<NoteEvent::Lyric> lyrics;
};

// A clef, key or time signature change of a part, at its time.
struct AttributeEvent {
    int64_t time = 0;
    enum Kind { Clef, Key, Time } kind = Clef;
    int value1 = 0;  // clef code; sharps; numerator
    int value2 = 0;  // time: denominator
    int display = 0; // time: 0 numbers, 1 common, 2 cut; 3 single number
};

// A text, dynamic, hairpin end or octave sign of a part, at its time.
struct DirectionEvent {
    int64_t time = 0;
    enum Kind {
        Words,
        Dynamic,
        WedgeCrescendo,
        WedgeDiminuendo,
        WedgeStop,
        OctaveShift,
        OctaveStop,
        Tempo, // a metronome mark: crotchets per minute in `number`
        Sign   // a segno or coda sign (its `navigation`)
    } kind = Words;
    std::string text;   // words (UTF-8); the dynamic's element name
    int number = 1;     // wedge and octave-shift numbers
    int size = 8;       // octave sign: 8 or 15; its direction in `up`
    int navigation = 0; // words or a sign that playback follows: a Navigation of playback/perform.h
    bool up = true;
    bool below = false;
};

struct Measure {
    int64_t start = 0;
    int64_t end = 0;
    int leftStyle = -1;  // barline style at the start (repeat starts), -1 none
    int rightStyle = 0;  // barline style at the end
    int repeatTimes = 2; // a repeat ending here: how often its music plays
    bool newSystem = false;
    bool newPage = false;
    int endingStart = 0;       // number of a first- or second-time bracket starting here, 0 none
    int endingStop = 0;        // number of a bracket ending here, 0 none
    bool endingClosed = true;  // the bracket's right leg is drawn
    std::string endingNumbers; // the passes a bracket starting or ending here is played on ("1, 2")
    int multiRest = 0;         // bars shown by a multi-bar rest starting here
    bool invisibleEnd = false; // a cut inside a longer bar of the score: its barline is not drawn
};

struct PartInfo {
    std::string name;   // UTF-8, may be empty
    int firstStave = 0; // its stave in the first system
    int transpose = 0;  // semitones, sounding above written
    int lines = 5;
    int instrument = 0;
    std::vector<NoteEvent> notes; // sorted by voice, onset
    std::vector<AttributeEvent> attributes;
    std::vector<DirectionEvent> directions;
};

// Brackets and braces of the first system, as groups of parts.
struct PartGroup {
    int first = 1; // parts, 1-based
    int last = 1;
    bool brace = false;
};

// A tremolo as our playback sounds it: its repetitions start `spacing` / count apart over the
// note's time `length` (crotchets), where a reader spaces them over the whole length.
struct TremoloSpan {
    double onset = 0;
    double length = 0;
    double spacing = 0;
    std::vector<int> keys;
};

struct Timeline {
    int64_t divisions = 1; // per crotchet
    std::vector<Measure> measures;
    std::vector<PartInfo> parts;
    std::vector<PartGroup> groups;
    int tempo = 120;
    std::vector<TremoloSpan> tremolos;
    std::vector<NoteExtras> extras; // by NoteEvent::extra
    // What the exchange file cannot carry, by kind, with counts.
    std::map<std::string, int> leftOut;
};

// Builds the timeline of the whole piece as our playback performs it (repeats, grace notes and
// alignment as `nvl midi` takes them). A score without notes gives a timeline without measures.
Timeline BuildTimeline(const Score& score);

} // namespace nv::musicxml

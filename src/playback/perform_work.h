// The private working state of one performance: a copy of the staves it reads, the derived
// stave fields, and the steps that fill the item and column lists.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "model/object.h"
#include "playback/perform.h"
#include "playback/repeats.h"

namespace nv {

struct Score;
class UserDialogs;
class GlyphMetrics;

// An object of the private copy: the fields playback reads. Slot is the object's slot on its
// stave in the score (0 for barlines copied by playback), so links between objects, which hold
// slots, stay valid however many objects the copy gains.
struct PlayObject {
    int16_t X = 0;
    int16_t Y = 0;
    ObjectType Type = ObjectType::Nothing;
    uint8_t Glyph = kNoGlyph;
    uint8_t Slot = 0;
    union { // the leading data bytes of non-note objects, read through the kind's view
        uint8_t leading[12] = {};
        ClefData clef;
        KeysigData keysig;
        TimesigData timesig;
        BarlineData barline;
        AccidentalData accidental;
        LineData line;
        TildeData tilde;
    };
    PlayNote note;           // for notes and rests
    double FixedLength = -1; // a rest made to last exactly its bar(s); -1 otherwise

    bool isNoteOrRest() const { return Type == ObjectType::Note; }
    bool isNote() const { return Type == ObjectType::Note && !note.Rest; }
    bool isRest() const { return Type == ObjectType::Note && note.Rest; }
};

// The length of a bar under a time signature, in crotchets.
double BarLengthOf(const TimesigData& t);

struct PlayStave {
    int index = 0; // stave number in the score
    int Ycoord = 0;
    uint8_t InstrumentUp = 0;
    uint8_t InstrumentDown = 0;
    int8_t Transpose = 0;
    int ImpliedKey = 0;
    bool TwoParts = false;
    bool PlaySelected = false;
    bool InFirstSystem = false;
    bool loaded = false;               // the objects are copied (one system at a time is)
    std::vector<PlayObject> objects;   // reading order
    std::vector<bool> TremoloPartners; // by position in objects
    std::vector<int16_t> slotIndex;    // while loaded, 256 of them: slot -> position in objects, -1 none

    void reindex();
    const PlayObject* atSlot(int slot) const;
    // A stave whose system is not being worked on has no objects: nothing is found on it.
    int positionOfSlot(int slot) const {
        return (loaded && slot >= 0 && static_cast<size_t>(slot) < slotIndex.size())
                   ? slotIndex[static_cast<size_t>(slot)]
                   : -1;
    }
};

// What is in force at the start of a stave, found by walking back through the earlier staves
// of its part: the clef, the key signature and the time signature.
using InForce = StaveStateCache::State;

// The pitch state of a walk along one stave.
struct PitchState {
    int clef = 0;
    int key = 0;
    std::array<uint8_t, 256>
        accidentals{}; // by stave position + 128: 0 none, 14..18 double flat..double sharp
    int octave = 0;
    int octaveEnd = 0;

    void clearAccidentals() { accidentals.fill(0); }
    // The sounding MIDI note of a stave position, before transposition and octave signs.
    int pitchOf(int position) const;
};

class PerformWork {
public:
    PerformWork(const Score& score, const PerformInput& input, const PerformSettings& settings,
                UserDialogs& ui, Performance& out);

    bool run();

    // Steps, in the order the performance takes them.
    void computeLinks();
    void copyStaves();        // what every stave of the range is, without its objects
    void load(PlayStave& st); // copies the stave's objects
    void unload(PlayStave& st);
    void performSystem(int top, int bottom); // prepares one system and collects its music
    void computeInForce();
    static bool twoPartsOf(const PlayStave& st);
    void assignRestVoices(PlayStave& st);
    void copySystemBarlines(int top, int bottom);
    void prepareFullBarRests(int top, int bottom);
    void propagateStaccato(int top, int bottom);
    void alignSystem(int first, int last);
    void markTremoloPartners(int top, int bottom);
    void allocateTracks();
    void collectStave(PlayStave& st, bool chainStart, PitchState& carried, double& barLength);
    void columnTiming();
    void upbeatOffset();
    void makeEvents();

    PlayStave* stave(int s);
    const PlayStave* stave(int s) const;
    int systemFirst(int s) const;
    int systemLast(int s) const;

    const Score& score;
    const PerformInput& in;
    UserDialogs& ui;
    Performance& out;
    const GlyphMetrics& metrics;
    StaveStateCache* staveStates = nullptr;
    int temperament = 0;
    int defaultInstrument = 0;
    int instrument = 0;

    int N = 0;     // staves in the score
    int first = 1; // range
    int last = 1;
    int copyFirst = 1; // the staves copied
    int copyLast = 0;
    int prepLast = 0; // last stave that full-bar rests are prepared on
    std::vector<uint16_t> systemNumber, systemPosition, nextInPart, prevInPart;
    std::vector<InForce> inForce;        // at the start of each stave, 1..copyLast
    std::vector<PlayStave> staves;       // copyFirst..copyLast; objects only while their system is worked on
    std::vector<PositionKey> BarKeyList; // barlines of the leading stave of each system, for lower staves
    bool assumedFourFour = false;

private:
    double ownLength(const PlayObject& o) const;
    double tiedLength(const PlayStave& st, int pos, bool& tiedOn);
    bool tiedFromLeft(const PlayStave& st, const PlayObject& o, bool chainStart) const;
    int octaveEndOf(const PlayStave& st, int pos) const;
    int midiAt(const PlayStave& st, int pos) const;
    bool barHasNotes(int stave, int fromX, int toX);
    bool isPlayable(const PlayStave& st, int pos) const;
    int tremoloOf(const PlayStave& st, int pos, const PitchState& state);
    // The x of the wanted objects of staves top..bottom, sorted, into `xs`.
    void systemXs(int top, int bottom, bool (*wanted)(const PlayObject&), std::vector<int>& xs) const;
    // Working lists kept from system to system.
    std::vector<int> m_columnXs;
    std::vector<size_t> m_chord;
    std::vector<PlayObject*> m_heads;
    std::vector<std::pair<int, int>> m_stems;
    std::vector<int> m_bothStems;
    std::vector<std::vector<PlayObject>> m_spareObjects; // lists of staves unloaded, for the next to load
    std::set<PositionKey> m_voltaKeys;
    int m_contentSystem = -1;     // the system m_contentXs is of
    std::vector<int> m_contentXs; // x of every note and rest of that system, after alignment
    // Each part, by its stave in the first system: where its chain goes on, and what carries over.
    struct Part {
        bool twoParts = false;
        PitchState state;
        double barLength = 4;
    };
    std::vector<uint16_t> m_chainHead; // by stave: the first-system stave whose part it plays, 0 none
    std::vector<Part> m_parts;         // by first-system stave - copyFirst
};

} // namespace nv

// What a score sounds like, worked out two ways for the export tests: from the score itself (a
// small single-voice reading of the playback rules, repeats unfolded), and from our ABC text as
// abc2midi plays it, read back with midicsv.
#pragma once

#include <string>
#include <vector>

namespace nv {
struct Score;
}

namespace nv::test {

struct SoundingNote {
    double onset = 0;  // crotchets from the start
    double length = 0; // crotchets
    int key = 0;       // MIDI key
    bool grace = false;
};

// For scores of one stave a system: the notes of the staves played one after another, with
// clefs and key signatures (carried from stave to stave), accidentals (by stave position, to the
// barline or clef), ties, dots, duration modifications, bars of rest (empty bars too) and
// repeats with first- and second-time bars. Grace notes are listed at the onset of the note
// they lead to.
std::vector<SoundingNote> ReferencePerformance(const Score& score);

// The notes of our own playback of the whole piece with repeats (grace notes left out, as the
// play dialog leaves them by default); `messages` collects what it told the user.
std::vector<SoundingNote> PlaybackNotes(const Score& score, std::string& messages);

struct MidiFileNotes {
    bool ran = false;
    std::vector<SoundingNote> notes;
    int keySignature = 99; // sharps of the file's first key signature; 99 when there is none
};

// The notes of a MIDI file, read with midicsv.
MidiFileNotes ReadMidiFile(const std::string& path);

struct Abc2MidiResult {
    bool ran = false;        // both tools were found and ran
    std::string diagnostics; // abc2midi's warnings and errors
    std::vector<SoundingNote> notes;
    int keySignature = 99; // sharps of the file's first key signature; 99 when there is none
};

// Runs abc2midi over `abcText` and reads the file back with midicsv. The header is told to
// start the notes of a chord together, and a `directive` line (such as
// "%%propagate-accidentals octave") is put there too; `flags` go to abc2midi's command line.
Abc2MidiResult PlayWithAbc2Midi(const std::string& abcText, const std::string& directive = "",
                                const std::string& flags = "");

bool OracleToolsPresent();

// Compares the two lists column by column (notes starting together); an empty answer means
// they agree. Onsets must agree, lengths may differ by how much of its value a note sounds;
// a grace note is checked by pitch only, and so may delay its main note.
std::string CompareNotes(const std::vector<SoundingNote>& expected, const std::vector<SoundingNote>& actual);

} // namespace nv::test

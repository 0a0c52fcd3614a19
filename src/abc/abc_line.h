// The music of one stave as one line of ABC, and what an ABC reader holds between lines.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nv {

struct Score;
struct ScoreObject;

namespace abc {

// A time signature as ABC writes it; numerator 0 makes no meter.
struct Meter {
    std::string text; // "C", "C|" or "n/d"
    int numerator = 0;
    int denominator = 1;
    bool sign = false; // common or cut time
};
std::optional<Meter> MeterOf(const ScoreObject& timesig);

// A bar accidental the reader keeps: none, or one we cannot be sure of (the reader's handling
// of accidentals on grace notes differs between programs).
constexpr int kNoAccidental = 100;
constexpr int kUnsure = 101;

// What an ABC reader has been told so far. Bar accidentals are kept both per octave (the
// standard) and per letter (readers that carry them into every octave), so that a note is
// given a sign whenever either reading would sound it wrongly.
struct ReaderState {
    int key = 0;
    int clef = 0;
    std::optional<Meter> meter;
    std::optional<Meter> headerMeter; // readers judge tuplets of 5, 7 and 9 by this one
    std::map<int, int> barByPitch;    // diatonic step number -> alteration
    std::array<int, 7> barByLetter{}; // C..B -> alteration or kNoAccidental

    // The first/second-time bars of the repeat structure, as playback reads them.
    bool firstTimePending = false;
    bool expectSecondTime = false;

    ReaderState() { clearBar(); }
    void clearBar() {
        barByPitch.clear();
        barByLetter.fill(kNoAccidental);
    }
};

struct ExportContext {
    const Score& score;
    int lengthCode = 4; // the default length as a duration code: 4 an eighth, 5 a sixteenth
    // Systems of more than one stave are written as voices, one per position in the system, so
    // that readers play the staves of a system together. Each voice has its own reader state,
    // starting from the header's.
    bool voices = false;
    // Texts of stave 1 that the header already says (title, composer, tempo text), as the score
    // keeps them; they are not written again as annotations.
    std::set<std::string> headerTexts;
    ReaderState start;
    std::map<int, ReaderState> voiceStates;
    ReaderState& voice(int v);
    // Whether the part of `stave` has notes or rests in a later system.
    bool partHasMusicAfter(int stave) const;
    // Per stave, what the next system's stave of the same part starts from: the alteration of
    // each note (by Pitch) whose tie runs on into it, and the clef and key in force at the end.
    std::vector<std::map<int, int>> openTies;
    std::vector<int> endClef;
    std::vector<int> endKey;

    ExportContext(const Score& s, int code);
};

// The line of stave `stave`; empty when the stave writes nothing.
std::string WriteStaveLine(ExportContext& ctx, int stave);

} // namespace abc
} // namespace nv

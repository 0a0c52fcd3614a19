// A new score made from the choices of File > New: the staves of an instrument or ensemble with
// their clefs, braces, brackets and names, the key, time, pickup, tempo and number of bars, laid
// out in systems of whole bars on pages of the chosen paper, with the title and composer over the
// first system. The score is ready to type into: every bar is there, empty, between its barlines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/extent.h"
#include "model/score.h"

namespace nv::editcore {

// One stave of an ensemble. A part of two staves (a piano) is named once, beside both.
struct StavePlan {
    std::string_view name;   // the part's name, on its first stave; empty on a part's other staves
    uint8_t clef = 0;        // ClefCode
    bool octaveDown = false; // the treble clef with the 8 below (tenor voice, guitar)
    uint8_t instrument = 0;  // the General MIDI program, 1..128 (0: the player's default)
    bool braceNext = false;  // braced with the stave below, barlines drawn through
    bool bracketNext = false;
    bool barlineThrough = false; // barlines drawn through to the stave below
};

// The short name a part goes by beside the later systems: "Pno." for "Piano"; empty for none.
std::string_view ShortPartName(std::string_view name);

struct Ensemble {
    std::string_view id;      // the settings' name for it: "voice-piano"
    std::string_view caption; // what the dialog lists: "Voice and piano"
    std::vector<StavePlan> staves;
};

// Every ensemble offered, the solo lines first.
const std::vector<Ensemble>& Ensembles();
// The ensemble of that id, or null.
const Ensemble* FindEnsemble(std::string_view id);

struct PaperSize {
    std::string_view name; // "A4"
    double width, length;  // inches, portrait
};
const std::vector<PaperSize>& PaperSizes();
const PaperSize* FindPaper(std::string_view name);

struct NewScoreChoices {
    std::string title, subtitle, composer, lyricist; // UTF-8, each may be empty
    std::string ensemble = "piano";
    int key = 0;             // sharps (positive) or flats (negative), -7..7
    int timeNumerator = 4;   // 1..99
    int timeDenominator = 4; // 1, 2, 4, 8, 16, 32 or 64
    int timeDisplay = 0;     // 0 numbers, 1 common-time sign, 2 alla-breve sign
    int pickup = 0;          // beats (of the time's denominator) of an opening pickup bar
    int tempo = 100;         // crotchets a minute; 0: no metronome mark
    int bars = 16;           // whole bars after the pickup
    std::string paper;       // a PaperSizes() name; empty keeps the default page
    bool landscape = false;  // the paper turned on its side
    double staveInches = 0;  // the stave's height; 0 keeps the default
};

constexpr int kMaxNewScoreBars = 999;

// What is wrong with the choices, in words for the user; empty when they make a score.
std::string CheckNewScoreChoices(const NewScoreChoices& choices);

// The score; null (with `error` set) when the choices are refused or the score would not fit the
// program's limits. The staves' extents, and so the page breaks, are measured with `metrics`.
std::unique_ptr<Score> BuildNewScore(const NewScoreChoices& choices, const NewScoreDefaults& defaults,
                                     const GlyphMetrics& metrics, std::string& error);

// Where the first note of the stave's first bar goes: after its clef, key and time signature;
// 0 when the stave starts with none of them.
int FirstBarX(const Score& score, int stave, const GlyphMetrics& metrics);

// The key's name for the dialog: "D major / B minor", "No sharps or flats (C major / A minor)".
std::string KeyCaption(int key);

// The Italian word a metronome mark of that many crotchets a minute usually goes with: "Andante".
std::string_view TempoTerm(int perMinute);

// "6/8", "C" (common time) or "C|" (alla breve) read into the choices' time fields; false when
// the text is no time signature.
bool ParseTimeSignature(std::string_view text, NewScoreChoices& choices);
std::string TimeSignatureText(const NewScoreChoices& choices);

} // namespace nv::editcore

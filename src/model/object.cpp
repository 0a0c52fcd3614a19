/*
 * Maps type, accidental and duration codes to display names, sending out-of-range codes to a
 * fallback entry. Converts a stave position under a clef into a note letter and a MIDI key through
 * a per-clef table, using floor division so positions below the centre line wrap correctly.
 * Resolves automatic stems, and decides whether two objects count as duplicates by comparing only
 * the fields each kind uses.
 */
#include "model/object.h"

#include <array>
#include <cstdlib>

namespace nv {

namespace {

// Indexed by type code: codes 9 and 16 both read "Text", and the extra last entry serves every
// out-of-range code.
constexpr std::array<std::string_view, kObjectTypeCount + 1> kTypeNames = {
    "Clef",       "Keysig",    "Timesig",   "CommonTime", "Barline",    "Note",  "Symbol",
    "Accidental", "Nothing",   "Text",      "Tie",        "Line",       "Curve", "~~~",
    "Other",      "Dynamic",   "Text",      "Hairpin",    "Drawobject", "Slur",  "Headertext",
    "Footertext", "Stavename", "Signature", "None"};

// steps holds the semitones above the centre-line note for each of the seven stave steps in one
// octave.
struct ClefInfo {
    int letterOffset;
    int semitoneBase; // the centre-line note + 12, as a MIDI key
    std::array<int, 7> steps;
};

constexpr std::array<ClefInfo, kClefCount> kClefs = {{
    {1, 83, {0, 1, 3, 5, 6, 8, 10}},  // treble: B on the centre line
    {-4, 62, {0, 2, 3, 5, 7, 9, 10}}, // bass: D
    {2, 72, {0, 2, 4, 5, 7, 9, 11}},  // alto: C
    {0, 69, {0, 2, 3, 5, 7, 8, 10}},  // tenor: A
    {0, 83, {0, 1, 3, 5, 6, 8, 10}},  // percussion: placed like treble, no letters
}};

// Pitches from a file may be any signed byte, so divisions round towards minus infinity.
int floorDiv(int a, int b) {
    // Example: -1/7 gives 0 in C++, but the remainder is nonzero and the signs differ, so the
    // result is -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
int floorMod(int a, int b) {
    // With a positive b the result is 0..b-1, so -1 mod 7 is 6.
    return a - b * floorDiv(a, b);
}

} // namespace

std::string_view ObjectTypeName(int code) {
    if (code < 0 || code > kObjectTypeCount) code = kObjectTypeCount;
    return kTypeNames[static_cast<size_t>(code)];
}

char NoteLetter(int clef, int pitch) {
    // Percussion (4) and any unknown clef give '?'.
    if (clef < 0 || clef >= Percussion) return '?';
    // Adding 49 leaves the value unchanged mod 7. Treble, pitch 0: (1+0+49) mod 7 = 1, which gives
    // 'B'.
    return static_cast<char>('A' + floorMod(kClefs[clef].letterOffset + pitch + 49, 7));
}

int SoundingKey(int clef, int pitch) {
    // Unknown clefs are read as treble.
    const ClefInfo& c = kClefs[(clef >= 0 && clef < kClefCount) ? clef : 0];
    int octaves = floorDiv(pitch, 7);
    // Treble, pitch -1: octaves -1, step 6, key 83-12-12+10 = 69.
    int key = c.semitoneBase - 12 + 12 * octaves + c.steps[floorMod(pitch, 7)];
    return key < 0 ? 0 : (key > 127 ? 127 : key);
}

std::string_view AccidentalName(int kind) {
    switch (kind) {
    case 0:
        return "Natural";
    case 1:
        return "Sharp";
    case 2:
        return "Double sharp";
    case -2:
        return "Double flat";
    case -1:
        return "Flat";
    default:
        return "???";
    }
}

std::string_view DurationName(int code, bool american) {
    static constexpr std::array<std::string_view, 9> british = {
        "Breve",          "Semibreve",          "Minim",    "Crotchet", "Quaver", "Semiquaver",
        "Demisemiquaver", "Hemidemisemiquaver", "No change"};
    static constexpr std::array<std::string_view, 9> us = {
        "Double whole note", "Whole note",         "Half note",         "Quarter note", "Eighth note",
        "Sixteenth note",    "Thirty-second note", "Sixty-fourth note", "No change"};
    if (code < 0 || code > 8) code = 8;
    return american ? us[static_cast<size_t>(code)] : british[static_cast<size_t>(code)];
}

void ResolveStem(NoteData& note) {
    if (note.Stem == 3) note.Stem = note.Pitch >= 0 ? 1 : 0;
}

bool IsDuplicate(const ScoreObject& a, const ScoreObject& b) {
    // Only objects of one type within one unit of each other in X and in Y can match.
    if (a.Type != b.Type || std::abs(a.X - b.X) > 1 || std::abs(a.Y - b.Y) > 1) return false;
    const uint8_t* p = a.Data;
    const uint8_t* q = b.Data;
    // Compares the bytes from..to inclusive, so same(0,3) checks four bytes.
    auto same = [&](int from, int to) {
        return std::memcmp(p + from, q + from, static_cast<size_t>(to - from + 1)) == 0;
    };
    switch (a.Type) {
    case ObjectType::Clef:
        // Compares the clef code and Small; the octave marks are ignored.
        return same(0, 1);
    case ObjectType::Keysig:
        return same(0, 0);
    case ObjectType::Timesig:
        return same(0, 3);
    case ObjectType::Barline:
        return same(0, 0);
    case ObjectType::Note: {
        const NoteData& m = a.note;
        const NoteData& n = b.note;
        if (m.Pitch != n.Pitch) return false;
        // Stems are compared only when both notes have them set up or down.
        bool stemFree = m.Stem >= 2 || n.Stem >= 2;
        if (!stemFree && m.Stem != n.Stem) return false;
        return m.Duration == n.Duration || ((m.Duration >= 3) != (n.Duration >= 3));
    }
    case ObjectType::Accidental:
        return same(0, 2);
    case ObjectType::Line:
        // Dx and Dy may each differ by at most 1.
        return std::abs(a.dataI16(0) - b.dataI16(0)) < 2 && std::abs(a.dataI16(2) - b.dataI16(2)) < 2;
    case ObjectType::Curve:
        return true;
    case ObjectType::Tilde:
        // Byte 1 is Repeats.
        return a.Glyph == b.Glyph && p[1] == q[1];
    case ObjectType::Other:
        return same(0, 0);
    case ObjectType::Hairpin:
        return a.dataI16(0) == b.dataI16(0) && a.dataI16(2) == b.dataI16(2);
    case ObjectType::Drawobject:
        if (!same(0, 2)) return false;
        // p[2] is Kind: a circle or square compares Size, a rectangle or ellipse also compares
        // Height, and any other kind needs nothing more.
        if (p[2] < 2) return a.dataI16(3) == b.dataI16(3);
        if (p[2] <= 3) return a.dataI16(3) == b.dataI16(3) && a.dataI16(5) == b.dataI16(5);
        return true;
    default:
        // Kinds without a case, such as Text, Symbol and CommonTime, never count as duplicates.
        return false;
    }
}

} // namespace nv

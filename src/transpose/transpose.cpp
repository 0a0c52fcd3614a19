/*
 * Transposes staves of a score by semitones or octaves, changes their clefs, and can also reset
 * stems and respace systems. DoTranspose checks the request and asks for confirmation, then picks
 * the staves. It dry-runs each selected stave on a copy with a Mover to catch positions that would
 * overflow, then saves undo and applies transformStave to each stave. After that it reports
 * impossible accidentals and respaces the systems whose key signatures changed width. stepStave
 * makes one semitone step: each key signature it meets, replaced through NeighbourKey, decides
 * whether the following notes change letter or only their accidentals. The public single-stave
 * functions run the same steps with a fresh Mover whose range flag is never read.
 */
#include "transpose/transpose.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "transpose/stems.h"

namespace nv {

namespace {

// Stored Y is in normal-stave geometry, so one stave step is half of the 8-unit line space on
// every stave, small or not.
constexpr int kStepSize = 4;
// Positions further than this from the centre line are refused: a signed byte holds them, and
// anything near its ends wraps at the next move.
constexpr int kMaxStep = 100;

// These sign bytes are what TransposeChordText reads after a root letter and writes after a new
// one.
constexpr uint8_t kSharpSign = 27;
constexpr uint8_t kFlatSign = 29;

// Clef glyph codes: alto 0, tenor 1, bass 2, treble 3; the small mid-stave forms 4 on.
uint8_t clefGlyph(int kind, bool small) {
    // Indexed by clef kind; the small form adds 4, so clefGlyph(0, true) gives kGlyph[0] + 4 = 7.
    static constexpr uint8_t kGlyph[] = {3, 2, 0, 1};
    if (kind < 0 || kind > 3) return kNoGlyph;
    return static_cast<uint8_t>(kGlyph[kind] + (small ? 4 : 0));
}

// Tracks what a move would do to a stave's positions without letting a byte wrap: the dry run
// reads `bad` before anything is changed for real.
struct Mover {
    // Once set, the flag stays set for the Mover's life, so it covers every move made on one
    // stave.
    bool bad = false;

    void pitch(int8_t& p, int steps) {
        const int v = p + steps;
        // Flags only a move that goes past kMaxStep and away from the centre: p = 98 with +5 gives
        // 103, which is flagged. p = 110 with -2 gives 108, which is not, as it moves back.
        if (std::abs(v) > kMaxStep && std::abs(v) > std::abs(int{p})) bad = true;
        // The clamp keeps the stored byte from wrapping even when the move is flagged.
        p = static_cast<int8_t>(std::clamp(v, -127, 127));
    }
    // Y is a field of a packed record: moved by value.
    void y(ScoreObject& o, int steps) {
        // A step up lowers Y: three steps up subtract 3 * 4 = 12 units.
        const int v = o.Y - steps * kStepSize;
        if (v < -32768 || v > 32767) bad = true;
        o.Y = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    void accidental(ScoreObject& o, int steps) {
        // The position is copied into a local, moved through pitch(), and stored back.
        int8_t p = o.accidental.Step;
        pitch(p, steps);
        o.accidental.Step = p;
        y(o, steps);
    }
    void note(ScoreObject& o, int steps) {
        int8_t p = o.note.Pitch;
        pitch(p, steps);
        o.note.Pitch = p;
        y(o, steps);
    }
};

// Chord names in every piece of every transposable text on the stave.
void transposeTexts(Stave& st, int dir) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    // Marks pieces already respelt, so a chain reached again is not transposed twice in one step.
    std::vector<bool> done(kSlots, false);
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Text || done[static_cast<size_t>(k)]) continue;
        if (o.text.TextFlags & textflag::Continuation) continue;
        if (!(o.text.TextFlags & textflag::Transposable)) continue;
        // The first piece carries the flag; its continuation pieces hold the rest of the same
        // text and are respelt with it.
        for (int p = k; p >= 1 && p <= n && !done[static_cast<size_t>(p)];) {
            ScoreObject& piece = st.Objects[p];
            if (piece.Type != ObjectType::Text) break;
            done[static_cast<size_t>(p)] = true;
            piece.text.Piece.set(TransposeChordText(piece.text.Piece.str(), dir));
            p = piece.text.NextPiece;
        }
    }
}

// One semitone step in direction dir. letterShift is how many stave steps notes move, and accShift
// is how much an explicit accidental's kind changes. Before any key signature they act as in a key
// that changes letter, and DoTranspose refuses staves with notes before their key.
void stepStave(Stave& st, int dir, StepReport& report, Mover& mv) {
    int letterShift = dir;
    int accShift = -dir;
    int previousKey = 0;
    int clef = Treble;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        switch (o.Type) {
        case ObjectType::Clef:
            // Kinds past Tenor are named as treble when an accidental's letter is worked out.
            clef = o.clef.Clef <= Tenor ? int{o.clef.Clef} : int{Treble};
            break;
        case ObjectType::Keysig: {
            const int key = std::clamp<int>(o.keysig.Key, -7, 7);
            previousKey = key;
            // Flat keys going up and sharp keys going down keep their letters and move every
            // one of them by a semitone; the others take the next letter and alter it back.
            const bool sameLetters = dir > 0 ? key < -1 : key > 1;
            letterShift = sameLetters ? 0 : dir;
            accShift = sameLetters ? dir : -dir;
            o.keysig.Key = static_cast<int8_t>(NeighbourKey(key, dir));
            o.keysig.Naturals = 0;
            break;
        }
        case ObjectType::Note:
            if (!o.note.Rest) mv.note(o, letterShift);
            break;
        case ObjectType::Accidental: {
            const char letter = NoteLetter(clef, o.accidental.Step);
            int shift = accShift;
            // B to C and E to F (C to B and F to E going down) are already a semitone.
            if (letterShift != 0 && dir > 0 && previousKey >= -1 && (letter == 'B' || letter == 'E'))
                shift = 0;
            if (letterShift != 0 && dir < 0 && previousKey < 2 && (letter == 'C' || letter == 'F')) shift = 0;
            const int kind = o.accidental.Kind;
            // Kinds beyond -2..2 cannot be written, so the kind is left as it was and only the
            // first such case is recorded; the position still moves below.
            if (kind + shift < -2 || kind + shift > 2) {
                if (report.doubleErrors++ == 0) {
                    report.firstLetter = letter;
                    report.firstKind = kind;
                }
            } else {
                o.accidental.Kind = static_cast<int8_t>(kind + shift);
            }
            mv.accidental(o, letterShift);
            break;
        }
        // Curves and other objects move by Y only, staying with the notes.
        case ObjectType::Curve:
        case ObjectType::Other:
            mv.y(o, letterShift);
            break;
        default:
            break;
        }
    }
    // Chord texts are respelt once per step, so a distance of 3 respells them three times.
    transposeTexts(st, dir);
}

// An octave is 7 stave steps; key signatures and accidental kinds stay as they are.
void octaveStave(Stave& st, int dir, Mover& mv) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        if (o.isNote())
            mv.note(o, 7 * dir);
        else if (o.Type == ObjectType::Accidental)
            mv.accidental(o, 7 * dir);
    }
}

void changeClefs(Stave& st, int kind, bool removeOctaveMarks, Mover& mv) {
    // While inForce is Percussion, moveBy is 0, so objects before the first clef do not move.
    int inForce = Percussion; // before any clef nothing moves
    bool first = true;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        // Worked out before the object is handled, so each object moves by the clef in force
        // before it. Treble to bass gives 6 - (-6) = 12 steps down the stave.
        const int moveBy =
            inForce == Percussion || kind == Percussion ? 0 : ClefStepOffset(kind) - ClefStepOffset(inForce);
        switch (o.Type) {
        case ObjectType::Clef: {
            // Kinds past Percussion are read as treble.
            const int old = o.clef.Clef <= Percussion ? int{o.clef.Clef} : int{Treble};
            inForce = old;
            // The first clef is always rewritten; a later clef is rewritten only when it differs
            // from the new kind.
            if (first || old != kind) {
                o.clef.Clef = static_cast<uint8_t>(kind);
                o.Glyph = clefGlyph(kind, o.clef.Small != 0);
                if (removeOctaveMarks) o.clef.OctaveUp = o.clef.OctaveDown = 0;
            } else {
                o.Type = ObjectType::Nothing; // a later clef that already is the new one
            }
            first = false;
            break;
        }
        case ObjectType::Note:
            if (!o.note.Rest && moveBy) mv.note(o, moveBy);
            break;
        case ObjectType::Accidental:
            if (moveBy) mv.accidental(o, moveBy);
            break;
        case ObjectType::Curve:
            if (moveBy) mv.y(o, moveBy);
            break;
        default:
            break;
        }
    }
}

// Whether a note or accidental comes before the stave's first key signature.
bool notesBeforeKey(const Stave& st) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Keysig) return false;
        if (o.isNote() || o.Type == ObjectType::Accidental) return true;
    }
    return false;
}

// Only the stave's first clef is looked at.
bool firstClefHasOctaveMark(const Stave& st) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Clef) return o.clef.OctaveUp != 0 || o.clef.OctaveDown != 0;
    }
    return false;
}

// Where the notes of a stave may start: after its first key signature.
int keyStart(const Stave& st) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        // A key of -3 at X 40 gives 40 + 8 * 3 = 64.
        if (o.Type == ObjectType::Keysig) return o.X + 8 * std::abs(std::clamp<int>(o.keysig.Key, -7, 7));
    }
    return 0;
}

// Moves everything right of oldStart in a system so that oldStart lands on newStart while the
// right end stays where it is.
void respaceSystem(Score& score, int first, int last, int oldStart, int newStart) {
    StaveTable& staves = score.staves;
    const int right = staves[first].RightX;
    // Refuses a zero or negative width, which would divide by zero or turn the system round.
    if (right - oldStart <= 0 || right - newStart <= 0) return; // no width to share out
    // With right 600, oldStart 100 and newStart 124, f = 476 / 500 = 0.952, and x = 350 maps to
    // 600 - round(250 * 0.952) = 362.
    const double f = static_cast<double>(right - newStart) / (right - oldStart);
    auto map = [&](int x) {
        return static_cast<int16_t>(std::clamp<long>(right - std::lround((right - x) * f), -32768, 32767));
    };
    for (int s = first; s <= last; ++s) {
        Stave& st = staves[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.isTextPiece() && (o.text.TextFlags & (textflag::Immobile | textflag::Continuation)))
                continue;
            // Each end of a line is mapped on its own; an end at or left of oldStart stays where
            // it is.
            if (o.Type == ObjectType::Line) {
                const int x1 = o.X, x2 = o.X + o.line.Dx;
                const int m1 = x1 > oldStart ? map(x1) : x1;
                const int m2 = x2 > oldStart ? map(x2) : x2;
                o.X = static_cast<int16_t>(m1);
                o.line.Dx = static_cast<int16_t>(std::clamp(m2 - m1, -32768, 32767));
                continue;
            }
            const bool heading = o.Type == ObjectType::Clef || o.Type == ObjectType::Keysig;
            // Clefs and key signatures exactly at oldStart stay; any other object there moves to
            // newStart.
            if (o.X > oldStart || (o.X == oldStart && !heading)) o.X = map(o.X);
        }
    }
}

// The message names the stave, the letter and whether the accidental would be a double flat or a
// double sharp, chosen by the sign of kind.
std::string doubleErrorText(int stave, char letter, int kind) {
    return std::string(MessageText(msg::TxErrorTitle)) + std::string(MessageText(msg::TxErrorStave)) +
           std::to_string(stave) + std::string(MessageText(msg::TxErrorNote)) + std::string(1, letter) +
           std::string(MessageText(msg::TxErrorAccidental)) +
           std::string(MessageText(kind < 0 ? msg::TxDoubleFlat : msg::TxDoubleSharp));
}

// The whole change of one stave: its semitone steps (or octave move) and its clef change.
void transformStave(Stave& st, const TransposeSetup& setup, bool removeMarks, StepReport& report, Mover& mv) {
    const int d = setup.distance;
    // Exactly 12 semitones either way is an octave move, which leaves keys and accidentals alone.
    // Any other distance is that many single steps, so -13 makes 13 downward steps.
    if (std::abs(d) == 12) {
        octaveStave(st, d > 0 ? 1 : -1, mv);
    } else {
        for (int i = 0; i < std::abs(d); ++i) stepStave(st, d > 0 ? 1 : -1, report, mv);
    }
    // The clef change follows the pitch move, so its offset is applied to the positions after the
    // transposition.
    if (setup.clef != kNoClefChange) changeClefs(st, setup.clef, removeMarks, mv);
}

} // namespace

// Keys count sharps as positive and flats as negative. Going up, 0 becomes -5 and -7 becomes 0;
// going down, 0 becomes 5 and -7 becomes -2. Out-of-range keys are clamped first.
int NeighbourKey(int key, int dir) {
    key = std::clamp(key, -7, 7);
    if (dir > 0) {
        switch (key) {
        case 0:
            return -5;
        case 1:
            return -4;
        case 2:
            return -3;
        case 3:
            return -2;
        case 4:
            return -1;
        case 5:
            return 0;
        case 6:
        case -6:
            return 1;
        case 7:
        case -5:
            return 2;
        case -4:
            return 3;
        case -3:
            return 4;
        case -2:
            return 5;
        case -1:
            return -6;
        default:
            return 0; // -7, C flat
        }
    }
    switch (key) {
    case 0:
        return 5;
    case 1:
        return 6;
    case 2:
        return -5;
    case 3:
        return -4;
    case 4:
        return -3;
    case 5:
        return -2;
    case 6:
    case -6:
        return -1;
    case 7:
    case -5:
        return 0;
    case -4:
        return 1;
    case -3:
        return 2;
    case -2:
        return 3;
    case -1:
        return 4;
    default:
        return -2; // -7, C flat
    }
}

// Respells each root letter one semitone in direction dir and copies every other character as it
// is. The appended space is dropped again at the end, and the result is cut to maxLength. "C"
// going up becomes D followed by the flat sign, and F with a sharp sign going up becomes G.
std::string TransposeChordText(const std::string& text, int dir, size_t maxLength) {
    // Each root as (letter, sign): sign 0 none, +1 sharp, -1 flat.
    struct Root {
        char letter;
        int sign;
    };
    // Up: the natural root goes to the entry, sharp to [1], flat to [2]; likewise down.
    static constexpr Root kUp[7][3] = {
        {{'B', -1}, {'B', 0}, {'A', 0}}, // A
        {{'C', 0}, {'C', 1}, {'B', 0}},  // B
        {{'D', -1}, {'D', 0}, {'C', 0}}, // C
        {{'E', -1}, {'E', 0}, {'D', 0}}, // D
        {{'F', 0}, {'F', 1}, {'E', 0}},  // E
        {{'F', 1}, {'G', 0}, {'F', 0}},  // F
        {{'A', -1}, {'A', 0}, {'G', 0}}, // G
    };
    static constexpr Root kDown[7][3] = {
        {{'A', -1}, {'A', 0}, {'G', 0}}, // A
        {{'B', -1}, {'B', 0}, {'A', 0}}, // B
        {{'B', 0}, {'C', 0}, {'B', -1}}, // C
        {{'D', -1}, {'D', 0}, {'C', 0}}, // D
        {{'E', -1}, {'E', 0}, {'D', 0}}, // E
        {{'E', 0}, {'F', 0}, {'E', -1}}, // F
        {{'F', 1}, {'G', 0}, {'F', 0}},  // G
    };
    const std::string in = text + ' ';
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Only capital A to G count as roots.
        if (c < 'A' || c > 'G') {
            out += c;
            continue;
        }
        int sign = 0;
        if (i + 1 < in.size() && static_cast<uint8_t>(in[i + 1]) == kSharpSign) sign = 1;
        if (i + 1 < in.size() && static_cast<uint8_t>(in[i + 1]) == kFlatSign) sign = -1;
        if (sign != 0) ++i;
        // Rows follow the letter; column 0 is natural, 1 sharp and 2 flat. The sign byte, if any,
        // has been consumed above.
        const Root r = (dir > 0 ? kUp : kDown)[c - 'A'][sign == 0 ? 0 : sign > 0 ? 1 : 2];
        out += r.letter;
        if (r.sign > 0) out += static_cast<char>(kSharpSign);
        if (r.sign < 0) out += static_cast<char>(kFlatSign);
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}

// Offsets are in stave steps; Percussion and any unknown kind give 0.
int ClefStepOffset(int clefKind) {
    switch (clefKind) {
    case Treble:
        return -6;
    case Bass:
        return 6;
    case Alto:
        return 0;
    case Tenor:
        return 2;
    default:
        return 0;
    }
}

// Each of these wrappers uses a fresh Mover whose flag is never read, so positions past the limit
// are clamped and not refused.
void TransposeStaveStep(Stave& stave, int dir, StepReport& report) {
    Mover mv;
    stepStave(stave, dir, report, mv);
}

void OctaveStave(Stave& stave, int dir) {
    Mover mv;
    octaveStave(stave, dir, mv);
}

void ChangeClefs(Stave& stave, int kind, bool removeOctaveMarks) {
    Mover mv;
    changeClefs(stave, kind, removeOctaveMarks, mv);
}

// The plural "s" is left off only for a distance of 1; a distance of 0 reads as 0 semitones.
std::string TransposeConfirmation(const TransposeSetup& setup) {
    auto text = [](int id) { return std::string(MessageText(id)); };
    const int d = std::abs(setup.distance);
    std::string s = text(msg::TxChosen);
    s += text(setup.extent == TransposeExtent::Stave   ? msg::TxExtentStave
              : setup.extent == TransposeExtent::Score ? msg::TxExtentScore
                                                       : msg::TxExtentPosition);
    s += text(msg::TxBy) + std::to_string(d) + text(msg::TxSemitone) + (d == 1 ? "" : "s") + " " +
         text(setup.distance > 0 ? msg::TxUp : msg::TxDown);
    switch (setup.clef) {
    case Treble:
        s += text(msg::TxClefTreble);
        break;
    case Bass:
        s += text(msg::TxClefBass);
        break;
    case Alto:
        s += text(msg::TxClefAlto);
        break;
    case Tenor:
        s += text(msg::TxClefTenor);
        break;
    default:
        break;
    }
    s += text(setup.adjustStems ? msg::TxWith : msg::TxWithout) + text(msg::TxStemAdjustments);
    return s;
}

// Position extent needs every system to have as many staves as the first; the loop visits each
// system once by jumping to r.last + 1.
bool CheckTransposeCombination(const Score& score, const TransposeSetup& setup, UserDialogs& ui) {
    if (setup.extent == TransposeExtent::Position) {
        const StaveTable& staves = score.staves;
        const int size = staves.Nstaves() > 0 ? staves.SystemSize(1) : 0;
        for (int s = 1; s <= staves.Nstaves();) {
            const StaveTable::Range r = staves.SystemOf(s);
            if (r.last - r.first + 1 != size) {
                ui.show(MsgKind::Error, std::string(MessageText(msg::TxSystemsDiffer)) + "\n\n" +
                                            std::string(MessageText(msg::TxOneLineAtATime)));
                return false;
            }
            s = r.last + 1;
        }
    }
    return true;
}

TransposeResult DoTranspose(Score& score, const TransposeSetup& setup, UserDialogs& ui, TransposeHooks& hooks,
                            const GlyphMetrics& metrics) {
    StaveTable& staves = score.staves;
    // The nothing-to-do check comes before the distance check.
    if (setup.distance == 0 && setup.clef == kNoClefChange && !setup.adjustStems) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::TxNothingToDo)));
        return TransposeResult::NothingToDo;
    }
    if (setup.distance < -24 || setup.distance > 24) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::TxBadDistance)));
        return TransposeResult::NothingToDo;
    }
    // An empty score returns without asking anything.
    if (staves.Nstaves() == 0) return TransposeResult::Unchanged;
    // A clef change alone never respaces; only a pitch move can change key signature widths.
    const bool respace = setup.respace && setup.distance != 0;
    // The current stave is clamped into the score, so the later SystemOf and indexing always get a
    // valid stave.
    const int current = std::clamp(setup.currentStave, 1, staves.Nstaves());

    Answer answer =
        ui.ask(MsgKind::Confirmation, TransposeConfirmation(setup), Buttons::OkCancel, Answer::Ok);
    // The stem warning is asked only when the first question was accepted.
    if (setup.adjustStems && answer == Answer::Ok)
        answer = ui.ask(MsgKind::Warning, std::string(MessageText(msg::TxStemsDangerous)), Buttons::OkCancel,
                        Answer::Ok);

    // The staves to change and the range the undo record holds.
    std::vector<int> selected;
    // Score and Position extents keep the whole score in the undo record; Stave keeps the current
    // stave's system.
    int undoFirst = 1, undoLast = staves.Nstaves();
    switch (setup.extent) {
    case TransposeExtent::Stave: {
        selected.push_back(current);
        const StaveTable::Range r = staves.SystemOf(current);
        undoFirst = r.first;
        undoLast = r.last;
        break;
    }
    case TransposeExtent::Score:
        selected.resize(static_cast<size_t>(staves.Nstaves()));
        std::iota(selected.begin(), selected.end(), 1);
        break;
    case TransposeExtent::Position: {
        // The offset of the current stave within its system: stave 5 in a system of 4 to 6 gives
        // 1, so the second stave of every system is chosen.
        const int position = current - staves.SystemOf(current).first;
        for (int s = 1; s <= staves.Nstaves();) {
            const StaveTable::Range r = staves.SystemOf(s);
            if (r.first + position > r.last) {
                ui.show(MsgKind::Error, std::string(MessageText(msg::TxNoCorrespondingStave)));
                return TransposeResult::Unchanged;
            }
            selected.push_back(r.first + position);
            s = r.last + 1;
        }
        break;
    }
    }
    // The answer is acted on only here, after the stave selection, so a missing corresponding
    // stave is reported before a cancel takes effect.
    if (answer != Answer::Ok) return TransposeResult::Unchanged;

    // Every stave needs its key signature before any note, or the letters cannot follow keys.
    if (setup.distance != 0 && std::abs(setup.distance) != 12) {
        std::string numbers;
        for (int s : selected) {
            if (!notesBeforeKey(staves[s])) continue;
            if (!numbers.empty()) numbers += ", ";
            numbers += std::to_string(s);
        }
        if (!numbers.empty()) {
            ui.show(MsgKind::Error, Message(msg::TxNotesBeforeKey, numbers));
            return TransposeResult::Unchanged;
        }
    }

    // A dry run on a copy of each stave: a move that would take a position out of what a stave
    // can hold is refused before anything changes.
    {
        // One scratch stave is reused; each selected stave is copied into it in turn.
        auto scratch = std::make_unique<Stave>();
        for (int s : selected) {
            *scratch = staves[s];
            StepReport ignored;
            Mover mv;
            // Octave marks do not move anything, so the dry run leaves them alone.
            transformStave(*scratch, setup, false, ignored, mv);
            if (mv.bad) {
                ui.show(MsgKind::Error, Message(msg::TxOutOfRange, s, kMaxStep));
                return TransposeResult::Unchanged;
            }
        }
    }

    std::vector<int> oldStart;
    if (respace)
        for (int s = undoFirst; s <= undoLast; ++s) oldStart.push_back(keyStart(staves[s]));

    // Undo is saved only after every refusal has passed and before the first change.
    hooks.saveStaves(undoFirst, undoLast);

    bool removeMarks = false;
    bool anyMarks = false;
    for (int s : selected) anyMarks = anyMarks || firstClefHasOctaveMark(staves[s]);
    if (anyMarks)
        removeMarks = ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::TxOctaveMarkers)),
                             Buttons::YesNo, Answer::No) == Answer::Yes;

    StepReport report;
    int firstErrorStave = 0;
    for (int s : selected) {
        const int before = report.doubleErrors;
        Mover mv;
        transformStave(staves[s], setup, removeMarks, report, mv);
        // Records the stave where the error count first rose, which the first error message names.
        if (before == 0 && report.doubleErrors > 0) firstErrorStave = s;
        // Stems follow the new positions, and the extent is recomputed after both.
        if (setup.adjustStems) AdjustStems(staves, s);
        ComputeExtent(score, s, metrics);
    }
    if (report.doubleErrors > 0) {
        ui.show(MsgKind::Error, doubleErrorText(firstErrorStave, report.firstLetter, report.firstKind));
        // Any further errors are summed into one message instead of one dialog each.
        if (report.doubleErrors > 1)
            ui.show(MsgKind::Error, Message(msg::TxMoreErrors, report.doubleErrors - 1));
    }

    if (respace) {
        for (int s = undoFirst; s <= undoLast;) {
            const StaveTable::Range r = staves.SystemOf(s);
            // Within a system, the earliest old start and the latest new start are used, so all
            // its staves stay aligned.
            int oldMin = 1 << 30, newMax = -(1 << 30);
            for (int t = r.first; t <= r.last; ++t) {
                oldMin = std::min(oldMin, oldStart[static_cast<size_t>(t - undoFirst)]);
                newMax = std::max(newMax, keyStart(staves[t]));
            }
            // When the start did not move, the system is left alone.
            if (oldMin != newMax) respaceSystem(score, r.first, r.last, oldMin, newMax);
            s = r.last + 1;
        }
    }
    return TransposeResult::Changed;
}

} // namespace nv

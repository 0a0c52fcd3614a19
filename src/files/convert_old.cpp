// Files saved by versions 300..499: the same records, but older meanings for some fields, time
// signatures drawn as digit glyphs, and duplicated objects that those versions let through.
#include "files/convert_old.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/load.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// Fills a message template with printf-style arguments in a 256-byte buffer, so longer results are
// cut to 255 characters. Strings must be passed as C strings, hence the c_str() calls at each use.
std::string format(int id, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, MessageText(id).data(), args...);
    return buf;
}

// Removes duplicated objects from every stave, the later of each pair, and reports them.
int removeDuplicates(Score& score, bool american, std::vector<std::string>& report) {
    int total = 0;
    for (int s = 0; s <= score.Nstaves(); ++s) {
        Stave& st = score.staves[s];
        // Slot 0 holds no object and the last usable slot is kSlots - 1, so a larger object count
        // is capped there.
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        // bar and clef follow the scan only so that the report can name a bar number and a note
        // letter. bar starts at 1 and clef at treble until a clef object says otherwise.
        int bar = 1;
        int clef = Treble;
        for (int j = 1; j <= n; ++j) {
            ScoreObject& b = st.Objects[j];
            bool duplicate = false;
            // Each object is compared with all earlier ones, so the earlier of a pair stays and
            // only the later one is removed; n objects cost about n²/2 comparisons.
            for (int i = 1; i < j && !duplicate; ++i) {
                const ScoreObject& a = st.Objects[i];
                // The type and x tests first: most pairs fail them.
                if (a.Type == b.Type && std::abs(a.X - b.X) <= 1) duplicate = IsDuplicate(a, b);
            }
            if (duplicate) {
                switch (b.Type) {
                case ObjectType::Note:
                    report.push_back(format(msg::DuplicateNoteLine, s, j, bar,
                                            std::string(1, NoteLetter(clef, b.note.Pitch)).c_str(),
                                            std::string(DurationName(b.note.Duration, american)).c_str()));
                    break;
                case ObjectType::Accidental:
                    report.push_back(
                        format(msg::DuplicateAccidentalLine, s, bar,
                               std::string(1, NoteLetter(clef, static_cast<int8_t>(b.Data[0]))).c_str(),
                               std::string(AccidentalName(static_cast<int8_t>(b.Data[1]))).c_str()));
                    break;
                default:
                    report.push_back(format(msg::DuplicateObjectLine, s, static_cast<int>(b.X),
                                            static_cast<int>(b.Y),
                                            std::string(ObjectTypeName(static_cast<int>(b.Type))).c_str()));
                    break;
                }
                // Removal only retypes the slot as Nothing and no slots shift. A removed barline
                // or clef is skipped, so it neither advances the bar count nor changes the clef.
                b.Type = ObjectType::Nothing;
                ++total;
                continue;
            }
            if (b.Type == ObjectType::Barline) ++bar;
            if (b.Type == ObjectType::Clef) clef = b.Data[0];
        }
    }
    return total;
}

// The header stave's plain texts become header texts or footer texts by where they stand; the
// rest of a text follows its first piece.
void sortHeaderTexts(Score& score) {
    Stave& st = score.staves[0];
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    // The bands are in page units: above `header` lies the header and from footerTop to
    // footerBottom the footer; a text between them, in the music area, becomes Nothing.
    const double upi = score.unitsPerInch();
    const double header = score.page.Header * upi;
    const double footerTop = header + score.page.musicHeight() * upi;
    const double footerBottom = footerTop + score.page.Footer * upi;
    std::vector<bool> done(static_cast<size_t>(n) + 1, false);
    auto convert = [&](int k) {
        ScoreObject& o = st.Objects[k];
        ObjectType t;
        int dy = 0;
        // Example: with header 100, footerTop 900 and footerBottom 1000, a text at Y 950 becomes a
        // footer text at Y 50, measured from the footer's top, while a text at Y 500 is dropped.
        if (o.Y < header) {
            t = ObjectType::Headertext;
        } else if (o.Y >= footerTop && o.Y <= footerBottom) {
            t = ObjectType::Footertext;
            dy = static_cast<int>(std::lround(footerTop));
        } else {
            t = ObjectType::Nothing;
        }
        o.Type = t;
        o.Y = static_cast<int16_t>(o.Y - dy);
        done[static_cast<size_t>(k)] = true;
        // The continuation pieces go with it; a chain never has more pieces than the stave has
        // objects.
        int next = o.text.NextPiece;
        // The walk stops at an index outside 1..n, at a piece already handled, at a piece that is
        // not a continuation text, or after n steps, so a chain that loops back cannot run
        // forever.
        for (int steps = 0; steps < n && next >= 1 && next <= n && !done[static_cast<size_t>(next)];
             ++steps) {
            ScoreObject& p = st.Objects[next];
            if (p.Type != ObjectType::Text || !(p.text.TextFlags & textflag::Continuation)) break;
            // Pieces take the first piece's type but keep their own Y.
            p.Type = t;
            done[static_cast<size_t>(next)] = true;
            next = p.text.NextPiece;
        }
    };
    // First pass: each text that starts a chain decides its band and carries its continuation
    // pieces with it.
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation) &&
            !done[static_cast<size_t>(k)])
            convert(k);
    }
    // Second pass: continuation pieces that no chain reached are placed by their own Y.
    for (int k = 1; k <= n; ++k)
        if (st.Objects[k].Type == ObjectType::Text && !done[static_cast<size_t>(k)]) convert(k);
    TidyStave(score.staves, 0, true);
}

// A time signature drawn as digit glyphs: the denominator 16 units below the centre line, the
// numerator digits on it.
void convertDigitTimesig(Stave& st, int k, int n) {
    ScoreObject& t = st.Objects[k];
    const int x = t.X;
    uint8_t numerator = 0;
    // Digits are read in slot order, each one shifting the number one decimal place, so glyphs g1
    // then g2 give (g1 - 8) * 10 + (g2 - 8). Each digit used is retyped Nothing, leaving only the
    // denominator object.
    for (int i = 1; i <= n; ++i) {
        ScoreObject& o = st.Objects[i];
        if (i != k && o.Type == ObjectType::Timesig && o.Y == st.Ycoord && o.X >= x - 16 && o.X <= x + 8) {
            numerator = static_cast<uint8_t>(numerator * 10 + o.Glyph - 8);
            o.Type = ObjectType::Nothing;
        }
        // The scan stops at the first object more than 16 units right of the denominator; later
        // slots are not examined.
        if (o.X > x + 16) break;
    }
    uint8_t denominator = 0;
    // Glyphs 9..17 give denominators 1..9 and glyph 18 gives 16; any other glyph leaves the data
    // all zero, numerator included.
    if (t.Glyph >= 9 && t.Glyph <= 17)
        denominator = static_cast<uint8_t>(t.Glyph - 8);
    else if (t.Glyph == 18)
        denominator = 16;
    std::memset(t.Data, 0, 4);
    if (denominator) {
        t.Data[0] = numerator;
        t.Data[1] = denominator;
    }
    // The converted signature moves up to the centre line where the numerator was.
    t.Y = static_cast<int16_t>(st.Ycoord);
}

// Resets the stave fields these versions did not have and each object's work fields, then adjusts
// each object by its type.
void convertStave(Stave& st, bool keysigNaturals) {
    st.InstrumentUp = 0;
    st.InstrumentDown = 0;
    st.Invisible = 0;
    st.PlayWork[1] = 1;
    st.Lines = 5;
    st.SizeCode = 0;
    st.Cue = 0;
    st.Transpose = 0;
    st.ImpliedKey = 0;
    st.FullEndBar = 0;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    bool firstKey = true;
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        o.Work0 = 0;
        std::memset(o.Spare, 0, sizeof o.Spare);
        o.WorkValues[0] = o.WorkValues[1] = 0;
        o.Invisible = 0;
        uint8_t* d = o.Data;
        switch (o.Type) {
        case ObjectType::Clef:
            d[2] = d[3] = 0;
            break;
        case ObjectType::Keysig:
            // The first key signature of a stave gets 0 in d[1]; every later one takes the score
            // header's KeysigNaturals setting.
            d[1] = firstKey ? 0 : (keysigNaturals ? 1 : 0);
            firstKey = false;
            break;
        case ObjectType::Timesig:
            // Only the glyph 16 below the centre line starts a conversion; the numerator digits on
            // the centre line are taken up by it rather than converted on their own.
            if (o.Y == st.Ycoord + 16) convertDigitTimesig(st, k, n);
            break;
        case ObjectType::Barline:
            std::memset(d + 2, 0, 5);
            break;
        case ObjectType::Note:
            // Rests keep their fields; only notes that are not rests go through ConvertOldNote.
            if (!o.note.Rest) ConvertOldNote(st, k);
            break;
        case ObjectType::Accidental:
            std::memset(d + 3, 0, 5);
            break;
        case ObjectType::Line:
            std::memset(d + 5, 0, 5);
            // Dash and gap lengths of 0 are what reading refuses; they take the value reading gives.
            d[6] = d[7] = 5;
            break;
        case ObjectType::Curve:
            d[7] &= static_cast<uint8_t>(~0x02);
            break;
        case ObjectType::Tilde:
            d[6] = 0;
            // Glyphs 71, 73, 74 and 76 get fixed position offsets; other tilde glyphs stay where
            // they are.
            if (o.Glyph == 71 || o.Glyph == 73)
                o.X -= 6, o.Y += 8;
            else if (o.Glyph == 74)
                o.X -= 6, o.Y += 9;
            else if (o.Glyph == 76)
                o.X += 3, o.Y -= 25;
            break;
        case ObjectType::Other:
            d[1] = d[2] = 0;
            break;
        case ObjectType::Text:
        case ObjectType::Headertext:
        case ObjectType::Footertext: {
            // Clears bits 0x30 of the text flags. Only the first 10 characters of a piece are
            // scanned for the old sign codes.
            o.text.TextFlags &= static_cast<uint8_t>(~0x30);
            // The flat, natural and sharp signs had other codes.
            int len = std::min<int>(o.text.Piece.len, 10);
            for (int i = 0; i < len; ++i) {
                unsigned char& c = reinterpret_cast<unsigned char&>(o.text.Piece.chars[i]);
                if (c == 141)
                    c = 29;
                else if (c == 142)
                    c = 28;
                else if (c == 143)
                    c = 27;
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// Rewrites one old note in place, in steps that read the other notes of the stave: stem and chord
// membership first, then a shared duration, alignment, beam links, the head byte and the unused
// data bytes. x0 and p0 keep the original position and pitch, so step 3 moving the note does not
// change what later steps compare against. Slots outside 1..n and objects that are not notes are
// ignored.
void ConvertOldNote(Stave& st, int slot) {
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    if (slot < 1 || slot > n || !st.Objects[slot].isNote()) return;
    ScoreObject& self = st.Objects[slot];
    NoteData& note = self.note;
    const int x0 = self.X;
    const int p0 = note.Pitch;
    auto other = [&](int i) { return i != slot && st.Objects[i].isNote(); };
    auto X = [&](int i) { return static_cast<int>(st.Objects[i].X); };
    auto N = [&](int i) -> NoteData& { return st.Objects[i].note; };

    // 1. A breve or semibreve takes its stem from a shorter note struck with it.
    if (note.Duration < 2) {
        // Step 1 takes the first shorter note that this one lies 0..10 units to the right of; this
        // note gets stem 1 when that note is at or above its pitch, else 0.
        for (int i = 1; i <= n; ++i)
            if (other(i) && N(i).Duration >= 2 && X(i) <= x0 && x0 <= X(i) + 10) {
                note.Stem = N(i).Pitch >= p0 ? 1 : 0;
                break;
            }
    }
    // 2.
    ResolveStem(note);
    // 3. A note without a stem belongs to the chord of a neighbouring note one step away.
    if (note.Stem == 2) {
        // Step 3 keeps the last matching neighbour in slot order: a note with stem 1 up to 10
        // units to the right, or one with stem 0 up to 10 units to the left. The stemless note
        // then takes its stem, duration and x.
        int found = 0;
        for (int i = 1; i <= n; ++i) {
            if (!other(i) || std::abs(N(i).Pitch - p0) != 1) continue;
            if ((N(i).Stem == 1 && X(i) - 10 <= x0 && x0 <= X(i)) ||
                (N(i).Stem == 0 && X(i) <= x0 && x0 <= X(i) + 10))
                found = i;
        }
        if (found) {
            note.Stem = N(found).Stem;
            note.Duration = N(found).Duration;
            self.X = st.Objects[found].X;
        }
    }
    // 4. A chord's notes share the shortest value among them.
    uint8_t duration = note.Duration;
    // A larger Duration code is a shorter note, so the largest code among notes with the same stem
    // less than 5 units away wins; codes 3 and 4 together both become 4.
    for (int i = 1; i <= n; ++i)
        if (other(i) && N(i).Stem == note.Stem && std::abs(X(i) - x0) < 5)
            duration = std::max(duration, N(i).Duration);
    note.Duration = duration;
    // 5. Down-stemmed heads line up with an up-stemmed note a step above them.
    if (note.Stem == 1) {
        // Step 5 uses the first stem-0 note one pitch step higher and 0..10 units left of x0, and
        // moves every stem-1 note at exactly x0, this one included, onto its x.
        int j = 0;
        for (int i = 1; i <= n && !j; ++i)
            if (other(i) && N(i).Stem == 0 && N(i).Pitch == p0 + 1 && x0 - 10 <= X(i) && X(i) <= x0) j = i;
        if (j) {
            const int16_t xj = st.Objects[j].X;
            for (int i = 1; i <= n; ++i)
                if (st.Objects[i].isNote() && st.Objects[i].X == x0 && N(i).Stem == 1) st.Objects[i].X = xj;
        }
    }
    // 6. A beam link its partner does not answer is dropped.
    if (note.BeamOn) {
        int b = note.BeamOn;
        // A link stays only when slot b is within the stave, holds a note and that note's BeamBack
        // names this slot.
        if (b > n || st.Objects[b].Type != ObjectType::Note || st.Objects[b].note.BeamBack != slot)
            note.BeamOn = 0;
    }
    // 7. The head byte held tremolo strokes, grace notes and small heads.
    const bool beamed = note.BeamBack || note.BeamOn;
    // The duration here is the one left after step 4.
    const int d = note.Duration;
    // Head 0 and 1 become a plain head, with 1 marking a small note; 2 and 3 carry tremolo strokes
    // that depend on the duration; 4 becomes head 2 for durations 1 and 2 and head 1 otherwise;
    // other values are left unchanged.
    switch (note.Head) {
    case 0:
    case 1:
        note.Size = note.Head == 1 ? 1 : 0;
        note.Head = note.Tremulobars = note.BeamStemA = note.BeamStemB = 0;
        break;
    case 2:
        note.Head = 0;
        note.BeamStemA = beamed;
        if (d == 0) {
            note.Tremulobars = note.BeamStemB = 0;
        } else if (d <= 3) {
            note.Tremulobars = 1;
            note.BeamStemB = 1;
        } else if (d == 4) {
            note.Tremulobars = note.BeamStemB = 0;
            note.Size = 5;
        } else if (d <= 7) {
            note.BeamStemB = 0;
            // Example: head 2 on a beamed note of duration 6 gives 6 - 3 = 3 strokes; unbeamed, it
            // gets no strokes and head 3 instead.
            note.Tremulobars = beamed ? static_cast<uint8_t>(d - 3) : 0;
            if (!beamed) note.Head = 3;
        }
        break;
    case 3:
        note.Head = 0;
        note.BeamStemA = beamed;
        if (d == 0) {
            note.Tremulobars = note.BeamStemB = 0;
        } else if (d <= 3) {
            note.Tremulobars = 2;
            note.BeamStemB = 1;
        } else if (d <= 7) {
            note.BeamStemB = 0;
            note.Tremulobars = beamed ? static_cast<uint8_t>(d - 3) : 0;
            // Unbeamed, head 3 at durations 4..7 gets no strokes and loses its tail.
            if (!beamed) note.ShowTail = 0;
        }
        break;
    case 4:
        note.Head = (d == 1 || d == 2) ? 2 : 1;
        note.Tremulobars = note.BeamStemA = note.BeamStemB = note.Size = 0;
        break;
    default:
        break;
    }
    // 8. Fields these files did not have.
    uint8_t* data = self.Data;
    // Raw data bytes 15..19, 25..30, 56 and 60 of the object are zeroed.
    std::memset(data + 15, 0, 5);
    std::memset(data + 25, 0, 6);
    data[56] = 0;
    data[60] = 0;
}

// Converts a whole old score in a fixed order. Duplicates are removed first, so they get no
// type-specific conversion. Then the header texts are sorted and every music stave is converted,
// and each music stave is tidied unless the options turn tidying off.
void ConvertOldVersion(Score& score, const std::string& name, UserDialogs& ui, const LoadOptions& options) {
    // The notice is skipped for files whose extension UpperExtension gives as .NVT.
    if (UpperExtension(name) != ".NVT")
        ui.show(MsgKind::Information, std::string(MessageText(msg::ConvertingOldFile)));

    std::vector<std::string> report;
    int total = removeDuplicates(score, options.american, report);
    // The count line is always added, but the report is offered only when something was removed
    // and shown only on Yes; No is the default answer.
    report.push_back(std::to_string(total) + std::string(MessageText(msg::DuplicatesFound)));
    if (total > 0 && ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::DuplicatesSeeReport)),
                            Buttons::YesNo, Answer::No) == Answer::Yes) {
        std::string text(MessageText(msg::ProblemsInInputFile));
        for (const std::string& line : report) text += "\n" + line;
        ui.show(MsgKind::Information, text);
    }

    sortHeaderTexts(score);
    // Every music stave is converted with the same header KeysigNaturals setting, which each uses
    // for its later key signatures.
    for (int s = 1; s <= score.Nstaves(); ++s) convertStave(score.staves[s], score.header.KeysigNaturals);
    if (!options.noTidy)
        for (int s = 1; s <= score.Nstaves(); ++s) TidyStave(score.staves, s, true);
}

} // namespace nv

/*
 * Builds small test scores through chained calls that share one cursor: the current stave, the x
 * where the next object goes, and the step x moves on after each object. system() appends staves
 * and puts the cursor at x 40 on the first new one. Most marks and lines set the step to 0 while
 * they are placed, so they share the x of the next note. Objects fill slots from 1 upward, and
 * beam, tie and tuplet then link or change notes already placed. build() computes part links and
 * extents and hands the score over.
 */
#include "support/score_builder.h"

#include <stdexcept>

#include "model/extent.h"
#include "model/tidy.h"

namespace nv::test {

// A fresh score has beam slope 10, and font 1 is set to the default font and marked used, so text
// can use font 1 with no setup.
ScoreBuilder::ScoreBuilder() : m_score(std::make_unique<Score>()) {
    m_score->header.BeamSlope = BeamSlope(10);
    m_score->fonts[1] = DefaultFont();
    m_score->fonts.setUsed(1);
}

// Staves of one system sit 80 units apart from m_nextY, each spanning 22 either side of its
// Ycoord, and a 40-unit gap follows the system. After page(), a two-stave system puts staves at 54
// and 134 and leaves m_nextY at 254. Each stave joins the next within the system, and the last
// stave of the system before is unjoined.
ScoreBuilder& ScoreBuilder::system(int staves) {
    StaveTable& t = m_score->staves;
    int first = t.Nstaves() + 1;
    if (first > 1) t[first - 1].JoinNext = 0;
    // A break requested by page() takes effect only here, so the new system starts the next page
    // number back at y 54.
    if (m_newPage) {
        ++m_page;
        m_nextY = 54;
        m_newPage = false;
    }
    t.resize(t.Nstaves() + staves);
    for (int s = first; s <= t.Nstaves(); ++s) {
        Stave& st = t[s];
        st.Ycoord = m_nextY;
        st.MinY = m_nextY - 22;
        st.MaxY = m_nextY + 22;
        st.LeftX = 17;
        st.RightX = 955;
        st.Lines = 5;
        st.PageNum = static_cast<uint8_t>(m_page);
        st.JoinNext = s < t.Nstaves() ? 1 : 0;
        m_nextY += 80;
    }
    m_nextY += 40;
    t.ComputePartLinks();
    m_stave = first;
    m_x = 40;
    return *this;
}

ScoreBuilder& ScoreBuilder::page() {
    m_newPage = true;
    return *this;
}

ScoreBuilder& ScoreBuilder::onStave(int s) {
    m_stave = s;
    m_x = 40;
    return *this;
}

ScoreBuilder& ScoreBuilder::at(int x) {
    m_x = x;
    return *this;
}

ScoreBuilder& ScoreBuilder::step(int dx) {
    m_step = dx;
    return *this;
}

// Every object passes through here. It checks that the stave exists and has room, takes the next
// slot, clears it, places it at the cursor and moves the cursor on by the step. Stave 0 is
// allowed, which text() uses for header text.
ScoreObject& ScoreBuilder::add(ObjectType type, int y, uint8_t glyph) {
    if (m_stave < 0 || m_stave > m_score->Nstaves()) throw std::logic_error("ScoreBuilder: no such stave");
    Stave& st = m_score->staves[m_stave];
    if (st.Nobjec >= kMaxCopyObjects) throw std::logic_error("ScoreBuilder: stave full");
    ScoreObject& o = st.Objects[++st.Nobjec];
    ClearObject(o);
    o.Type = type;
    o.X = static_cast<int16_t>(m_x);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = glyph;
    m_x += m_step;
    return o;
}

// Slot number of the current stave's latest object, 0 when it has none.
int ScoreBuilder::last() const {
    return m_score->staves[m_stave].Nobjec;
}

ScoreBuilder& ScoreBuilder::clef(int code, bool small) {
    ScoreObject& o = add(ObjectType::Clef, m_score->staves[m_stave].Ycoord, static_cast<uint8_t>(code));
    o.Data[0] = static_cast<uint8_t>(code);
    o.Data[1] = small ? 1 : 0;
    return *this;
}

ScoreBuilder& ScoreBuilder::key(int sharps) {
    ScoreObject& o = add(ObjectType::Keysig, m_score->staves[m_stave].Ycoord, kNoGlyph);
    // Passed through int8_t so that a negative count keeps its bits in the unsigned byte.
    o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(sharps));
    o.Data[1] = m_score->header.KeysigNaturals ? 1 : 0;
    return *this;
}

ScoreBuilder& ScoreBuilder::time(int num, int den, int kind) {
    ScoreObject& o = add(ObjectType::Timesig, m_score->staves[m_stave].Ycoord, kNoGlyph);
    o.Data[0] = static_cast<uint8_t>(num);
    o.Data[1] = static_cast<uint8_t>(den);
    o.Data[3] = static_cast<uint8_t>(kind);
    return *this;
}

ScoreBuilder& ScoreBuilder::barline(int style) {
    ScoreObject& o = add(ObjectType::Barline, m_score->staves[m_stave].Ycoord, kNoGlyph);
    o.Data[0] = static_cast<uint8_t>(style);
    return *this;
}

// Pitch sets the height: y is Ycoord minus 4 per step, so pitch 2 sits 8 below Ycoord in y. The
// stem asked for is then passed through ResolveStem.
ScoreBuilder& ScoreBuilder::note(int pitch, int duration, int stem, int dots) {
    int y = m_score->staves[m_stave].Ycoord - 4 * pitch;
    ScoreObject& o = add(ObjectType::Note, y, static_cast<uint8_t>(duration));
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Stem = static_cast<uint8_t>(stem);
    o.note.Dots = static_cast<uint8_t>(dots);
    ResolveStem(o.note);
    return *this;
}

// Rests sit at Ycoord with Stem 2 and do not go through ResolveStem.
ScoreBuilder& ScoreBuilder::rest(int duration) {
    ScoreObject& o = add(ObjectType::Note, m_score->staves[m_stave].Ycoord, static_cast<uint8_t>(duration));
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Rest = 1;
    o.note.Stem = 2;
    return *this;
}

// Every pitch goes at the same x, so they stack as one chord, and the cursor ends one step past
// it.
ScoreBuilder& ScoreBuilder::chord(std::initializer_list<int> pitches, int duration, int stem) {
    int x = m_x;
    for (int p : pitches) {
        m_x = x;
        note(p, duration, stem);
    }
    return *this;
}

ScoreBuilder& ScoreBuilder::accidental(int kind) {
    // Placed at the x of the next note; the tidy sorts it before that note.
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Accidental, m_score->staves[m_stave].Ycoord, kNoGlyph);
    o.Data[1] = static_cast<uint8_t>(static_cast<int8_t>(kind));
    m_step = saved;
    return *this;
}

// Links the stave's last count notes, taken from the end, into one beam. Each earlier note's
// BeamOn names the next, and each later note's BeamBack names the one before. For notes in slots
// 3, 4 and 5, slot 3 gets BeamOn 4 and slot 5 gets BeamBack 4. If fewer notes exist, only those
// found are linked.
ScoreBuilder& ScoreBuilder::beam(int count) {
    Stave& st = m_score->staves[m_stave];
    int slots[kSlots];
    int found = 0;
    for (int k = st.Nobjec; k >= 1 && found < count; --k)
        if (st.Objects[k].isNote()) slots[found++] = k;
    for (int i = found - 1; i > 0; --i) {
        st.Objects[slots[i]].note.BeamOn = static_cast<uint8_t>(slots[i - 1]);
        st.Objects[slots[i - 1]].note.BeamBack = static_cast<uint8_t>(slots[i]);
    }
    return *this;
}

// Takes the stave's last note and ties it to the nearest earlier note of the same pitch, passing
// over other pitches. If none matches, nothing is tied.
ScoreBuilder& ScoreBuilder::tie() {
    Stave& st = m_score->staves[m_stave];
    int right = 0;
    for (int k = st.Nobjec; k >= 1; --k)
        if (st.Objects[k].isNote()) {
            if (!right)
                right = k;
            else if (st.Objects[k].note.Pitch == st.Objects[right].note.Pitch) {
                st.Objects[k].note.TieRight = static_cast<uint8_t>(right);
                st.Objects[right].note.TieLeft = static_cast<uint8_t>(k);
                break;
            }
        }
    return *this;
}

// Splits the string into pieces of 10 characters, one object each. The first sits at Ycoord - 40
// and the cursor x. Each further piece has X and Y 0, carries the Continuation flag and is linked
// from the one before. A 23-character string gives three objects, and an empty string still gives
// one. Only the first piece moves the cursor, and on stave 0 the pieces are Headertext.
ScoreBuilder& ScoreBuilder::text(const std::string& s, int font, uint8_t flags) {
    ObjectType type = m_stave == 0 ? ObjectType::Headertext : ObjectType::Text;
    int y = m_score->staves[m_stave].Ycoord - 40;
    ScoreObject* prev = nullptr;
    for (size_t pos = 0; pos == 0 || pos < s.size(); pos += 10) {
        int saved = m_x;
        ScoreObject& o = add(type, prev ? 0 : y, kNoGlyph);
        if (prev) {
            o.X = 0;
            m_x = saved;
        }
        o.text.FontNumber = static_cast<uint8_t>(font);
        o.text.TextFlags = static_cast<uint8_t>(flags | (prev ? textflag::Continuation : 0));
        o.text.Piece.set(s.substr(pos, 10));
        // The new piece's slot is known only after add, so the previous piece's NextPiece link is
        // set now.
        if (prev) prev->text.NextPiece = static_cast<uint8_t>(last());
        prev = &o;
    }
    m_score->fonts.setUsed(font);
    return *this;
}

// Copies a finished object into the next slot as given, without moving the cursor.
ScoreBuilder& ScoreBuilder::object(const ScoreObject& o) {
    Stave& st = m_score->staves[m_stave];
    st.Objects[++st.Nobjec] = o;
    return *this;
}

ScoreObject& ScoreBuilder::lastObject() {
    Stave& st = m_score->staves[m_stave];
    if (st.Nobjec == 0) throw std::logic_error("ScoreBuilder: no object yet");
    return st.Objects[st.Nobjec];
}

// Same as accidental, but placed at the height of the given pitch, which is also stored in
// Data[0].
ScoreBuilder& ScoreBuilder::accidentalAt(int pitch, int kind) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Accidental, m_score->staves[m_stave].Ycoord - 4 * pitch, kNoGlyph);
    o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(pitch));
    o.Data[1] = static_cast<uint8_t>(static_cast<int8_t>(kind));
    m_step = saved;
    return *this;
}

// Marks the last count objects of type Note, counted from the end, with the ratio n over d.
ScoreBuilder& ScoreBuilder::tuplet(int n, int d, int count) {
    Stave& st = m_score->staves[m_stave];
    for (int k = st.Nobjec, done = 0; k >= 1 && done < count; --k) {
        ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Note) continue;
        o.note.DurModNum = static_cast<uint8_t>(n);
        o.note.DurModDen = static_cast<uint8_t>(d);
        ++done;
    }
    return *this;
}

// Placed at Ycoord - 40 without moving the cursor. dx and dy are stored as 16-bit values at Data
// offsets 0 and 2.
ScoreBuilder& ScoreBuilder::line(int dx, int dy, int style, int legDirection, int legEnds) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Line, m_score->staves[m_stave].Ycoord - 40, kNoGlyph);
    o.setDataI16(0, static_cast<int16_t>(dx));
    o.setDataI16(2, static_cast<int16_t>(dy));
    o.Data[4] = 1;
    o.Data[5] = static_cast<uint8_t>(style);
    o.Data[6] = o.Data[7] = 5;
    o.Data[8] = 15;
    o.Data[9] = static_cast<uint8_t>(legDirection);
    o.Data[10] = static_cast<uint8_t>(legEnds);
    m_step = saved;
    return *this;
}

ScoreBuilder& ScoreBuilder::volta(int length, bool bothLegs) {
    return line(length, 0, 0, 1, bothLegs ? 3 : 1);
}

ScoreBuilder& ScoreBuilder::octaveSign(int glyph, int lineLength) {
    int saved = m_step;
    m_step = 0;
    add(ObjectType::Tilde, m_score->staves[m_stave].Ycoord - 40, static_cast<uint8_t>(glyph));
    if (lineLength > 0) {
        m_x += 12;
        line(lineLength, 0, 1);
        m_x -= 12;
    }
    m_step = saved;
    return *this;
}

// The bar count is stored as an unsigned 16-bit value at Data offset 7.
ScoreBuilder& ScoreBuilder::barRest(int bars) {
    ScoreObject& o = add(ObjectType::Tilde, m_score->staves[m_stave].Ycoord, 137);
    o.setDataU16(7, static_cast<uint16_t>(bars));
    return *this;
}

// Sets the current stave's playback fields and adds no object.
ScoreBuilder& ScoreBuilder::sound(int instrumentUp, int instrumentDown, int transpose) {
    Stave& st = m_score->staves[m_stave];
    st.InstrumentUp = static_cast<uint8_t>(instrumentUp);
    st.InstrumentDown = static_cast<uint8_t>(instrumentDown);
    st.Transpose = static_cast<int8_t>(transpose);
    return *this;
}

ScoreBuilder& ScoreBuilder::hairpin(int length, int spread, int y, int width) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Hairpin, m_score->staves[m_stave].Ycoord + y, kNoGlyph);
    o.setDataI16(0, static_cast<int16_t>(length));
    o.setDataI16(2, static_cast<int16_t>(spread));
    o.Data[4] = static_cast<uint8_t>(width);
    m_step = saved;
    return *this;
}

ScoreBuilder& ScoreBuilder::shape(int kind, int size, int height, int y, bool filled, bool white) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Drawobject, m_score->staves[m_stave].Ycoord + y, kNoGlyph);
    o.Data[0] = filled ? 1 : 0;
    o.Data[1] = white ? 1 : 0;
    o.Data[2] = static_cast<uint8_t>(kind);
    o.setDataI16(3, static_cast<int16_t>(size));
    o.setDataI16(5, static_cast<int16_t>(height));
    m_step = saved;
    return *this;
}

// Point x values are absolute and replace the cursor; y is taken from Ycoord. Each point object
// holds its predecessor's slot in Data[2], 0 for the first, and writes its own slot into the
// predecessor's Data[1]. The cursor and step are restored afterwards.
ScoreBuilder& ScoreBuilder::curve(std::initializer_list<std::pair<int, int>> points, int thickness,
                                  int style) {
    int saved = m_step, savedX = m_x;
    m_step = 0;
    int prev = 0;
    for (const auto& [x, y] : points) {
        m_x = x;
        ScoreObject& o = add(ObjectType::Curve, m_score->staves[m_stave].Ycoord + y, kNoGlyph);
        o.Data[0] = static_cast<uint8_t>(thickness);
        o.Data[7] = static_cast<uint8_t>(style);
        o.Data[2] = static_cast<uint8_t>(prev);
        if (prev) m_score->staves[m_stave].Objects[prev].Data[1] = static_cast<uint8_t>(last());
        prev = last();
    }
    m_step = saved;
    m_x = savedX;
    return *this;
}

ScoreBuilder& ScoreBuilder::arpeggio(int bends, int y, bool arrowUp, bool arrowDown) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Other, m_score->staves[m_stave].Ycoord + y, kNoGlyph);
    o.Data[0] = static_cast<uint8_t>(bends);
    o.Data[1] = arrowUp ? 1 : 0;
    o.Data[2] = arrowDown ? 1 : 0;
    m_step = saved;
    return *this;
}

ScoreBuilder& ScoreBuilder::symbol(int glyph, int y, int repeats, int dx, int dy) {
    int saved = m_step;
    m_step = 0;
    ScoreObject& o = add(ObjectType::Tilde, m_score->staves[m_stave].Ycoord + y, static_cast<uint8_t>(glyph));
    o.Data[1] = static_cast<uint8_t>(repeats);
    o.setDataI16(2, static_cast<int16_t>(dx));
    o.setDataI16(4, static_cast<int16_t>(dy));
    m_step = saved;
    return *this;
}

// Adds the text as text() does, then moves its first piece to y. It retypes every piece added,
// from the slot after the previous last to the new last.
ScoreBuilder& ScoreBuilder::textAt(const std::string& s, int y, ObjectType type, int font, uint8_t flags) {
    int saved = m_step;
    m_step = 0;
    const int first = last() + 1;
    text(s, font, flags);
    Stave& st = m_score->staves[m_stave];
    st.Objects[first].Y = static_cast<int16_t>(y);
    for (int k = first; k <= last(); ++k) st.Objects[k].Type = type;
    m_step = saved;
    return *this;
}

// Moves the score out, so the builder holds no score afterwards and can build only once.
std::unique_ptr<Score> ScoreBuilder::build() {
    m_score->staves.ComputePartLinks();
    ComputeAllExtents(*m_score, DefaultMetrics());
    return std::move(m_score);
}

} // namespace nv::test

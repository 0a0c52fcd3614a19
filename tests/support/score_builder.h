// Builds scores in code for tests: a few lines make staves, systems, pages and their objects.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "model/score.h"

namespace nv::test {

class ScoreBuilder {
public:
    ScoreBuilder();

    // A new system of `staves` staves (joined), below the last one or on a new page.
    ScoreBuilder& system(int staves = 1);
    ScoreBuilder& page();         // the next system starts a new page
    ScoreBuilder& onStave(int s); // objects go to this stave from here on
    ScoreBuilder& at(int x);      // the x of the next object
    ScoreBuilder& step(int dx);   // the gap the cursor advances after each object (default 30)

    ScoreBuilder& clef(int code, bool small = false);
    ScoreBuilder& key(int sharps);
    ScoreBuilder& time(int num, int den, int kind = 0);
    ScoreBuilder& barline(int style = 0);
    ScoreBuilder& note(int pitch, int duration = 3, int stem = 3, int dots = 0);
    ScoreBuilder& rest(int duration = 3);
    ScoreBuilder& chord(std::initializer_list<int> pitches, int duration = 3, int stem = 0);
    ScoreBuilder& accidental(int kind); // before the next note, 10 units to its left
    // Beams the last `count` notes (heads at distinct x) of the current stave.
    ScoreBuilder& beam(int count);
    // Ties the last two notes of equal pitch.
    ScoreBuilder& tie();
    ScoreBuilder& text(const std::string& s, int font = 1, uint8_t flags = 0);
    ScoreBuilder& object(const ScoreObject& o); // as given, at its own x

    // Playback fixtures.
    // The last object added on the current stave, to set what the other methods leave alone.
    ScoreObject& lastObject();
    // An accidental of `kind` for stave position `pitch`, at the x of the next note.
    ScoreBuilder& accidentalAt(int pitch, int kind);
    // The last `count` notes and rests of the current stave become n in the time of d.
    ScoreBuilder& tuplet(int n, int d, int count);
    // A line from the cursor, not advancing it: dx, dy, style, leg direction and ends (bits:
    // 1 left, 2 right).
    ScoreBuilder& line(int dx, int dy, int style = 0, int legDirection = 0, int legEnds = 0);
    // A first- or second-time bracket `length` long from the cursor (legs down, one or both ends).
    ScoreBuilder& volta(int length, bool bothLegs = true);
    // An octave sign (glyph 146 8va, 165 8vb, 242 15ma) at the cursor with a dashed line of
    // `lineLength` after it (0: none), not advancing the cursor.
    ScoreBuilder& octaveSign(int glyph, int lineLength);
    // A multi-bar rest symbol showing `bars` bars.
    ScoreBuilder& barRest(int bars);
    // The current stave's instruments and transposition.
    ScoreBuilder& sound(int instrumentUp, int instrumentDown, int transpose = 0);

    // Drawing fixtures: objects at the cursor x, not advancing it; `y` is the offset of the object's
    // point from the current stave's centre line.
    // A hairpin from its apex, `length` long, opening to `spread` either side.
    ScoreBuilder& hairpin(int length, int spread, int y, int width = 1);
    // A drawn shape: kind 0 circle, 1 square (size: radius or half side), 2 rectangle, 3 ellipse
    // (size: width; and height).
    ScoreBuilder& shape(int kind, int size, int height, int y, bool filled = false, bool white = false);
    // A curve through points given as (x, y offset) pairs, chained in the given order; style bit 0
    // dotted, bit 1 editorial.
    ScoreBuilder& curve(std::initializer_list<std::pair<int, int>> points, int thickness = 1, int style = 0);
    // An arpeggio sign of `bends` segments upwards from its lowest point.
    ScoreBuilder& arpeggio(int bends, int y, bool arrowUp = false, bool arrowDown = false);
    // A "~~~" object: the glyph drawn `repeats` + 1 times, each copy (dx, dy) further on.
    ScoreBuilder& symbol(int glyph, int y, int repeats = 0, int dx = 0, int dy = 0);
    // A text of the given type (Text, Headertext or Footertext) with its first piece at an
    // absolute y.
    ScoreBuilder& textAt(const std::string& s, int y, ObjectType type, int font = 1, uint8_t flags = 0);

    // Slot of the last object added on the current stave.
    int last() const;
    Score& score() { return *m_score; }
    std::unique_ptr<Score> build();

private:
    ScoreObject& add(ObjectType type, int y, uint8_t glyph);
    std::unique_ptr<Score> m_score;
    int m_stave = 0;
    int m_x = 40;
    int m_step = 30;
    int m_page = 1;
    int m_nextY = 54;
    bool m_newPage = false;
};

} // namespace nv::test

// Builds scores in code for tests: a few lines make staves, systems, pages and their objects.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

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

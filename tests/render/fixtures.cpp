#include "render/fixtures.h"

#include <stdexcept>

#include "model/extent.h"

namespace nv::test {

namespace {

ScoreObject& Add(Score& score, int stave, ObjectType type) {
    Stave& st = score.staves[stave];
    if (st.Nobjec >= kMaxCopyObjects) throw std::logic_error("StaveWriter: stave full");
    ScoreObject& o = st.Objects[++st.Nobjec];
    ClearObject(o);
    o.Type = type;
    return o;
}

} // namespace

int StaveWriter::note(int x, int pitch, int duration, int stem, int dots) {
    ScoreObject& o = Add(m_score, m_stave, ObjectType::Note);
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(m_score.staves[m_stave].Ycoord - 4 * pitch);
    o.Glyph = static_cast<uint8_t>(duration);
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Stem = static_cast<uint8_t>(stem);
    o.note.Dots = static_cast<uint8_t>(dots);
    ResolveStem(o.note);
    return m_score.staves[m_stave].Nobjec;
}

int StaveWriter::rest(int x, int duration, int pitch, int dots) {
    ScoreObject& o = Add(m_score, m_stave, ObjectType::Note);
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(m_score.staves[m_stave].Ycoord - 4 * pitch);
    o.Glyph = static_cast<uint8_t>(duration);
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Rest = 1;
    o.note.Stem = 2;
    o.note.Dots = static_cast<uint8_t>(dots);
    return m_score.staves[m_stave].Nobjec;
}

int StaveWriter::chord(int x, std::initializer_list<int> pitches, int duration, int stem) {
    int first = 0;
    for (int p : pitches) {
        int k = note(x, p, duration, stem);
        if (!first) first = k;
    }
    return first;
}

int StaveWriter::accidental(int x, int pitch, int kind, bool cautionary, bool small) {
    ScoreObject& o = Add(m_score, m_stave, ObjectType::Accidental);
    o.X = static_cast<int16_t>(x - 10);
    o.Y = static_cast<int16_t>(m_score.staves[m_stave].Ycoord - 4 * pitch);
    o.Glyph = kNoGlyph;
    o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(pitch));
    o.Data[1] = static_cast<uint8_t>(static_cast<int8_t>(kind));
    o.Data[2] = small ? 1 : 0;
    o.Data[3] = cautionary ? 1 : 0;
    return m_score.staves[m_stave].Nobjec;
}

NoteData& StaveWriter::at(int slot) {
    return m_score.staves[m_stave].Objects[slot].note;
}

void StaveWriter::beam(std::initializer_list<int> slots) {
    int prev = 0;
    for (int k : slots) {
        if (prev) {
            at(prev).BeamOn = static_cast<uint8_t>(k);
            at(k).BeamBack = static_cast<uint8_t>(prev);
        }
        prev = k;
    }
}

void StaveWriter::tie(int from, int to) {
    at(from).TieRight = static_cast<uint8_t>(to);
    at(to).TieLeft = static_cast<uint8_t>(from);
}

void CrossBeam(Score& score, int s1, int k1, int s2, int k2) {
    NoteData& a = score.staves[s1].Objects[k1].note;
    NoteData& b = score.staves[s2].Objects[k2].note;
    a.BeamOn = static_cast<uint8_t>(k2);
    b.BeamBack = static_cast<uint8_t>(k1);
    if (s2 == s1 + 1) {
        a.BeamOnDown = 1;
        b.BeamBackUp = 1;
    } else if (s2 == s1 - 1) {
        a.BeamOnUp = 1;
        b.BeamBackDown = 1;
    }
}

std::unique_ptr<Score> SampleScore() {
    ScoreBuilder b;
    b.system(2).system(2).system(2).system(3);
    Score& score = b.score();
    score.header.BeamSlope = BeamSlope(20);

    // System 1, upper stave: chords and seconds, beamed groups of mixed values, dotted rests,
    // articulations, tremolos, accidentals and a tie into the next system.
    {
        StaveWriter w(score, 1);
        w.chord(40, {-6, -4, -2}, 3, 0);
        w.chord(70, {-1, 0}, 3, 0);
        w.chord(100, {2, 3, 5}, 3, 1);
        int c = w.chord(130, {-3, -2, -1, 1}, 2, 0);
        for (int k = c; k < c + 4; ++k) w.at(k).Dots = 1;
        int a = w.note(180, 1, 4, 1, 1), s = w.note(205, 3, 5, 1);
        w.beam({a, s});
        int q1 = w.note(230, -2, 5, 0), q2 = w.note(246, 0, 5, 0), q3 = w.note(262, 2, 5, 0),
            q4 = w.note(278, 4, 5, 0);
        w.beam({q1, q2, q3, q4});
        int e1 = w.note(305, -3, 4, 0), e2 = w.note(325, -1, 5, 0), e3 = w.note(341, 1, 5, 0);
        w.beam({e1, e2, e3});
        w.rest(370, 3, 0, 1);
        w.rest(400, 4, 0, 1);
        w.rest(425, 5, 0);
        int n = w.note(450, -2, 3, 0);
        w.at(n).Stacc = 1;
        w.at(n).Emphasis = 2;
        n = w.note(478, 3, 3, 1);
        w.at(n).Stacc = 1;
        w.at(n).Emphasis = 1;
        n = w.note(506, -3, 3, 0);
        w.at(n).Emphasis = 3;
        n = w.note(534, 2, 3, 1);
        w.at(n).Stacc = 2;
        n = w.note(562, -1, 3, 0);
        w.at(n).Stacc = 3;
        w.at(n).Emphasis = 5;
        n = w.note(590, 1, 3, 1);
        w.at(n).Emphasis = 6;
        n = w.note(625, -1, 2, 0);
        w.at(n).Tremulobars = 3;
        w.at(n).BeamStemB = 1;
        n = w.note(655, 2, 3, 1);
        w.at(n).Tremulobars = 2;
        w.at(n).BeamStemB = 1;
        int t1 = w.note(690, -3, 2, 0), t2 = w.note(735, 1, 2, 0);
        w.beam({t1, t2});
        w.at(t2).Tremulobars = 3;
        w.at(t2).BeamStemA = 1;
        w.accidental(785, 1, 1);
        w.note(785, 1, 3, 1);
        w.accidental(820, -1, -1);
        w.note(820, -1, 3, 0);
        w.accidental(860, 3, 0, true);
        w.note(860, 3, 3, 1);
        w.accidental(895, -3, 2);
        w.note(895, -3, 3, 0);
        n = w.note(930, 0, 2, 1);
        w.at(n).TieRight = 255;
    }
    // System 1, lower stave: ledger lines below, a chord with a second and a tied pair.
    {
        StaveWriter w(score, 2);
        w.chord(40, {-7, -8, -10}, 2, 0);
        w.chord(100, {-9, -8}, 3, 1);
        int a = w.note(160, -1, 3, 0), b2 = w.note(220, -1, 2, 0);
        w.tie(a, b2);
        int c = w.note(300, 2, 3, 1), d = w.note(360, 2, 3, 1);
        w.tie(c, d);
        w.at(c).TieOver = 1;
        w.rest(420, 1, 0);
        w.rest(480, 2, 0);
        w.rest(540, 0, 0);
        w.rest(600, 1, 6);
        w.rest(660, 2, -6);
        w.note(720, 9, 3, 1);
        w.note(760, -9, 3, 0);
        w.note(800, 3, 4, 0); // a short stem-up stem squeezes its flag
        w.note(840, 3, 5, 0);
        w.note(880, -4, 6, 0);
        w.note(920, 4, 7, 1);
    }
    // System 2: the tie from system 1, kneed and cross-stave beams, cue and grace notes, heads.
    {
        StaveWriter w(score, 3), v(score, 4);
        int n = w.note(40, 0, 2, 1);
        w.at(n).TieLeft = 255;
        // Kneed: alternate notes on the two staves, stems towards the other stave.
        int k1 = w.note(90, -2, 5, 1), k3 = w.note(150, -1, 5, 1);
        int k2 = v.note(120, 5, 5, 0), k4 = v.note(180, 3, 5, 0);
        CrossBeam(score, 3, k1, 4, k2);
        CrossBeam(score, 4, k2, 3, k3);
        CrossBeam(score, 3, k3, 4, k4);
        // All stems down across the staves.
        int d1 = w.note(220, -4, 4, 1), d2 = v.note(250, 6, 4, 1), d3 = v.note(280, 5, 4, 1);
        CrossBeam(score, 3, d1, 4, d2);
        v.beam({d2, d3});
        // Cue notes, then grace notes before their main notes.
        n = w.note(320, 1, 3, 0);
        w.at(n).Size = 1;
        int c1 = w.note(345, 2, 4, 0), c2 = w.note(362, 3, 4, 0);
        w.at(c1).Size = w.at(c2).Size = 1;
        w.beam({c1, c2});
        n = w.note(385, -1, 5, 0);
        w.at(n).Size = 1;
        n = w.note(412, 3, 4, 0);
        w.at(n).Size = 5;
        w.note(432, 2, 3, 1);
        int g1 = w.note(462, 4, 5, 0), g2 = w.note(472, 5, 5, 0);
        w.at(g1).Size = w.at(g2).Size = 5;
        w.beam({g1, g2});
        w.note(492, 3, 3, 1);
        // Heads: cross, diamond, slash, circle, square, crossed circle, triangle, delta, white,
        // none; then a breve and a semibreve.
        const int heads[10] = {1, 2, 5, 6, 7, 8, 9, 10, 3, 4};
        for (int i = 0; i < 10; ++i) {
            n = w.note(530 + 30 * i, i % 2 ? 3 : -1, i == 4 ? 2 : 3, i % 2 ? 1 : 0);
            w.at(n).Head = static_cast<uint8_t>(heads[i]);
        }
        w.note(850, 0, 0, 1);
        w.note(900, -1, 1, 0);
        // The lower stave: a triplet, stem lengths to the centre line, a dotted chord.
        int t1 = v.note(330, -5, 4, 0), t2 = v.note(350, -4, 4, 0), t3 = v.note(370, -3, 4, 0);
        v.beam({t1, t2, t3});
        for (int k : {t1, t2, t3}) {
            v.at(k).DurModNum = 3;
            v.at(k).DurModDen = 2;
        }
        v.chord(430, {-4, -3}, 3, 1);
        int f1 = v.note(500, 1, 4, 1), f2 = v.note(520, 3, 5, 1), f3 = v.note(540, 2, 5, 1),
            f4 = v.note(560, 0, 4, 1, 1);
        v.beam({f1, f2, f3, f4});
        int h1 = v.note(620, -2, 4, 0), h2 = v.note(660, 4, 4, 0);
        v.beam({h1, h2});
        v.at(h1).Flat = 1;
        int s1 = v.note(720, -3, 5, 0), s2 = v.note(740, -1, 5, 0), s3 = v.note(760, 1, 5, 0);
        v.beam({s1, s2, s3});
        v.at(s1).SingleBeam = 1;
    }
    // System 3: a small stave above a normal one.
    score.staves[5].SizeCode = 1;
    {
        StaveWriter w(score, 5);
        w.chord(40, {-6, -4, -2}, 3, 0);
        w.chord(80, {2, 3}, 3, 1);
        int a = w.note(120, -1, 4, 0), b2 = w.note(140, 1, 4, 0), c = w.note(160, 3, 5, 0),
            d = w.note(176, 2, 5, 0);
        w.beam({a, b2, c, d});
        w.rest(210, 3, 0, 1);
        w.accidental(250, 1, 1);
        w.note(250, 1, 3, 1);
        w.note(290, 7, 2, 1);
        w.note(330, -8, 3, 0);
        int n = w.note(370, 0, 3, 1);
        w.at(n).Stacc = 1;
        w.at(n).Emphasis = 2;
        n = w.note(410, -2, 4, 0);
        w.at(n).Size = 1;
        w.note(450, 2, 5, 1);
    }
    {
        StaveWriter w(score, 6);
        w.note(40, 10, 3, 1);
        w.note(80, -10, 3, 0);
        for (int d = 4; d <= 7; ++d) {
            w.note(120 + 40 * (d - 4), -2, d, 0);
            w.note(140 + 40 * (d - 4), 2, d, 1);
        }
        int n = w.note(300, 0, 3, 0);
        score.staves[6].Objects[n].Invisible = 1;
    }
    // System 4: one, four and six lines.
    score.staves[7].Lines = 1;
    score.staves[8].Lines = 4;
    score.staves[9].Lines = 6;
    {
        StaveWriter w(score, 7);
        w.note(40, 0, 3, 0);
        w.note(80, 0, 4, 1);
        w.rest(120, 3);
    }
    return b.build();
}

std::unique_ptr<Score> DensePage(int staves) {
    ScoreBuilder b;
    for (int i = 0; i < staves / 2; ++i) b.system(2);
    Score& score = b.score();
    for (int s = 1; s <= score.Nstaves(); ++s) {
        StaveWriter w(score, s);
        int x = 30;
        // Groups of four beamed quavers and semiquavers with an accidental, and chords.
        while (score.staves[s].Nobjec <= kMaxEditObjects - 8) {
            w.accidental(x, 1, 1);
            int a = w.note(x, 1, 4, 1), b2 = w.note(x + 14, -2, 5, 0), c = w.note(x + 28, 3, 5, 1),
                d = w.note(x + 42, 0, 4, 1, 1);
            w.beam({a, b2, c, d});
            w.chord(x + 58, {-3, -1, 2}, 3, 0);
            x += 74;
            if (x > 930) x = 30 + (x % 7);
        }
    }
    return b.build();
}

} // namespace nv::test

// Files of versions 300..499: duplicates removed and reported, fields brought to their present
// meaning, header texts sorted, notes converted.
#include <gtest/gtest.h>

#include "files/convert_old.h"
#include "files/load.h"
#include "fixtures.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

ScoreObject object(ObjectType type, int x, int y, uint8_t glyph, std::initializer_list<uint8_t> data = {}) {
    ScoreObject o = EmptyObject();
    o.Type = type;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = glyph;
    int i = 0;
    for (uint8_t v : data) o.Data[i++] = v;
    return o;
}

// A version 400 file: its notes carry a tenuto as q7 = 1 and staccato in q8.
Bytes version400(Score& score) {
    Bytes b = SaveToBytes(score);
    PutU16(RecordAt(b, 0) + 8, 400);
    return b;
}

struct OldFile {
    std::unique_ptr<Score> score;
    int duplicateNote = 0; // slot of the later of two equal notes
};

OldFile oldScore() {
    ScoreBuilder b;
    b.system(1);
    Score& s = b.score();
    s.page.Header = 0.5;
    s.page.Footer = 0.5;
    b.onStave(1).at(40).clef(Treble).at(40).clef(Treble).at(60).key(2);
    // A time signature of digit glyphs: 3 on the centre line, 4 sixteen units below.
    b.object(object(ObjectType::Timesig, 90, 54, 11)).object(object(ObjectType::Timesig, 90, 70, 12));
    b.at(120).note(2, 4).at(150).note(0, 1);
    b.at(200).key(0).object(object(ObjectType::CommonTime, 220, 54, 0, {12}));
    b.object(object(ObjectType::Tilde, 240, 30, 71, {0, 1, 0, 0, 0, 0, 9}));
    b.at(250).text("a\x8D"
                   "b",
                   1);
    b.at(270).barline().at(280).note(0).at(281).note(0);
    OldFile f;
    f.duplicateNote = b.last();
    // The header stave: texts in the header band, the footer band and between them.
    b.onStave(0).at(10).text("head").at(20).text("foot").at(30).text("lost");
    Stave& h = s.staves[0];
    for (int k = 1; k <= 3; ++k) h.Objects[k].Type = ObjectType::Text;
    h.Objects[1].Y = 10;
    h.Objects[2].Y = 1220; // units: header 64 + music 1152 + 4
    h.Objects[3].Y = 500;
    f.score = b.build();
    return f;
}

TEST(OldVersion, AVersion400FileIsConverted) {
    OldFile f = oldScore();
    Bytes bytes = version400(*f.score);
    // The quaver at 120: tenuto and the second staccato in the old places.
    size_t r = ObjectRecord(bytes, 1, 6);
    ASSERT_EQ(RecordAt(bytes, r)[7], static_cast<uint8_t>(ObjectType::Note));
    RecordAt(bytes, r)[8 + 7] = 1;
    RecordAt(bytes, r)[8 + 8] = 2;
    RecordAt(bytes, r)[8 + 6] = 0xFE; // bits other than the rest are not read
    // The semibreve at 150: old head code 4.
    RecordAt(bytes, ObjectRecord(bytes, 1, 7))[8 + 12] = 4;

    Score loaded;
    RecordingDialogs ui;
    ui.script({Answer::Yes});
    ASSERT_TRUE(LoadScoreBytes(bytes.data(), bytes.size(), "old.nvl", loaded, ui).loaded);
    ASSERT_GE(ui.entries().size(), 3u);
    EXPECT_EQ(ui.entries()[0].text, "Converting file from a format saved by an earlier version of Notavel");
    EXPECT_EQ(ui.entries()[1].text, MessageText(msg::DuplicatesSeeReport));
    EXPECT_EQ(ui.entries()[2].text, "Problems discovered in input file\n"
                                    "Stave  1, position ( 40, 54) type = Clef\n"
                                    "Stave  1, Object " +
                                        std::to_string(f.duplicateNote) +
                                        ", bar 2, Note: B Crotchet\n"
                                        "2 duplicated objects found.");

    const Stave& st = loaded.staves[1];
    std::vector<ObjectType> types;
    for (int k = 1; k <= st.Nobjec; ++k) types.push_back(st.Objects[k].Type);
    using T = ObjectType;
    EXPECT_EQ(types, (std::vector<T>{T::Clef, T::Keysig, T::Timesig, T::Note, T::Note, T::Keysig, T::Timesig,
                                     T::Tilde, T::Text, T::Barline, T::Note}));
    EXPECT_EQ(st.Objects[2].Data[1], 0); // the first key signature
    EXPECT_EQ(st.Objects[6].Data[1], 1); // later ones take the file's setting
    const uint8_t threeFour[] = {3, 4, 0, 0}, sixEight[] = {6, 8, 0, 0};
    EXPECT_EQ(std::memcmp(st.Objects[3].Data, threeFour, 4), 0);
    EXPECT_EQ(st.Objects[3].Y, 54);
    EXPECT_EQ(std::memcmp(st.Objects[7].Data, sixEight, 4), 0);
    EXPECT_EQ(st.Objects[4].note.Emphasis, 1);
    EXPECT_EQ(st.Objects[4].note.Stacc, 2);
    EXPECT_EQ(st.Objects[4].note.Size, 0);
    EXPECT_EQ(st.Objects[4].note.Tremulobars, 0);
    EXPECT_EQ(st.Objects[5].note.Head, 2); // a diamond
    EXPECT_EQ(st.Objects[8].X, 234);
    EXPECT_EQ(st.Objects[8].Y, 38);
    EXPECT_EQ(st.Objects[8].Data[6], 0);
    EXPECT_EQ(st.Objects[9].text.Piece.str(), "a\x1D"
                                              "b");
    EXPECT_EQ(st.PlayWork[1], 1);

    const Stave& h = loaded.staves[0];
    ASSERT_EQ(h.Nobjec, 2);
    EXPECT_EQ(h.Objects[1].Type, ObjectType::Headertext);
    EXPECT_EQ(h.Objects[1].text.Piece.str(), "head");
    EXPECT_EQ(h.Objects[2].Type, ObjectType::Footertext);
    EXPECT_EQ(h.Objects[2].Y, 4);

    // Saved again it is a current file that loads without a word.
    Bytes again = SaveToBytes(loaded);
    Score reloaded;
    RecordingDialogs quiet;
    ASSERT_TRUE(LoadScoreBytes(again.data(), again.size(), "new.nvl", reloaded, quiet).loaded);
    EXPECT_TRUE(quiet.entries().empty());
    EXPECT_TRUE(SaveToBytes(reloaded) == again);
}

TEST(OldVersion, ATemplateIsConvertedWithoutTheNotice) {
    OldFile f = oldScore();
    Bytes bytes = version400(*f.score);
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(LoadScoreBytes(bytes.data(), bytes.size(), "old.NVT", loaded, ui).loaded);
    EXPECT_FALSE(ui.saw("Converting file from a format saved by an earlier version of Notavel"));
    EXPECT_TRUE(ui.saw(std::string(MessageText(msg::DuplicatesSeeReport))));
}

// One note among others on a stave, converted.
NoteData converted(std::vector<ScoreObject> objects, int slot) {
    Stave st;
    InitStave(st);
    st.Ycoord = 54;
    for (const ScoreObject& o : objects) st.Objects[++st.Nobjec] = o;
    ConvertOldNote(st, slot);
    return st.Objects[slot].note;
}

ScoreObject oldNote(int x, int pitch, int duration, int stem, int head = 0) {
    ScoreObject o = object(ObjectType::Note, x, 54 - 4 * pitch, static_cast<uint8_t>(duration));
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Stem = static_cast<uint8_t>(stem);
    o.note.Head = static_cast<uint8_t>(head);
    return o;
}

TEST(OldVersion, NotesTakeTheirStemAndValueFromTheirChord) {
    // A semibreve struck with a minim above it gets a down stem.
    EXPECT_EQ(converted({oldNote(100, 0, 1, 0), oldNote(95, 3, 2, 0)}, 1).Stem, 1);
    // A stemless head beside a down-stemmed crotchet a step above takes its stem, value and x.
    {
        Stave st;
        InitStave(st);
        st.Objects[1] = oldNote(105, 0, 1, 2);
        st.Objects[2] = oldNote(110, 1, 3, 1);
        st.Nobjec = 2;
        ConvertOldNote(st, 1);
        EXPECT_EQ(st.Objects[1].note.Stem, 1);
        EXPECT_EQ(st.Objects[1].note.Duration, 3);
        EXPECT_EQ(st.Objects[1].X, 110);
    }
    // The chord's shortest value wins.
    EXPECT_EQ(converted({oldNote(100, 0, 2, 0), oldNote(102, 4, 4, 0)}, 1).Duration, 4);
    // A beam its partner does not answer is dropped.
    ScoreObject a = oldNote(100, 0, 4, 0), b = oldNote(130, 0, 4, 0);
    a.note.BeamOn = 2;
    EXPECT_EQ(converted({a, b}, 1).BeamOn, 0);
    b.note.BeamBack = 1;
    EXPECT_EQ(converted({a, b}, 1).BeamOn, 2);
}

TEST(OldVersion, TheOldHeadCodesBecomeTremolosGraceNotesAndHeads) {
    struct Case {
        int head, duration;
        bool beamed;
        int newHead, size, tremolo, stemA, stemB;
    };
    for (Case c :
         {Case{0, 3, false, 0, 0, 0, 0, 0}, Case{1, 3, false, 0, 1, 0, 0, 0},
          Case{2, 0, false, 0, 0, 0, 0, 0}, Case{2, 2, false, 0, 0, 1, 0, 1},
          Case{2, 4, false, 0, 5, 0, 0, 0}, Case{2, 5, true, 0, 0, 2, 1, 0}, Case{2, 6, false, 3, 0, 0, 0, 0},
          Case{3, 3, false, 0, 0, 2, 0, 1}, Case{3, 7, true, 0, 0, 4, 1, 0}, Case{4, 1, false, 2, 0, 0, 0, 0},
          Case{4, 3, false, 1, 0, 0, 0, 0}, Case{9, 3, false, 9, 0, 0, 0, 0}}) {
        ScoreObject n = oldNote(100, 0, c.duration, 1, c.head);
        ScoreObject partner = oldNote(130, 0, c.duration, 1);
        if (c.beamed) {
            n.note.BeamOn = 2;
            partner.note.BeamBack = 1;
        }
        NoteData d = converted({n, partner}, 1);
        EXPECT_EQ(d.Head, c.newHead) << c.head << "/" << c.duration;
        EXPECT_EQ(d.Size, c.size) << c.head << "/" << c.duration;
        EXPECT_EQ(d.Tremulobars, c.tremolo) << c.head << "/" << c.duration;
        EXPECT_EQ(d.BeamStemA, c.stemA) << c.head << "/" << c.duration;
        EXPECT_EQ(d.BeamStemB, c.stemB) << c.head << "/" << c.duration;
    }
}

} // namespace
} // namespace nv::test

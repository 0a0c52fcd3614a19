/*
 * Builds a varied test score, saves it to bytes, writes and reads files, and locates records
 * inside a saved file. `FirstObjectRecord` takes the counts in the header record to find where
 * object records begin, and `ObjectRecord` walks forward from there, so both rely on an intact
 * header. `RecordAt` throws instead of pointing past the end, so damage written by a test fails
 * loudly on a short file.
 */
#include "fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "model/tidy.h"
#include "support/score_builder.h"

namespace nv::test {

std::unique_ptr<Score> VariedScore() {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).clef(Treble).key(-3).time(3, 4).note(2, 4).note(3, 4).beam(2).accidental(1).note(-1, 3, 0,
                                                                                                  1);
    b.at(220).note(4, 2).at(250).note(4, 3).tie().barline();
    b.at(310).rest(3).text("A longer text in pieces", 1, textflag::Immobile);
    b.onStave(2).clef(Bass).key(-3).time(3, 4).chord({-2, 0, 2}, 2, 1).barline();
    b.page().system(2);
    b.onStave(3).clef(Alto).note(0, 1).text("ff", 2);
    b.onStave(4).clef(Tenor, true).note(-3, 5, 1, 2);
    b.onStave(0).at(30).text("Page header").at(40).text("Footer");
    Score& s = b.score();
    s.fonts[2] = FontRecord{"Arial", 14, fontstyle::Bold | fontstyle::Italic, 0x00FF0000, 0};
    s.fonts.setUsed(2);
    s.staves[0].Objects[3].Type = ObjectType::Footertext;
    s.staves[0].Objects[3].Y = 20;
    // The header stave's line count reads back as 5.
    s.staves[0].Lines = 5;

    // A note of every articulation, a line, a hairpin, a shape and a "~~~" on the last stave.
    Stave& st = s.staves[4];
    // At this point the last object on stave 4 is the note just added by the builder; the objects
    // appended below come after it.
    ScoreObject& n = st.Objects[st.Nobjec];
    n.note.Emphasis = 5;
    n.note.Stacc = 4;
    n.note.DurModNum = 3;
    n.note.DurModDen = 2;
    n.note.Head = 7;
    n.note.WhiteHead = 1;
    n.note.LengthIncr = -3;
    n.note.NoShorten = 1;
    n.note.TieOver = 1;
    auto add = [&](ObjectType type, int x, int y, uint8_t glyph, std::initializer_list<uint8_t> data) {
        ScoreObject o = EmptyObject();
        o.Type = type;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        o.Glyph = glyph;
        int i = 0;
        for (uint8_t v : data) o.Data[i++] = v;
        st.Objects[++st.Nobjec] = o;
    };
    int y = st.Ycoord;
    add(ObjectType::Line, 300, y, kNoGlyph, {40, 0, 0xF6, 0xFF, 2, 1, 4, 6, 10, 1, 2});
    add(ObjectType::Hairpin, 340, y + 20, kNoGlyph, {60, 0, 5, 0, 1});
    add(ObjectType::Drawobject, 420, y, kNoGlyph, {1, 0, 2, 30, 0, 12, 0});
    add(ObjectType::Tilde, 460, y, 137, {0, 2, 10, 0, 0xFE, 0xFF, 0, 4, 0});
    add(ObjectType::Other, 500, y, kNoGlyph, {5, 1, 0});
    // In the order the editor keeps.
    for (int k = 1; k <= s.Nstaves(); ++k) TidyStave(s.staves, k, true);
    return b.build();
}

Bytes SaveToBytes(Score& score, const SaveOptions& options) {
    return ScoreFileBytes(score, options);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Any failed write throws, so no test goes on with a half-written file.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives empty bytes, because the failed stream yields no characters.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint8_t* RecordAt(Bytes& bytes, size_t n) {
    // A record only partly present is refused as well: with 2.5 records of bytes, n = 2 throws.
    if ((n + 1) * kRecordSize > bytes.size()) throw std::out_of_range("no such record");
    return bytes.data() + n * kRecordSize;
}

size_t RecordCount(const Bytes& bytes) {
    return bytes.size() / kRecordSize;
}

size_t FirstObjectRecord(const Bytes& bytes) {
    HeaderRecord h = ReadHeaderRecord(*reinterpret_cast<const Record*>(bytes.data()));
    // A partial file has no stave 0 record; others hold Nstaves + 1 stave records. For the dump
    // test's template, 2 + 2 descriptions + 2 × 1 font + 1 stave = 7, its first object record.
    size_t staves = (h.Flags & headerflag::Partial) ? h.Nstaves : h.Nstaves + 1u;
    return 2 + static_cast<size_t>(h.descriptionCount()) + 2u * h.NumFonts + staves;
}

size_t ObjectRecord(const Bytes& bytes, int stave, int slot) {
    StaveNumberRecovery recovery;
    for (size_t r = FirstObjectRecord(bytes); r < RecordCount(bytes); ++r) {
        const uint8_t* p = bytes.data() + r * kRecordSize;
        // Byte 0 of every object record goes through the recovery object in file order, starting
        // at the first object record, and its result is compared with `stave`.
        if (recovery.next(p[0]) == stave && p[1] == slot) return r;
    }
    // A miss returns 0, which is the index of the header record.
    return 0;
}

} // namespace nv::test

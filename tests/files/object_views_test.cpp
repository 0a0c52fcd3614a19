// The typed views of an object's data sit on the bytes the score file keeps: a field written
// through its view is stored at its place in the packed record and read back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "files/record.h"
#include "model/object.h"

namespace nv {
namespace {

// One view check. `name` labels failures, `type` is set before `write` runs, and `packed` lists
// the bytes the packed record must hold afterwards.
struct ViewCase {
    const char* name;
    ObjectType type;
    std::function<void(ScoreObject&)> write;
    std::vector<std::pair<int, uint8_t>> packed; // (byte of the packed record, value)
};

// Each case writes through a typed view, packs the object, checks the listed bytes and unpacks
// again. Multi-byte values are checked little-endian: ForcedNumber 0x1234 puts 0x34 at byte 8 and
// 0x12 at byte 9, and Dx -300 (0xFED4) puts 0xD4 at byte 6 and 0xFE at byte 7.
TEST(ObjectViews, FieldsLandOnTheStoredBytes) {
    const ViewCase cases[] = {
        {"clef",
         ObjectType::Clef,
         [](ScoreObject& o) { o.clef.Clef = Bass, o.clef.OctaveDown = 1; },
         {{6, 1}, {7, 0}, {9, 1}}},
        {"key",
         ObjectType::Keysig,
         [](ScoreObject& o) { o.keysig.Key = -3, o.keysig.Naturals = 1; },
         {{6, 0xFD}, {7, 1}}},
        {"time",
         ObjectType::Timesig,
         [](ScoreObject& o) { o.timesig.Numerator = 6, o.timesig.Display = 2; },
         {{6, 6}, {9, 2}}},
        {"barline",
         ObjectType::Barline,
         [](ScoreObject& o) {
             // Shape Height 260 is 0x0104, so the shape case expects 4 at byte 11 and 1 at byte
             // 12.
             o.barline.Style = 3, o.barline.ForcedNumber = 0x1234, o.barline.NumberShown = 1;
         },
         {{6, 3}, {8, 0x34}, {9, 0x12}, {12, 1}}},
        {"accidental",
         ObjectType::Accidental,
         [](ScoreObject& o) { o.accidental.Step = -5, o.accidental.Kind = -2, o.accidental.Courtesy = 1; },
         {{6, 0xFB}, {7, 0xFE}, {9, 1}}},
        {"line",
         ObjectType::Line,
         [](ScoreObject& o) { o.line.Dx = -300, o.line.Dy = 2, o.line.LegDirection = 1, o.line.Legs = 3; },
         {{6, 0xD4}, {7, 0xFE}, {8, 2}, {15, 1}, {16, 3}}},
        {"curve",
         ObjectType::Curve,
         [](ScoreObject& o) { o.curve.Next = 7, o.curve.Bottom = 0x0102, o.curve.Style = 2; },
         {{7, 7}, {11, 2}, {12, 1}, {13, 2}}},
        {"tilde",
         ObjectType::Tilde,
         [](ScoreObject& o) { o.tilde.Repeats = 2, o.tilde.StepY = -1, o.tilde.Bars = 300; },
         {{7, 2}, {10, 0xFF}, {11, 0xFF}, {12, 0}, {13, 0x2C}, {14, 1}}},
        {"arpeggio",
         ObjectType::Other,
         [](ScoreObject& o) { o.arpeggio.Bends = 4, o.arpeggio.ArrowDown = 1; },
         {{6, 4}, {8, 1}}},
        {"hairpin",
         ObjectType::Hairpin,
         [](ScoreObject& o) { o.hairpin.HalfOpening = 5, o.hairpin.Width = 2; },
         {{8, 5}, {10, 2}}},
        {"shape",
         ObjectType::Drawobject,
         [](ScoreObject& o) { o.shape.White = 1, o.shape.Kind = 2, o.shape.Size = 40, o.shape.Height = 260; },
         {{7, 1}, {8, 2}, {9, 40}, {11, 4}, {12, 1}}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The object starts empty and only its type is set. Any nonzero byte in Data therefore
        // comes from the view write.
        ScoreObject o = EmptyObject();
        o.Type = c.type;
        c.write(o);
        // Packing depends on Type. The same view written under another type could land on other
        // bytes or be dropped.
        const PackedObject p = PackObject(o);
        for (auto [at, value] : c.packed)
            EXPECT_EQ(p[static_cast<size_t>(at)], value) << "packed byte " << at;
        const ScoreObject back = UnpackObject(p);
        // Only Data is compared, because the views write nowhere else; the round trip must give
        // back every view byte unchanged.
        EXPECT_EQ(0, std::memcmp(back.Data, o.Data, sizeof o.Data));
    }
}

} // namespace
} // namespace nv

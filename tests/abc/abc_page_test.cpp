// The page an imported tune gives: a new score's stave size, systems filled with bars to the right
// margin and justified, the last at the spacing of the others ending at its final barline, title
// and composer at one printed size and inside the margins (that the editor's import and
// `nvl abc-import` write the same bytes is checked with the editor's command). Over the Debian
// example tunebooks (when installed) against the pages abcm2ps sets the same tunes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>

#include "abc/abc_import.h"
#include "abc/abc_import_file.h"
#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc_oracle.h"
#include "files/load.h"
#include "geometry/glyph_ink.h"
#include "layout/words_place.h"
#include "model/credits.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

// The tune as both the editor and `nvl abc-import` make it at a new score's size.
std::unique_ptr<Score> importTune(const std::vector<std::string>& lines,
                                  abc::AbcImportOptions options = abc::NewScoreImportOptions({})) {
    abc::AbcImportResult r = abc::ConvertTuneForPage(lines, options);
    if (!r.score) return nullptr;
    RecordingDialogs ui;
    abc::FinishImportedScore(*r.score, r.bagpipe, ui, geometry::MusicMetrics(), true, r.tuplets, r.chordFont);
    return std::move(r.score);
}
std::unique_ptr<Score> importTune(const std::string& text,
                                  abc::AbcImportOptions options = abc::NewScoreImportOptions({})) {
    return importTune(abc::SplitLines(text), options);
}

struct System {
    int first = 0, last = 0;
    int music = 0;      // where its music ends (its rightmost object not a text), from the stave's left
    int width = 0;      // its staves' width
    bool notes = false; // it holds notes or rests
};

std::vector<System> systems(const Score& score) {
    std::vector<System> out;
    for (int s = 1; s <= score.Nstaves();) {
        StaveTable::Range r = score.staves.SystemOf(s);
        System sys{r.first, r.last, 0, score.staves[r.first].RightX - score.staves[r.first].LeftX, false};
        for (int t = r.first; t <= r.last; ++t)
            for (int k = 1; k <= score.staves[t].Nobjec; ++k) {
                const ScoreObject& o = score.staves[t].Objects[k];
                if (o.Type != ObjectType::Nothing && !o.isTextPiece())
                    sys.music = std::max(sys.music, o.X - score.staves[t].LeftX);
                sys.notes = sys.notes || o.isNote();
            }
        out.push_back(sys);
        s = r.last + 1;
    }
    return out;
}

// The note and rest columns of each bar of a system (bars holding music), over all its staves.
std::vector<int> barColumns(const Score& score, const System& sys) {
    std::set<int> columns, barlines;
    for (int s = sys.first; s <= sys.last; ++s)
        for (int k = 1; k <= score.staves[s].Nobjec; ++k) {
            const ScoreObject& o = score.staves[s].Objects[k];
            if (o.Type == ObjectType::Note) columns.insert(o.X);
            if (o.Type == ObjectType::Barline && s == sys.first) barlines.insert(o.X);
        }
    barlines.insert(1 << 30);
    std::vector<int> out;
    int from = -1;
    for (int b : barlines) {
        const int n = static_cast<int>(
            std::count_if(columns.begin(), columns.end(), [&](int x) { return x > from && x < b; }));
        if (n) out.push_back(n);
        from = b;
    }
    return out;
}

// A system of one bar where the next system holds more bars and as much music as that bar and
// its own first bar: the bar alone had room for company.
bool loneBar(const Score& score, const std::vector<System>& sys, size_t i) {
    if (i + 1 >= sys.size()) return false;
    const std::vector<int> a = barColumns(score, sys[i]), b = barColumns(score, sys[i + 1]);
    return a.size() == 1 && b.size() >= 2 && a[0] + b[0] <= std::accumulate(b.begin(), b.end(), 0);
}

int pages(const Score& score) {
    int n = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) n = std::max<int>(n, score.staves[s].PageNum);
    return n;
}

// A tune of short lines, two bars each: it once got a one-inch stave and four sparse systems.
const char* kShortLines = "X:1\nT:short lines\nM:4/4\nL:1/8\nK:C\nC2 D2 E2 F2 | G8 |\nG2 F2 E2 D2 | C8 |\n"
                          "E2 F2 G2 A2 | B8 |\nc2 B2 A2 G2 | c8 |]\n";

// A reel of eight lines with chord symbols on every beat.
std::string reel() {
    std::string text = "X:2\nT:Chords on the beat\nC:Trad.\nM:4/4\nL:1/8\nK:G\n";
    for (int i = 0; i < 8; ++i) text += "\"G\"GABc \"Em\"dedB|\"Am7\"cBAG \"D7/F#\"FGAF|\n";
    return text;
}

TEST(AbcPage, NewScoreSizeAndBarsFillingTheSystems) {
    // The stave size a new score gets, not one fitted to the lines: the short tune is one system.
    std::unique_ptr<Score> sc = importTune(kShortLines);
    ASSERT_TRUE(sc);
    EXPECT_DOUBLE_EQ(sc->StvSiz, NewScoreDefaults{}.stvSiz);
    std::vector<System> sys = systems(*sc);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].music, sys[0].width);
    // Asked to keep the tune's lines (`nvl abc-import --keep-lines`): a system for each.
    abc::AbcImportOptions kept = abc::NewScoreImportOptions({});
    kept.keepLines = true;
    sc = importTune(kShortLines, kept);
    ASSERT_TRUE(sc);
    EXPECT_EQ(systems(*sc).size(), 4u);

    // Eight lines of chords on the beat: every system but the last is full, none is crowded (the
    // chord symbols stand apart), and the score's own size holds.
    for (double size : {0.2, 0.25, 0.35}) {
        abc::AbcImportOptions o = abc::NewScoreImportOptions({});
        o.staveSize = size;
        sc = importTune(reel(), o);
        ASSERT_TRUE(sc);
        sys = systems(*sc);
        ASSERT_GE(sys.size(), 2u) << size;
        for (size_t i = 0; i + 1 < sys.size(); ++i)
            EXPECT_GE(sys[i].music, sys[i].width * 95 / 100) << size << " system " << i + 1;
        // The last system keeps the spacing of a full one: short of the margin, its staves end at
        // its final barline.
        EXPECT_EQ(sys.back().music, sys.back().width) << size;
        // Fewer systems than the eight lines written.
        EXPECT_LT(sys.size(), 8u) << size;
        for (int s = 1; s <= sc->Nstaves(); ++s) {
            std::vector<std::pair<int, size_t>> chords;
            const Stave& st = sc->staves[s];
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (o.isTextPiece() && o.Y < st.Ycoord && o.Y > st.Ycoord - 60)
                    chords.push_back({o.X, o.text.Piece.str().size()});
            }
            std::sort(chords.begin(), chords.end());
            // Arial bold at 12 points: a letter is under 11 units on average.
            for (size_t i = 1; i < chords.size(); ++i)
                EXPECT_GE(chords[i].first - chords[i - 1].first, static_cast<int>(chords[i - 1].second) * 9)
                    << size << " stave " << s;
        }
    }
}

// Chord symbols a quaver apart once met ("Bm7 E7sus4A"), ran past the margin at a system's end,
// and overprinted the ornaments of their notes (a "G" on a turn). Each now stands clear: of the
// next at its height (Arial bold at 12 points: at least 9 units a letter), of the stave's end, and
// above the ornaments under it.
TEST(AbcPage, ChordSymbolsStandClearOfEachOtherOfOrnamentsAndOfTheMargin) {
    std::vector<std::string> endings;
    std::string error;
    ASSERT_TRUE(
        abc::ReadAbcFile(std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/pages/endings.abc", endings, error));
    const std::vector<std::vector<std::string>> tunes = {
        endings,
        abc::SplitLines("X:1\nT:Turns\nM:4/4\nL:1/8\nK:G\n\"G\"~B2 AG \"D\"~A2 \"Bm7\"dB \"E7sus4\"GB|"
                        "\"A\"A2 \"Am\"!trill!c2 \"D7\"TA2 \"G\"uG2|\n"),
    };
    for (const std::vector<std::string>& tune : tunes) {
        std::unique_ptr<Score> sc = importTune(tune);
        ASSERT_TRUE(sc);
        int chords = 0, ornamented = 0;
        for (int s = 1; s <= sc->Nstaves(); ++s) {
            const Stave& st = sc->staves[s];
            struct Chord {
                int x, y;
                size_t letters;
            };
            std::vector<Chord> above;
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (o.Type == ObjectType::Text && o.text.FontNumber != 0 && o.Y < st.Ycoord - 16 &&
                    o.Y > st.Ycoord - 80 && o.text.Piece.str() != "1." && o.text.Piece.str() != "2.")
                    above.push_back({o.X, o.Y, o.text.Piece.str().size()});
            }
            std::sort(above.begin(), above.end(), [](const Chord& a, const Chord& b) { return a.x < b.x; });
            for (size_t i = 0; i < above.size(); ++i) {
                const Chord& c = above[i];
                ++chords;
                EXPECT_LE(c.x + 9 * static_cast<int>(c.letters), st.RightX) << "stave " << s << " at " << c.x;
                for (size_t j = i + 1; j < above.size(); ++j)
                    if (std::abs(above[j].y - c.y) < 16)
                        EXPECT_GE(above[j].x, c.x + 9 * static_cast<int>(c.letters) + 3)
                            << "stave " << s << " at " << c.x;
                for (int k = 1; k <= st.Nobjec; ++k) {
                    const ScoreObject& o = st.Objects[k];
                    if (o.Type != ObjectType::Tilde || o.Y > st.Ycoord - 16 || std::abs(o.X - c.x) > 12)
                        continue;
                    ++ornamented;
                    EXPECT_LE(c.y + 16, o.Y - 6) << "stave " << s << " at " << c.x; // over the ornament
                }
            }
        }
        EXPECT_GE(chords, 8);
        EXPECT_EQ(ornamented, tune == endings ? 0 : 5);
    }
}

// Re-breaking the lines for the page never changes what plays: each case once made a bar of rest,
// a misread tuplet or words read as notes.
TEST(AbcPage, ReflowedTunesPlayAsWritten) {
    struct Case {
        std::string what, body;
    };
    const Case cases[] = {
        {"a tuplet with its ratio written out", "(3::2 c4d2 (3::4 cde/f/ (3gfe |\n(3:2:3 cde d4|\n"},
        {"a section end, then a thick barline opening the next", "cdef gabc' |]\n[|c'bag fedc|]\n"},
        {"a key and a meter between continued lines", "cdef gabc'|\\\nK:D\nM:3/4\ndef|gab|\n"},
        {"a repeat on both sides between lines", "cdef gabc'::\nc'bag fedc|]\n"},
        {"words under a continued line", "CDEF GABc|\\\nw:a b c d e f g h\ncBAG FEDC|]\nw:a b c d e f g h\n"},
        {"a comment between lines", "CDEF GABc|\n%%MIDI program 1\ncBAG FEDC|]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = abc::SplitLines("X:1\nT:t\nM:4/4\nL:1/8\nK:C\n" + c.body);
        abc::AbcImportResult written = abc::ConvertAbcTune(lines, abc::NewScoreImportOptions({}));
        abc::AbcImportResult flowed = abc::ConvertTuneForPage(lines, abc::NewScoreImportOptions({}));
        ASSERT_TRUE(written.score);
        ASSERT_TRUE(flowed.score);
        std::string messages;
        auto heard = [&](const Score& sc) {
            std::vector<std::pair<long, int>> out;
            for (const SoundingNote& n : PlaybackNotes(sc, messages))
                out.push_back({std::lround(n.onset * 96), n.key});
            return out;
        };
        EXPECT_EQ(heard(*written.score), heard(*flowed.score));
        EXPECT_FALSE(heard(*flowed.score).empty());
    }
}

// The title and composer print at one size (points × 3 × stave size, as the page draws them) at
// any stave size, and a long one is set smaller or on two lines to stay inside the margins.
TEST(AbcPage, TitleAndComposerAtOneSizeInsideTheMargins) {
    struct Case {
        double stave;
        std::string title, composer;
        int titleLines;
    };
    const std::string longTitle =
        "The Very Long Title Of A Set Of Tunes Played At The Harvest Home Ball In 1898";
    const Case cases[] = {
        {0.15, "Reel", "Trad.", 1},
        {0.25, "Reel", "Trad.", 1},
        {0.5, "Reel", "Trad.", 1},
        {0.25, longTitle, "Arranged by somebody with a name long enough to reach across the page", 1},
        {0.6, longTitle, "Trad.", 2},
        {0.25, longTitle + " and more", "Trad.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stave) + " " + c.title);
        abc::AbcImportOptions o = abc::NewScoreImportOptions({});
        o.staveSize = c.stave;
        std::unique_ptr<Score> sc =
            importTune("X:1\nT:" + c.title + "\nC:" + c.composer + "\nK:D\nABcd|\n", o);
        ASSERT_TRUE(sc);
        const Stave& st = sc->staves[1];
        std::vector<const ScoreObject*> titles, composers;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!o.isTextPiece() || (o.text.TextFlags & textflag::Continuation) || o.Y > st.Ycoord - 36)
                continue;
            const int size = sc->fonts[o.text.FontNumber].Size;
            (size * 3 * sc->StvSiz > 10.5 ? titles : composers).push_back(&o);
        }
        ASSERT_GE(titles.size(), 1u);
        ASSERT_LE(titles.size(), static_cast<size_t>(c.titleLines));
        ASSERT_GE(composers.size(), 1u);
        const double titlePoints = sc->fonts[titles[0]->text.FontNumber].Size * 3 * sc->StvSiz;
        const double composerPoints = sc->fonts[composers[0]->text.FontNumber].Size * 3 * sc->StvSiz;
        if (c.title == "Reel") {
            EXPECT_NEAR(titlePoints, 18, 1);
            EXPECT_NEAR(composerPoints, 9, 0.6);
        } else {
            EXPECT_GE(titlePoints, 18 * 0.6);
            EXPECT_LE(titlePoints, 18.5);
        }
        for (const ScoreObject* t : titles) {
            EXPECT_GE(t->X, 0);
            EXPECT_GE(t->Y, 0);
        }
        // The composer ends at the right margin: its left end leaves it room.
        for (const ScoreObject* t : composers) EXPECT_GE(t->X, 0);
    }
}

// The composer is one of the page's words: over the first stave's music, clear of its chord
// symbols and high notes, far enough above the stave that the spacing leaves it where it is. It
// once stood just over the stave's top, at the height of the chord symbols, and met the last.
TEST(AbcPage, ComposerOverTheMusic) {
    const char* music[] = {
        "\"G\"GABc|\"D7\"defg|\"Em\"edBG|\"Am7\"A2\"D7\"F2|\"G\"G4|]\n",
        "\"^slowly\"c'2 e'2|\"F\"!trill!f'4|\"G7\"g'2 b2|\"C\"c'4|]\n",
        "\"Dm\"D2 F2|[1 \"A7\"A4:|[2 \"Dm\"d4|]\n",
    };
    for (const char* m : music)
        for (double stave : {0.25, 0.42, 0.6}) {
            SCOPED_TRACE(std::string(m) + " at " + std::to_string(stave));
            abc::AbcImportOptions o = abc::NewScoreImportOptions({});
            o.staveSize = stave;
            abc::AbcImportResult r = abc::ConvertTuneForPage(
                abc::SplitLines(std::string("X:1\nT:Song\nC:Trad.\nM:4/4\nL:1/4\nK:G\n") + m), o);
            ASSERT_TRUE(r.score) << r.error;
            RecordingDialogs ui;
            abc::FinishImportedScore(*r.score, r.bagpipe, ui, geometry::MusicMetrics(), true, r.tuplets,
                                     r.chordFont);
            const Score& sc = *r.score;
            const Stave& st = sc.staves[1];
            const ScoreObject* composer = nullptr;
            int musicTop = st.Ycoord - 16; // the top line
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& t = st.Objects[k];
                if (t.isTextPiece() && t.text.Piece.str() == "Trad.")
                    composer = &t;
                else if ((t.isTextPiece() && t.Y < st.Ycoord && t.text.Piece.str() != "Song") ||
                         t.Type == ObjectType::Line)
                    musicTop = std::min<int>(musicTop, t.Y);
            }
            ASSERT_NE(composer, nullptr);
            const int bottom = composer->Y + sc.fonts[composer->text.FontNumber].Size * 4 / 3;
            EXPECT_LT(composer->Y, st.Ycoord - abc::kPageWordsAbove);
            EXPECT_LE(bottom, musicTop);
            // Still at the right margin once the systems are justified.
            EXPECT_GT(composer->X, (st.LeftX + st.RightX) / 2);
        }
}

// Four voices with a bar before the first: the page once broke them where the width said and
// again, a bar earlier, where the objects a stave holds said, leaving one bar justified across a
// system. Both limits now count together; the two low voices name no clef and take the bass
// clef.
TEST(AbcPage, VoicesFillTheirSystems) {
    const std::vector<std::string> voices[4] = {
        {"D2", "G2 A2 B2 G2", "E2 F2 G2 AB", "c2 B2 A2 G2", "A6 Bc", "d2 B2 G2 AB", "c2 A2 F2 GA",
         "B2 G2 E2 F2", "G6 Bc"},
        {"D2", "D2 E2 D2 D2", "C2 C2 D2 D2", "E2 G2 E2 E2", "F6 G2", "G2 F2 E2 D2", "C2 E2 D2 E2",
         "D2 D2 C2 C2", "D6 G2"},
        {"D,2", "B,2 C2 D2 B,2", "G,2 A,2 B,2 B,2", "E2 D2 C2 B,2", "D6 D2", "D2 D2 B,2 G,2",
         "E,2 A,2 A,2 C2", "G,2 G,2 G,2 A,2", "B,6 DC"},
        {"D,2", "G,2 F,2 E,2 G,2", "C,2 A,,2 G,,2 G,2", "E,2 G,2 A,2 E,2", "D,6 G,A,", "B,,2 D,2 E,2 E,2",
         "A,,2 C,2 D,2 C,2", "B,,2 A,,B,, C,2 D,2", "G,,6 G,,2"},
    };
    std::string text = "X:1\nT:Four voices\nM:4/4\nL:1/8\nK:G\n";
    for (int v = 0; v < 4; ++v) {
        text += "V:" + std::to_string(v + 1) + "\n" + voices[v][0] + " |\\\n";
        for (int line = 0; line < 4; ++line) {
            for (int b = 1; b <= 8; ++b)
                text += voices[v][static_cast<size_t>(b)] + (b % 4                 ? " | "
                                                             : line == 3 && b == 8 ? " |]\n"
                                                                                   : " |\n");
        }
    }
    std::unique_ptr<Score> sc = importTune(text);
    ASSERT_TRUE(sc);
    const std::vector<System> sys = systems(*sc);
    ASSERT_GE(sys.size(), 2u);
    for (size_t i = 0; i + 1 < sys.size(); ++i) {
        EXPECT_FALSE(loneBar(*sc, sys, i)) << "system " << i + 1;
        EXPECT_GE(sys[i].music * 100, sys[i].width * 85) << "system " << i + 1;
    }
    const int clefs[] = {Treble, Treble, Bass, Bass};
    for (int v = 0; v < 4; ++v) {
        const Stave& st = sc->staves[v + 1];
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].Type == ObjectType::Clef) {
                EXPECT_EQ(st.Objects[k].clef.Clef, clefs[v]) << "voice " << v + 1;
                break;
            }
    }
}

// An ending longer than a system: its bracket ends with the system's last barline, inside the
// margin, and goes on over the next system from its music, with no legs (a line with a leg would
// be an ending of its own, which playback refused after a first ending) and no number again, up
// to the barline closing it. What plays is the tune as written.
TEST(AbcPage, AnEndingAcrossASystemBreakGoesOn) {
    std::string bars;
    for (int b = 0; b < 12; ++b) bars += "\"D\"dcBA GFED|";
    const std::string head = "X:1\nT:Long ending\nM:4/4\nL:1/8\nK:D\n|:\"D\"defg abag|\"G\"fedc BAGF|";
    for (const std::string& text : {head + "1 \"A\"EFGA Bcde:|2 " + bars + "D8||\"G\"g8|]\n",
                                    head + "1 " + bars + "\"A\"EFGA Bcde:|2 D8||\"G\"g8|]\n"}) {
        SCOPED_TRACE(text);
        std::unique_ptr<Score> sc = importTune(text);
        ASSERT_TRUE(sc);
        int brackets = 0, numbers = 0, goingOn = 0;
        for (int s = 1; s <= sc->Nstaves(); ++s) {
            const Stave& st = sc->staves[s];
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (o.isTextPiece() && (o.text.Piece.str() == "1." || o.text.Piece.str() == "2.")) ++numbers;
                if (o.Type != ObjectType::Line || o.line.LegDirection != 1) continue;
                ++brackets;
                EXPECT_GE(o.X, st.LeftX) << "stave " << s;
                EXPECT_LE(o.X + o.line.Dx, st.RightX) << "stave " << s;
                // No further than the first barline after its start that closes an ending.
                int closing = st.RightX;
                for (int j = 1; j <= st.Nobjec; ++j) {
                    const ScoreObject& b = st.Objects[j];
                    if (b.Type == ObjectType::Barline && b.barline.Style != 0 && b.X > o.X + 8)
                        closing = std::min<int>(closing, b.X);
                }
                EXPECT_LE(o.X + o.line.Dx, closing + 2) << "stave " << s;
                if (!(o.line.Legs & 1)) {
                    // Going on from the stave before: it stands over the music's start, legless.
                    EXPECT_EQ(o.line.Legs, 0) << "stave " << s;
                    ++goingOn;
                    const ScoreObject* note = nullptr;
                    for (int j = 1; j <= st.Nobjec; ++j)
                        if (st.Objects[j].Type == ObjectType::Note && (!note || st.Objects[j].X < note->X))
                            note = &st.Objects[j];
                    ASSERT_NE(note, nullptr);
                    EXPECT_LT(o.X, note->X) << "stave " << s;
                }
            }
        }
        EXPECT_GE(goingOn, 1);
        EXPECT_EQ(brackets, 2 + goingOn);
        EXPECT_EQ(numbers, 2);
        abc::AbcImportOptions kept = abc::NewScoreImportOptions({});
        kept.keepLines = true;
        std::unique_ptr<Score> written = importTune(text, kept);
        ASSERT_TRUE(written);
        std::string messages;
        auto heard = [&](const Score& score) {
            std::vector<std::pair<long, int>> out;
            for (const SoundingNote& n : PlaybackNotes(score, messages))
                out.push_back({std::lround(n.onset * 96), n.key});
            return out;
        };
        EXPECT_EQ(heard(*sc), heard(*written));
        EXPECT_FALSE(heard(*sc).empty());
    }
}

// A song's lines (kept for their words) that end with a note and no barline: the note once stood
// on the margin once the system was justified, its syllable cut by it. The note keeps a head's
// room and the words end inside the margin.
TEST(AbcPage, WordsAtALinesEndStayInsideTheMargin) {
    const std::string text =
        "X:1\nT:Song\nM:4/4\nL:1/8\nK:C\ng2|e2g2g3g|f2a2a3a|g2g2f2g2|e6\n"
        "w:Down by the wa-ter I met a bright la-dy sing-ing\n"
        "g2|c'3c'c'2g2|b2a2a3a|g3gf2d2|c4\nw:Home a-gain, home a-gain, long was the road to Strath-more\n";
    std::unique_ptr<Score> sc = importTune(text);
    ASSERT_TRUE(sc);
    ASSERT_EQ(sc->Nstaves(), 2);
    int syllables = 0;
    for (int s = 1; s <= sc->Nstaves(); ++s) {
        const Stave& st = sc->staves[s];
        int lastNote = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note) lastNote = std::max<int>(lastNote, o.X);
            if (!o.isTextPiece() || o.Y <= st.Ycoord + 16) continue;
            ++syllables;
            // Times at 12 points: more than 6 units a letter.
            EXPECT_LE(o.X + 6 * static_cast<int>(o.text.Piece.str().size()), st.RightX)
                << "stave " << s << " " << o.text.Piece.str();
        }
        EXPECT_LE(lastNote, st.RightX - 12) << "stave " << s;
    }
    EXPECT_GE(syllables, 20);
}

// The pages abcm2ps sets a tune on: its PostScript output counts them.
int abcm2psPages(const std::string& tune, const std::string& dir) {
    const std::string in = dir + "/tune.abc", out = dir + "/tune.ps";
    std::ofstream(in) << tune;
    std::filesystem::remove(out);
    const std::string command = "abcm2ps -q -O '" + out + "' '" + in + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(out)) return -1;
    std::ifstream ps(out);
    int n = 0;
    for (std::string line; std::getline(ps, line);)
        if (line.rfind("%%Page:", 0) == 0) ++n;
    return n;
}

// Over every tune of the Debian examples, the fault files and the tunes kept here: no more pages
// than abcm2ps sets them on (a tenth more over the whole), and no system of music but the last
// short of 85 % of the width.
TEST(AbcPageCorpus, PagesAsAbcm2psAndSystemsFilled) {
    if (std::system("abcm2ps -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "abcm2ps is missing";
    std::vector<std::string> files;
    for (const std::string& dir :
         {std::string("/usr/share/doc/abcmidi/examples"), std::string("/usr/share/doc/abcm2ps/examples"),
          std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/engraving",
          std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/pages",
          std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/corpus"}) {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(dir, ec))
            if (f.path().extension() == ".abc") files.push_back(f.path().string());
    }
    std::sort(files.begin(), files.end());
    const std::string dir = TempDir("abc_page_corpus");
    int tunes = 0, ours = 0, theirs = 0, systemsSeen = 0, shortSystems = 0, loneBars = 0;
    // One bar alone that is the end of a line of the tune the page keeps: the rest of a song's
    // line (its words keep the lines) past what a stave's objects hold, and the last bar before
    // a part of other clef.
    const std::set<std::string> kLinesOfTheTune = {"accordion.abc X:51", "newfeatures.abc X:2"};
    for (const std::string& path : files) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(path, lines, error)) continue;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, path)) {
            std::vector<std::string> tune = abc::TuneSource(lines, t);
            std::unique_ptr<Score> sc = importTune(tune);
            if (!sc) continue;
            std::string text;
            for (const std::string& l : tune) text += l + "\n";
            const int reference = abcm2psPages(text, dir);
            if (reference <= 0) continue;
            ++tunes;
            ours += pages(*sc);
            theirs += reference;
            std::vector<System> sys = systems(*sc);
            const std::string name =
                std::filesystem::path(path).filename().string() + " X:" + std::to_string(t.number);
            for (size_t i = 0; i + 1 < sys.size(); ++i) {
                // A system of a clef or key alone has no music to spread.
                if (!sys[i].notes) continue;
                ++systemsSeen;
                if (sys[i].music * 100 < sys[i].width * 85) {
                    ++shortSystems;
                    ADD_FAILURE() << path << " X:" << t.number << " system " << i + 1 << ": " << sys[i].music
                                  << " of " << sys[i].width;
                }
                if (loneBar(*sc, sys, i)) {
                    ++loneBars;
                    if (!kLinesOfTheTune.count(name))
                        ADD_FAILURE() << name << " system " << i + 1 << " holds one bar";
                }
            }
        }
    }
    std::printf(
        "%d tunes: %d pages (abcm2ps %d); %d of %d systems but the last short of 85 %%, %d holding one "
        "bar where the next had room\n",
        tunes, ours, theirs, shortSystems, systemsSeen, loneBars);
    EXPECT_LE(ours * 10, theirs * 11);
    EXPECT_GE(tunes, 4);
    std::filesystem::remove_all(dir);
}

// A stack of titles reaches down to the first stave's chord symbols: the import moves the music
// down under them (as Repaginate does), the titles staying at the top of the page, on one page.
TEST(AbcPageImport, ChordSymbolsStandClearOfAStackOfTitles) {
    // The engraving check draws, so the build of the core alone has no `nvl lint`.
    if (!NvlDraws()) GTEST_SKIP() << "nvl lint is built with the drawing commands only";
    const std::string dir = TempDir("abc_titles_room");
    std::ofstream(dir + "/t.abc") << "X: 1\nT: Green Island Serenade\nT: Second title\nT: Third title\n"
                                     "T: Fourth title\nC: Someone\nM: 4/4\nL: 1/8\nK: D\n"
                                     "A,2 | \"D\"A3 B \"(F#m)\"A2 F2 | \"A7\"E2 DE \"Bm\"F3 E | "
                                     "\"G\"DD2 B, \"D\"A,3 B, | \"D\"A,4 \"(A7)\"z4 |]\n";
    ASSERT_EQ(RunNvl("abc-import '" + dir + "/t.abc' -o '" + dir + "/t.nvl'").exitCode, 0);
    NvlResult lint = RunNvl("lint '" + dir + "/t.nvl'");
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    NvlResult info = RunNvl("info '" + dir + "/t.nvl'");
    EXPECT_NE(info.out.find("pages: 1\n"), std::string::npos) << info.out;
    std::filesystem::remove_all(dir);
}

// Annotations written at one note stand one over the other from it up, past the title's height:
// the music goes down for the stack to stand under the title, which stays where it was (the top
// ones were set over the title, or beside it). The fixture's four at the first note, and where
// installed abcm2ps's sample2.abc tune 4, whose title is centred right over a note's annotation
// (it was taken for one of the stack, and the stack's top went over it). Nothing collides.
TEST(AbcPageImport, AnnotationsStackedAtANoteStayUnderTheTitle) {
    struct Case {
        std::string path;
        int tune;
        size_t words;
    };
    const std::vector<Case> cases = {
        {std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/engraving/annotations-under-title.abc", 1, 7},
        {"/usr/share/doc/abcm2ps/examples/sample2.abc", 4, 16},
    };
    const std::string dir = TempDir("abc_annotations_title");
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(c.path, lines, error)) continue; // the Debian examples are not installed
        std::vector<std::string> tune;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, c.path))
            if (t.number == c.tune) tune = abc::TuneSource(lines, t);
        ASSERT_FALSE(tune.empty()) << c.path;
        std::unique_ptr<Score> sc = importTune(tune);
        ASSERT_TRUE(sc) << c.path;
        const Stave& st = sc->staves[1];
        int title = 0;
        std::vector<int> words;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) continue;
            if (ChainText(st, k) == "Guitar chords - annotations")
                title = k;
            else
                words.push_back(k);
        }
        ASSERT_NE(title, 0) << c.path;
        EXPECT_EQ(words.size(), c.words) << c.path;
        const ScoreObject& t = st.Objects[title];
        const int inkBottom =
            t.Y + TextInkBelowLineTop(sc->fonts[t.text.FontNumber], ChainText(st, title)).bottom;
        EXPECT_LT(t.Y, st.Ycoord - 48) << c.path << ": the title stays high over the stave";
        for (int k : words) {
            const ScoreObject& o = st.Objects[k];
            const int inkTop = o.Y + TextInkBelowLineTop(sc->fonts[o.text.FontNumber], ChainText(st, k)).top;
            EXPECT_GT(inkTop, inkBottom) << c.path << ": \"" << ChainText(st, k) << "\" at y " << o.Y
                                         << ", the title's ink ends at " << inkBottom;
        }
        // As `nvl abc-import` leaves it, nothing printed collides.
        if (!NvlDraws()) continue; // nvl lint is built with the drawing commands only
        std::ofstream(dir + "/a.abc") << [&] {
            std::string text;
            for (const std::string& l : tune) text += l + "\n";
            return text;
        }();
        std::filesystem::remove(dir + "/a.nvl");
        ASSERT_EQ(RunNvl("abc-import '" + dir + "/a.abc' -o '" + dir + "/a.nvl'").exitCode, 0) << c.path;
        NvlResult lint = RunNvl("lint '" + dir + "/a.nvl'");
        EXPECT_EQ(lint.exitCode, 0) << c.path << "\n" << lint.out;
    }
    std::filesystem::remove_all(dir);
}

// A song as a user types it: chord symbols, annotations written at one note ("^Allegro" "^dolce"),
// a trill and a fermata under chord symbols, a triplet's number under one, two verses, dynamics and
// hairpins, a direction under the words. Imported with its layout, nothing printed collides: the
// annotations stack, the chord symbols stand over the ornaments and the number, the dynamics and
// hairpins over the voice. The samples as shipped collide nowhere either.
TEST(AbcPageImport, ASongsWordsAndTheSamplesStandClear) {
    // The engraving check draws, so the build of the core alone has no `nvl lint`.
    if (!NvlDraws()) GTEST_SKIP() << "nvl lint is built with the drawing commands only";
    const std::string dir = TempDir("abc_song_words");
    std::ofstream(dir + "/song.abc")
        << "X:1\nT:Evening Song\nC:Trad.\nM:3/4\nL:1/8\nK:G\n"
           "\"^Allegro\"\"^dolce\"!p!\"G\"G2 A2 B2 | \"C\"Tc4 B2 | !<(!\"Am\"(3ABA G2 A2!<)! | "
           "\"D7\"!fermata!d4 c2 |\n"
           "w:Sleep, my dar-ling, sleep, the night is com-ing\n"
           "w:Rest, my trea-sure, rest, the stars are shin-ing\n"
           "\"^rit.\"\"^poco a poco\"!mf!\"G\"B2 c2 d2 | \"Em\"Te4 d2 | !>(!\"C\"c2 B2 A2!>)! | \"G\"G6 |]\n"
           "w:Close your eyes and dream, the moon is near\n"
           "w:Soft the wind, still the hill, owls are here\n";
    ASSERT_EQ(RunNvl("abc-import '" + dir + "/song.abc' -o '" + dir + "/song.nvl'").exitCode, 0);
    NvlResult lint = RunNvl("lint '" + dir + "/song.nvl'");
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    Score song;
    RecordingDialogs ui;
    ASSERT_TRUE(LoadScore(dir + "/song.nvl", song, ui));
    // Its crescendo and diminuendo are kept, their ends on their notes however the systems were
    // spread.
    std::vector<int> hairpins; // by stave, their direction
    for (int s = 1; s <= song.Nstaves(); ++s) {
        const Stave& st = song.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& h = st.Objects[k];
            if (h.Type != ObjectType::Hairpin) continue;
            hairpins.push_back(h.hairpin.Dx > 0 ? 1 : -1);
            for (const int end : {int{h.X}, h.X + h.hairpin.Dx}) {
                int nearest = 1000;
                for (int j = 1; j <= st.Nobjec; ++j)
                    if (st.Objects[j].Type == ObjectType::Note)
                        nearest = std::min(nearest, std::abs(st.Objects[j].X - end));
                EXPECT_LE(nearest, 2) << "stave " << s << " hairpin end " << end;
            }
        }
    }
    EXPECT_EQ(hairpins, (std::vector<int>{1, -1}));
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples")) {
        if (e.path().extension() != ".nvl") continue;
        NvlResult sample = RunNvl("lint '" + e.path().string() + "'");
        EXPECT_EQ(sample.exitCode, 0) << e.path() << "\n" << sample.out;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test

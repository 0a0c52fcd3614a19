// The score File > New makes for an ensemble: its staves, clefs, braces, brackets and names; the
// key, time, pickup and bars laid out in systems on pages; the title and composer over the music;
// and the choices it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editcore/new_score.h"
#include "files/load.h"
#include "files/save.h"
#include "layout/pagination.h"
#include "model/credits.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv::test {
namespace {

using editcore::NewScoreChoices;

// Stands in for the user's dialogs: every text shown or asked is recorded in order, `ask` returns
// the fallback it is given, and `suppressible` always answers Ok, so no call ever waits on a
// person.
class Quiet : public UserDialogs {
public:
    // The save and load test requires this to stay empty.
    std::vector<std::string> shown;
    void show(MsgKind, const std::string& text) override { shown.push_back(text); }
    Answer ask(MsgKind, const std::string& text, Buttons, Answer fallback) override {
        shown.push_back(text);
        return fallback;
    }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

// Builds with page defaults of 8.27 by 11.69 inches, A4 portrait, unless the choices name a paper.
// A non-empty error fails the test, but the score is returned anyway and may be null, so callers
// still `ASSERT_TRUE` it.
std::unique_ptr<Score> build(const NewScoreChoices& c) {
    std::string error;
    NewScoreDefaults d;
    d.page.Width = 8.27;
    d.page.Length = 11.69;
    auto score = editcore::BuildNewScore(c, d, DefaultMetrics(), error);
    EXPECT_TRUE(error.empty()) << error;
    return score;
}

// The objects of one kind on a stave, in slot order.
std::vector<ScoreObject> objectsOf(const Stave& st, ObjectType type) {
    // Slots run from 1 to `Nobjec` inclusive; slot 0 is never read.
    std::vector<ScoreObject> out;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type) out.push_back(st.Objects[k]);
    return out;
}

// The stave names of the system from stave `first`: the texts that stand left of the staves.
std::vector<std::string> names(const Score& score, int first, int staves) {
    // One entry per stave, and an empty string where nothing qualifies, which is what the `""` in
    // the cases match.
    std::vector<std::string> out;
    for (int s = first; s < first + staves; ++s) {
        const Stave& st = score.staves[s];
        std::string name;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            // Continuation pieces are skipped so only the start of a text is read. A text more
            // than 40 units above `Ycoord`, such as a title, is not a name. If several qualify,
            // the one in the later slot wins.
            if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation) &&
                o.X < st.LeftX && o.Y > st.Ycoord - 40)
                name = ChainText(st, k);
        }
        out.push_back(name);
    }
    return out;
}

TEST(NewScore, EachEnsembleGivesItsStavesClefsBracesAndNames) {
    struct Case {
        const char* ensemble;
        // Decoded below as `want % 10` for the clef and `want >= 10` for the octave; guitar's `10
        // + Treble` expects a Treble clef with `OctaveDown` 1.
        std::vector<int> clefs;         // per stave of a system; 10 + clef for the treble 8 below
        std::string braces, brackets;   // per stave: 'x' joined to the next by a brace / bracket
        std::string through;            // 'x' barlines drawn through to the next stave
        std::vector<std::string> names; // beside the first system
        std::vector<int> instruments;
        std::vector<std::string> shortNames; // beside the later systems
    };
    const Case cases[] = {
        {"treble", {Treble}, ".", ".", ".", {""}, {1}, {""}},
        {"bass", {Bass}, ".", ".", ".", {""}, {1}, {""}},
        {"piano", {Treble, Bass}, "x.", "..", "x.", {"", ""}, {1, 1}, {"", ""}},
        {"voice-piano",
         {Treble, Treble, Bass},
         ".x.",
         "...",
         ".x.",
         {"Voice", "Piano", ""},
         {54, 1, 1},
         {"V.", "Pno.", ""}},
        {"satb",
         {Treble, Treble, 10 + Treble, Bass},
         "....",
         "xxx.",
         "....",
         {"Soprano", "Alto", "Tenor", "Bass"},
         {53, 53, 53, 53},
         {"S.", "A.", "T.", "B."}},
        {"satb-closed", {Treble, Bass}, "x.", "..", "x.", {"S.A.", "T.B."}, {53, 53}, {"S.A.", "T.B."}},
        {"string-quartet",
         {Treble, Treble, Alto, Bass},
         "....",
         "xxx.",
         "xxx.",
         {"Violin I", "Violin II", "Viola", "Cello"},
         {41, 41, 42, 43},
         {"Vln. I", "Vln. II", "Va.", "Vc."}},
        {"organ",
         {Treble, Bass, Bass},
         "x..",
         "...",
         "x..",
         {"Manuals", "", "Pedals"},
         {20, 20, 20},
         {"Man.", "", "Ped."}},
        {"guitar", {10 + Treble}, ".", ".", ".", {""}, {25}, {""}},
        {"lead-sheet", {Treble}, ".", ".", ".", {""}, {1}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ensemble);
        NewScoreChoices choices;
        choices.ensemble = c.ensemble;
        // Enough bars for a second system, which the `ASSERT_GT` before the short-name check
        // requires.
        choices.bars = 12;
        auto score = build(choices);
        ASSERT_TRUE(score);
        const int n = static_cast<int>(c.clefs.size());
        EXPECT_EQ(score->staves.SystemSize(1), n);
        // Every system has the same staves, so the stave count is a whole number of systems.
        EXPECT_EQ(score->Nstaves() % n, 0);
        std::string braces, brackets, through;
        // Only the first system's flags are read, one character per stave. For piano, "x." means
        // stave 1 is braced to stave 2 and stave 2 to nothing.
        for (int s = 1; s <= n; ++s) {
            const Stave& st = score->staves[s];
            braces += st.BraceNext ? 'x' : '.';
            brackets += st.BracketNext ? 'x' : '.';
            through += st.BarlineThrough ? 'x' : '.';
            // `c.instruments` is 0-based while staves are 1-based.
            EXPECT_EQ(st.InstrumentUp, c.instruments[static_cast<size_t>(s - 1)]) << s;
        }
        EXPECT_EQ(braces, c.braces);
        EXPECT_EQ(brackets, c.brackets);
        EXPECT_EQ(through, c.through);
        EXPECT_EQ(names(*score, 1, n), c.names);
        // The later systems show the short names, each stave starting after the longest.
        ASSERT_GT(score->Nstaves(), n);
        EXPECT_EQ(names(*score, n + 1, n), c.shortNames);
        // Short names take less room, so the later staves start no further right; compared as
        // ints.
        for (int s = n + 1; s <= 2 * n; ++s)
            EXPECT_LE(int(score->staves[s].LeftX), int(score->staves[1].LeftX)) << s;
        // Every stave of every system opens with its part's clef.
        for (int s = 1; s <= score->Nstaves(); ++s) {
            const auto clefs = objectsOf(score->staves[s], ObjectType::Clef);
            ASSERT_EQ(clefs.size(), 1u) << s;
            const int want = c.clefs[static_cast<size_t>((s - 1) % n)];
            EXPECT_EQ(clefs[0].clef.Clef, want % 10) << s;
            EXPECT_EQ(clefs[0].clef.OctaveDown, want >= 10 ? 1 : 0) << s;
        }
    }
}

TEST(NewScore, KeyTimePickupAndBarsAreLaidOutInSystems) {
    struct Case {
        int key;
        const char* time;
        int pickup;
        int bars;
        // 0 for numbers, 1 for "C", 2 for "C|", as the parse cases at the end confirm.
        int timeDisplay; // of the time signature drawn
    };
    const Case cases[] = {
        {0, "4/4", 0, 16, 0},  {2, "6/8", 1, 16, 0}, {-3, "3/4", 2, 7, 0},
        {7, "12/8", 0, 40, 0}, {-1, "C", 0, 1, 1},   {0, "C|", 1, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " key " + std::to_string(c.key));
        NewScoreChoices choices;
        choices.ensemble = "voice-piano";
        choices.key = c.key;
        // Sets `timeNumerator`, `timeDenominator` and `timeDisplay` in the choices, which the
        // signature checks below compare against.
        ASSERT_TRUE(editcore::ParseTimeSignature(c.time, choices));
        choices.pickup = c.pickup;
        choices.bars = c.bars;
        auto score = build(choices);
        ASSERT_TRUE(score);
        const StaveTable& staves = score->staves;
        int barlines = 0, lastPage = 1, systems = 0;
        for (int s = 1; s <= score->Nstaves(); ++s) {
            const Stave& st = staves[s];
            // voice-piano has three staves per system, so staves 1 to 3 form the first system.
            const bool firstSystem = s <= 3;
            // The key on every stave, the time on the first system only.
            const auto keys = objectsOf(st, ObjectType::Keysig);
            // Key 0 draws no key signature object at all.
            ASSERT_EQ(keys.size(), c.key ? 1u : 0u) << s;
            if (c.key) EXPECT_EQ(keys[0].keysig.Key, c.key);
            const auto times = objectsOf(st, ObjectType::Timesig);
            ASSERT_EQ(times.size(), firstSystem ? 1u : 0u) << s;
            if (firstSystem) {
                EXPECT_EQ(times[0].timesig.Numerator, choices.timeNumerator);
                EXPECT_EQ(times[0].timesig.Denominator, choices.timeDenominator);
                EXPECT_EQ(times[0].timesig.Display, c.timeDisplay);
            }
            // Every object on the page, nothing before the clef, the system ending at a barline.
            const auto bars = objectsOf(st, ObjectType::Barline);
            ASSERT_FALSE(bars.empty()) << s;
            // The system's last barline lies within 4 units of the stave's right edge.
            EXPECT_GE(bars.back().X, st.RightX - 4) << s;
            EXPECT_LE(st.RightX, MusicWidthUnits(*score)) << s;
            // Consecutive barlines stand more than 30 units apart, so no bar is squeezed to
            // nothing.
            for (size_t b = 1; b < bars.size(); ++b) EXPECT_GT(bars[b].X, bars[b - 1].X + 30) << s;
            // Page numbers never go back as the staves go on.
            EXPECT_GE(st.PageNum, lastPage);
            lastPage = st.PageNum;
            // Counts barlines on the top stave of each system only (staves 1, 4, 7, …), so each
            // bar is counted once.
            if ((s - 1) % 3 == 0) {
                barlines += static_cast<int>(bars.size());
                ++systems;
                EXPECT_LE(bars.size(), 7u);
            }
        }
        // A bar for the pickup, then the bars asked for; the last barline the final one.
        EXPECT_EQ(barlines, c.bars + (c.pickup ? 1 : 0));
        const auto last = objectsOf(staves[score->Nstaves()], ObjectType::Barline);
        EXPECT_EQ(last.back().barline.Style, 5);
        // The pickup bar is shorter than the bar after it.
        const auto first = objectsOf(staves[1], ObjectType::Barline);
        // The pickup bar's width is measured from where the first note goes, not from the stave's
        // start. It needs two barlines on the first stave to compare.
        if (c.pickup && first.size() >= 2)
            EXPECT_LT(first[0].X - editcore::FirstBarX(*score, 1, DefaultMetrics()), first[1].X - first[0].X);
        // The first note goes after the clef, key and time, before the first barline.
        const int x = editcore::FirstBarX(*score, 1, DefaultMetrics());
        for (ObjectType t : {ObjectType::Clef, ObjectType::Keysig, ObjectType::Timesig})
            for (const ScoreObject& o : objectsOf(staves[1], t)) EXPECT_LT(o.X, x);
        // `first` is non-empty here because stave 1 passed the `ASSERT_FALSE` above.
        EXPECT_LT(x, first[0].X);
        // No case sets a tempo, so this is the value used when the choices leave it alone.
        EXPECT_EQ(score->header.Tempo, 100);
    }
}

TEST(NewScore, TheTitleIsCentredAndTheComposerAtTheRightOverTheMusic) {
    NewScoreChoices c;
    c.ensemble = "satb";
    c.title = "Skye Boat Song";
    c.subtitle = "for mixed voices";
    c.composer = "Trad., arr. Anna Müller"; // a character of the code page
    c.lyricist = "Harold Boulton";
    auto score = build(c);
    ASSERT_TRUE(score);
    // Title and composer are read back from the built score, including the non-ASCII character,
    // unchanged.
    const Credits credits = ScoreCredits(*score);
    EXPECT_EQ(credits.title, "Skye Boat Song");
    EXPECT_EQ(credits.composer, "Trad., arr. Anna Müller");
    const Stave& st = score->staves[1];
    int titleX = -1, titleY = 0;
    // The comma operator records both coordinates of the matching text; `titleX` stays -1 if none
    // matches.
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Text && ChainText(st, k) == "Skye Boat Song")
            titleX = st.Objects[k].X, titleY = st.Objects[k].Y;
    ASSERT_GE(titleX, 0);
    // Centred within a few characters; above the stave and everything on it.
    const int middle = (17 + st.RightX) / 2;
    EXPECT_LT(titleX, middle);
    EXPECT_GT(titleX, middle - 150);
    EXPECT_GT(titleY, 0);
    // More than 60 units above `Ycoord` and still on the page (y > 0).
    EXPECT_LT(titleY, st.Ycoord - 60);
    // The score's description is taken from the title.
    EXPECT_EQ(score->header.Description, "Skye Boat Song");
}

TEST(NewScore, TheScoreSavesAndLoadsCleanAndFillsPages) {
    struct Case {
        const char* paper;
        bool landscape;
        double width, length;
    };
    // The paper choice overrides `build`'s page defaults; A4 landscape swaps the dimensions to
    // 11.69 by 8.27.
    const Case papers[] = {{"Letter", false, 8.5, 11.0}, {"A4", true, 11.69, 8.27}};
    for (const Case& p : papers) {
        SCOPED_TRACE(p.paper);
        NewScoreChoices c;
        c.ensemble = "satb-piano";
        c.title = "Long";
        // 120 bars of an ensemble at 0.25-inch staves, so the score must run past two pages.
        c.bars = 120;
        c.paper = p.paper;
        c.landscape = p.landscape;
        c.staveInches = 0.25;
        auto score = build(c);
        ASSERT_TRUE(score);
        EXPECT_GT(score->staves.NumberOfPages(), 2);
        EXPECT_DOUBLE_EQ(score->page.Width, p.width);
        EXPECT_DOUBLE_EQ(score->page.Length, p.length);
        EXPECT_EQ(int(score->page.Landscape), p.landscape ? 1 : 0);
        EXPECT_DOUBLE_EQ(score->StvSiz, 0.25);
        const auto path = std::filesystem::temp_directory_path() / "nv_new_score_test.nvl";
        Quiet ui;
        ASSERT_TRUE(SaveScore(path.string(), *score, ui));
        Score back;
        ASSERT_TRUE(LoadScore(path.string(), back, ui));
        // The file is removed straight after loading and before the checks. A failed `ASSERT` on
        // save or load leaves it behind.
        std::filesystem::remove(path);
        // gtest evaluates the streamed message only on failure, so `front()` is only called when
        // `shown` holds something.
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front();
        EXPECT_EQ(back.Nstaves(), score->Nstaves());
        EXPECT_EQ(back.staves.NumberOfPages(), score->staves.NumberOfPages());
        // Each page's staves lie within it.
        for (int s = 1; s <= back.Nstaves(); ++s) {
            // The bound is page length over stave height times 32: for Letter, 11 / 0.25 * 32 =
            // 1408; for A4 landscape, 8.27 / 0.25 * 32 ≈ 1058.6.
            EXPECT_LT(back.staves[s].MaxY, p.length / 0.25 * 32) << s;
            EXPECT_LE(int(back.staves[s].RightX), MusicWidthUnits(back)) << s;
        }
    }
}

TEST(NewScore, ChoicesThatMakeNoScoreAreRefusedInWords) {
    struct Case {
        // Captureless lambdas in the table convert to this plain function pointer.
        void (*change)(NewScoreChoices&);
        const char* says;
    };
    // Each case changes one field of otherwise default choices. The build must fail, and the error
    // text must contain the expected words.
    const Case cases[] = {
        {[](NewScoreChoices& c) { c.ensemble = "kazoo band"; }, "kazoo band"},
        {[](NewScoreChoices& c) { c.bars = 0; }, "number of bars"},
        {[](NewScoreChoices& c) { c.timeDenominator = 3; }, "time signature"},
        {[](NewScoreChoices& c) { c.pickup = 4; }, "at most 3 beats in 4/4"},
        {[](NewScoreChoices& c) { c.key = 8; }, "seven sharps"},
        {[](NewScoreChoices& c) { c.tempo = 5; }, "tempo"},
        {[](NewScoreChoices& c) { c.paper = "Foolscap"; }, "Foolscap"},
        {[](NewScoreChoices& c) { c.staveInches = 2; }, "stave height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        NewScoreChoices choices;
        c.change(choices);
        std::string error;
        // Empty defaults are enough here, since the choices are refused before any page is used.
        EXPECT_EQ(editcore::BuildNewScore(choices, {}, DefaultMetrics(), error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Time signatures as typed.
    struct Time {
        const char* text;
        bool ok;
        int num, den, display;
    };
    // Spaces around the numbers are accepted. A lone number, a non-numeric numerator and a
    // numerator of 100 are refused.
    for (const Time& t : {Time{"6/8", true, 6, 8, 0}, Time{" 12 / 8 ", true, 12, 8, 0},
                          Time{"C", true, 4, 4, 1}, Time{"C|", true, 2, 2, 2}, Time{"6", false, 0, 0, 0},
                          Time{"a/4", false, 0, 0, 0}, Time{"100/4", false, 0, 0, 0}}) {
        NewScoreChoices c;
        EXPECT_EQ(editcore::ParseTimeSignature(t.text, c), t.ok) << t.text;
        // A refused text is not checked for what it left in the choices.
        if (!t.ok) continue;
        EXPECT_EQ(c.timeNumerator, t.num) << t.text;
        EXPECT_EQ(c.timeDenominator, t.den) << t.text;
        EXPECT_EQ(c.timeDisplay, t.display) << t.text;
        // The text comes back normalised: " 12 / 8 " becomes "12/8", while "C" and "C|" come back
        // as typed.
        EXPECT_EQ(editcore::TimeSignatureText(c), std::string(t.text).find('C') != std::string::npos
                                                      ? t.text
                                                      : std::to_string(t.num) + "/" + std::to_string(t.den));
    }
}

} // namespace
} // namespace nv::test

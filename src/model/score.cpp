/*
 * Builds and queries the score document. NewScore fills a fresh header from the settings-file
 * defaults, gives it one stave at the top of page 1, and derives that stave's right edge and
 * extent from the page and stave size. SetPipeMusic rewrites each stave's playback fields, so it
 * runs only after the staves exist. The page and capacity checks read the stave table, tell the
 * user of any refusal or inconsistency through UserDialogs, and answer 0 or false.
 */
#include "model/score.h"

#include <cmath>

#include "model/extent.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

std::unique_ptr<Score> NewScore(const NewScoreDefaults& d) {
    auto score = std::make_unique<Score>();
    ScoreHeader& h = score->header;
    h.Spacing = d.spacing;
    h.Pulse = 3;
    h.Beamang = 10;
    h.BeamSlope = BeamSlope(10);
    h.KeysigNaturals = d.keysigNaturals;
    h.BarNumberFrequency = d.barNumberFrequency;
    h.BarNumberFont = d.defaultFont;
    h.Temperament = d.temperament;
    h.SavedPPI = d.screenPPI;
    score->page = d.page;
    score->StvSiz = ClampStvSiz(d.stvSiz);
    score->fonts.clear();
    score->fonts[0] = d.defaultFont; // entry 0 holds the bar number font, never given to texts

    score->staves.resize(1);
    // The header stave has five lines, as a loaded score's has.
    score->staves[0].Lines = 5;
    Stave& st = score->staves[1];
    double upi = score->unitsPerInch();
    // 50 units down the page, plus half a line space.
    st.Ycoord = 54;
    st.LeftX = 17;
    // Units per inch is 32 / StvSiz, so at the default 0.25 inch a 6.5-inch music width gives 6.5
    // × 128 = 832, and the right edge sits 5 units inside it, at 827.
    st.RightX = static_cast<int16_t>(std::lround(d.page.musicWidth() * upi)) - 5;
    st.Lines = 5;
    st.PageNum = 1;
    st.StaveIndex = 1;
    SetPipeMusic(*score, d.pipeMusic);
    // An empty stave reaches as far as its lines.
    const GlyphMetrics::Box body = StaveBody(st.isSmall());
    st.MinY = st.Ycoord + body.top;
    st.MaxY = st.Ycoord + body.bottom;
    // Gives the single stave SystemNumber 1 and SystemPosition 1; its part links stay 0, since the
    // next-in-part index 1 + 1 = 2 is past the last stave.
    score->staves.ComputePartLinks();
    return score;
}

void SetPipeMusic(Score& score, bool on) {
    score.header.PipeMusic = on;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        Stave& st = score.staves[s];
        if (on) {
            st.Transpose = 1;
            st.ImpliedKey = 2;
        } else {
            st.ImpliedKey = 0;
        }
    }
}

// The first stave whose PageNum is at least `page`; the error shows only when every stave lies on
// an earlier page.
int FirstStaveOnPage(const StaveTable& staves, int page, UserDialogs& ui) {
    if (page <= 0) return 0;
    for (int s = 1; s <= staves.Nstaves(); ++s)
        if (staves[s].PageNum >= page) return s;
    ui.show(MsgKind::Error, std::string(MessageText(msg::ProblemFirstStaveOnPage)) + std::to_string(page));
    return 0;
}

int LastStaveOnPage(const StaveTable& staves, int page, UserDialogs& ui) {
    if (page <= 0) return 0;
    int s = 1;
    while (s <= staves.Nstaves() && staves[s].PageNum <= page) ++s;
    // The walk stops at the first stave on a later page, so s - 1 is the last stave on or before
    // `page`; 0 means stave 1 is already past it or there are no staves.
    int result = s - 1;
    if (result == 0)
        ui.show(MsgKind::Error, std::string(MessageText(msg::ProblemLastStaveOnPage)) + std::to_string(page));
    return result;
}

int StavesOnPage(const StaveTable& staves, int page, UserDialogs& ui) {
    // Both look-ups run, and each may show its own error.
    return LastStaveOnPage(staves, page, ui) - FirstStaveOnPage(staves, page, ui) + 1;
}

bool CanAddObject(const Stave& stave, UserDialogs& ui) {
    if (stave.Nobjec < kMaxEditObjects) return true;
    ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
    return false;
}

bool CanCopyObjects(const Stave& stave, int count, UserDialogs& ui) {
    if (stave.Nobjec + count <= kMaxCopyObjects) return true;
    ui.show(MsgKind::Error, std::string(MessageText(msg::CopyTooManyObjects)));
    return false;
}

} // namespace nv

#include "load_oracle.h"

#include <memory>

#include "files/load.h"
#include "files/save.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv::fuzz {

namespace {

// Takes every default answer and counts the errors shown.
class CountingDialogs : public UserDialogs {
public:
    int errors = 0;
    void show(MsgKind kind, const std::string&) override { errors += kind == MsgKind::Error; }
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

std::string at(int s, int k) {
    return " (stave " + std::to_string(s) + ", slot " + std::to_string(k) + ")";
}

// Every count and link of the score stays inside its stave.
std::string checkScore(const Score& score) {
    const int n = score.Nstaves();
    if (n < 1 || n > kMaxStaves) return "stave count " + std::to_string(n);
    for (int s = 0; s <= n; ++s) {
        const Stave& st = score.staves[s];
        const int count = st.Nobjec;
        if (count > kSlots - 1) return "Nobjec " + std::to_string(count) + at(s, 0);
        auto inside = [&](int link) { return link <= count; };
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (static_cast<int>(o.Type) >= kObjectTypeCount) return "type" + at(s, k);
            if (s >= 1 && (o.Type == ObjectType::Nothing || o.Type == ObjectType::Tie))
                return "untidied" + at(s, k);
            switch (o.Type) {
            case ObjectType::Note: {
                const NoteData& d = o.note;
                if (s >= 1 && (o.X < st.LeftX || o.X > st.RightX)) return "note off the stave" + at(s, k);
                if (!d.BeamOnUp && !d.BeamOnDown && !inside(d.BeamOn)) return "BeamOn" + at(s, k);
                if (!d.BeamBackUp && !d.BeamBackDown && !inside(d.BeamBack)) return "BeamBack" + at(s, k);
                if ((d.BeamOnUp || d.BeamBackUp) && s <= 1) return "beam above the first stave" + at(s, k);
                if ((d.BeamOnDown || d.BeamBackDown) && s >= n) return "beam below the last stave" + at(s, k);
                if (d.TieLeft != 255 && !inside(d.TieLeft)) return "TieLeft" + at(s, k);
                if (d.TieRight != 255 && !inside(d.TieRight)) return "TieRight" + at(s, k);
                break;
            }
            case ObjectType::Curve:
                if (!inside(o.Data[1]) || !inside(o.Data[2])) return "curve link" + at(s, k);
                break;
            case ObjectType::Text:
            case ObjectType::Headertext:
            case ObjectType::Footertext:
                if (!inside(o.text.NextPiece)) return "NextPiece" + at(s, k);
                break;
            default:
                break;
            }
        }
    }
    return "";
}

} // namespace

std::string CheckLoad(const uint8_t* data, size_t size, const std::string& name) {
    CountingDialogs ui;
    auto score = std::make_unique<Score>();
    LoadResult r = LoadScoreBytes(data, size, name, *score, ui);
    if (!r.loaded) return score->Nstaves() == 0 ? "" : "a refused file left staves behind";
    if (std::string e = checkScore(*score); !e.empty()) return "loaded: " + e;

    // The saved file reads back as the same score. It is read without tidying: a tidy can leave
    // work for the next one (a curve point whose partners were removed loses its links and goes
    // at the next tidy), and what is checked here is the file, not the tidy.
    std::vector<uint8_t> saved = ScoreFileBytes(*score);
    CountingDialogs again;
    auto reloaded = std::make_unique<Score>();
    LoadOptions untidied;
    untidied.noTidy = true;
    if (!LoadScoreBytes(saved.data(), saved.size(), "saved.nvl", *reloaded, again, untidied).loaded)
        return "the saved file does not load";
    if (again.errors) return "the saved file loads with errors";
    if (std::string e = checkScore(*reloaded); !e.empty()) return "reloaded: " + e;
    if (ScoreFileBytes(*reloaded) != saved) return "saving the reloaded score changes the file";
    return "";
}

} // namespace nv::fuzz

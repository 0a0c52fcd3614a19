/*
 * Checks the MusicXML import on arbitrary bytes. A refusal must carry a reason. An accepted score
 * must have a stave, keep its objects and note links within each stave, and write a file that
 * LoadScoreBytes accepts. Errors shown while reloading are not counted, and the saved bytes are
 * not compared again.
 */
#include "musicxml_oracle.h"

#include <string>

#include "files/load.h"
#include "files/save.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/import.h"

namespace nv::fuzz {

namespace {

// Shows nothing and answers each question with its fallback, or Ok for the suppressible kind, so
// loading never waits on a user.
class Quiet : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

std::string checkLinks(const Score& score) {
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.Nobjec > kMaxEditObjects) return "stave " + std::to_string(s) + " holds too many objects";
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            // Rests are skipped; for a note, all four links must stay within the stave's object
            // count, and 255 is exempt.
            if (o.Type != ObjectType::Note || o.note.Rest) continue;
            for (int link :
                 {int{o.note.TieLeft}, int{o.note.TieRight}, int{o.note.BeamBack}, int{o.note.BeamOn}})
                if (link != 255 && link > st.Nobjec) return "a link leaves stave " + std::to_string(s);
        }
    }
    return "";
}

} // namespace

std::string CheckMusicXmlImport(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    musicxml::ImportResult r = musicxml::ImportMusicXml(bytes);
    // A refusal that gives a reason passes the check.
    if (!r.score) return r.error.empty() ? "refused without a reason" : "";
    if (r.score->Nstaves() < 1) return "an imported score without staves";
    std::string links = checkLinks(*r.score);
    if (!links.empty()) return links;
    std::vector<uint8_t> file = ScoreFileBytes(*r.score);
    Quiet ui;
    Score again;
    LoadResult loaded = LoadScoreBytes(file.data(), file.size(), "fuzz.nvl", again, ui);
    if (!loaded.loaded) return "the imported score, saved, does not load";
    return "";
}

} // namespace nv::fuzz

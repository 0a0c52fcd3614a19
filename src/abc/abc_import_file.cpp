#include "abc/abc_import_file.h"

#include <filesystem>
#include <set>
#include <vector>

#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/tuplet_marks.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/pipe_music.h"

namespace nv::abc {

namespace {

// The warnings of an import are shown at every user level (unless silenced).
constexpr int kEveryLevel = 5;

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) &&
           std::filesystem::equivalent(a, b, ec);
}

} // namespace

void NeatenImportedScore(Score& score, UserDialogs& ui, const GlyphMetrics& metrics) {
    NeatenSettings settings;
    settings.proximity = score.header.Granularity;
    LayoutHooks hooks; // a new score: nothing to undo, nothing to mark
    neatennotes(score, NeatenWholeScore, false, 1, 1, settings, ui, hooks, metrics);
}

bool MarkImportedTuplet(Score& score, const ImportedTuplet& tuplet, const GlyphMetrics& metrics) {
    if (tuplet.stave < 1 || tuplet.stave > score.Nstaves()) return false;
    const Stave& st = score.staves[tuplet.stave];
    std::set<int> xs;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) xs.insert(st.Objects[k].X);
    const std::vector<int> columns(xs.begin(), xs.end());
    // Each column by the note that holds its beam: the highest of a stem up, else the lowest.
    std::vector<int> notes;
    for (int c : tuplet.columns) {
        if (c < 0 || c >= static_cast<int>(columns.size())) return false;
        int holder = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note || o.X != columns[static_cast<size_t>(c)]) continue;
            if (!holder) {
                holder = k;
                continue;
            }
            const NoteData& h = st.Objects[holder].note;
            if (o.note.Rest || h.Rest) continue;
            if (h.Stem == 0 ? o.note.Pitch > h.Pitch : o.note.Pitch < h.Pitch) holder = k;
        }
        notes.push_back(holder);
    }
    return AddTupletMark(score, tuplet.stave, notes, tuplet.number, metrics);
}

int FinishImportedScore(Score& score, bool bagpipe, UserDialogs& ui, const GlyphMetrics& metrics, bool neaten,
                        const std::vector<ImportedTuplet>& tuplets) {
    // "NEATEN 3": every system respaced from its timing.
    if (neaten) NeatenImportedScore(score, ui, metrics);
    // "GHB": the pipe set-up of the Tools menu's "Format for GHB", as the score window runs it.
    if (bagpipe) SetUpPipeMusic(score, PipeSetup{});
    // "TUPLET": the marks go where the spacing has put the notes, with the stems the set-up gave.
    int marked = 0;
    for (const ImportedTuplet& t : tuplets) marked += MarkImportedTuplet(score, t, metrics) ? 1 : 0;
    return marked;
}

ImportedScore ImportTuneAsScore(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                const std::string& abcPath, const std::string& target, UserDialogs& ui,
                                const GlyphMetrics& metrics, bool neaten) {
    ImportedScore done;
    AbcImportResult result = ConvertAbcTune(tune, options);
    if (!result.score && result.tooLong) {
        ui.show(MsgKind::Error, result.error);
        return done;
    }
    if (!result.score) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::AbcBadFormat)));
        if (!result.error.empty()) ui.status(result.error);
        return done;
    }
    for (const ImportWarning& w : ImportWarnings(result)) {
        if (w.suppressible)
            ui.suppressible(w.suppressible, kEveryLevel, false, false);
        else
            ui.show(MsgKind::Warning, w.text);
    }
    done.bagpipe = result.bagpipe;

    std::string path;
    if (target.empty()) {
        std::filesystem::path folder = std::filesystem::path(abcPath).parent_path();
        std::string name = ImportFileName(result.title, abcPath, result.tuneNumber);
        path = ChooseImportTarget((folder / name).string(), ui);
        if (path.empty()) return done;
    } else {
        path = target;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
            ui.ask(MsgKind::Confirmation, Message(msg::AbcScoreExists, path), Buttons::YesNo, Answer::No) !=
                Answer::Yes)
            return done;
    }
    if (sameFile(path, abcPath)) {
        ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, path, "it is the ABC file being imported"));
        return done;
    }
    FinishImportedScore(*result.score, result.bagpipe, ui, metrics, neaten, result.tuplets);
    if (!SaveScore(path, *result.score, ui)) return done;
    done.ok = true;
    done.path = path;
    return done;
}

} // namespace nv::abc

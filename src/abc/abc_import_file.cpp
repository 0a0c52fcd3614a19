#include "abc/abc_import_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "abc/abc_reflow.h"
#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/spacing.h"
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

// Every system but the last justified to the margin; the last spread as the others are. The
// music is stretched from where it starts, so the neatened spacing keeps its proportions and the
// clef, key and meter their places.
void layOutSystems(Score& score, UserDialogs& ui, const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    LayoutHooks hooks; // a new score: nothing to undo, nothing to mark
    const StaveTable::Range last = t.SystemOf(t.Nstaves());
    for (int s = 1; s < last.first;) {
        const StaveTable::Range sys = t.SystemOf(s);
        Justify(score, sys.first, SystemMusicStartX(t, sys.first, sys.last, metrics), false, ui, hooks);
        s = sys.last + 1;
    }

    // The last system: its music spread as the others' is, its staves ending where it ends.
    const int start = SystemMusicStartX(t, last.first, last.last, metrics);
    int end = start;
    bool notes = false;
    for (int s = last.first; s <= last.last; ++s)
        for (int k = 1; k <= t[s].Nobjec; ++k) {
            const ScoreObject& o = t[s].Objects[k];
            if (o.Type == ObjectType::Nothing || (o.isTextPiece() && o.Y < t[s].Ycoord - 48)) continue;
            notes = notes || o.isNote();
            end = std::max<int>(end, o.X);
        }
    const int right = t[last.first].RightX;
    if (!notes || end <= start || end >= right) return;
    const int target = std::min(right, start + static_cast<int>(std::lround((end - start) * kNaturalSpread)));
    for (int s = last.first; s <= last.last; ++s) t[s].RightX = static_cast<int16_t>(target);
    Justify(score, last.first, start, false, ui, hooks);
    // Where the music ends with its barline, the staves end with it.
    int after = 0, barline = 0;
    for (int s = last.first; s <= last.last; ++s)
        for (int k = 1; k <= t[s].Nobjec; ++k) {
            const ScoreObject& o = t[s].Objects[k];
            if (o.Type == ObjectType::Barline)
                barline = std::max<int>(barline, o.X);
            else if (o.Type != ObjectType::Nothing && !o.isTextPiece())
                after = std::max<int>(after, o.X);
        }
    const int ends = barline >= after && barline > start ? barline : right;
    for (int s = last.first; s <= last.last; ++s) t[s].RightX = static_cast<int16_t>(ends);
}

} // namespace

AbcImportOptions NewScoreImportOptions(const NewScoreDefaults& defaults) {
    AbcImportOptions options;
    options.page = defaults.page;
    options.staveSize = ClampStvSiz(defaults.stvSiz);
    return options;
}

AbcImportResult ConvertTuneForPage(const std::vector<std::string>& tune, const AbcImportOptions& options) {
    return ConvertAbcTune(options.keepLines ? tune : ReflowLines(tune, options), options);
}

void LayOutImportedPage(Score& score, UserDialogs& ui, const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    if (t.Nstaves() < 1) return;
    // The title and composer belong to the page, not to the music under them: they keep their
    // places while the systems are justified (held as texts fixed to the page meanwhile).
    // They stand over the first stave, above its music and above any ending's bracket (whose
    // number stands under the bracket's line).
    Stave& first = t[1];
    int top = first.Ycoord - 48;
    for (int k = 1; k <= first.Nobjec; ++k)
        if (first.Objects[k].Type == ObjectType::Line) top = std::min<int>(top, first.Objects[k].Y);
    std::vector<int> held;
    for (int k = 1; k <= first.Nobjec; ++k) {
        ScoreObject& o = first.Objects[k];
        if (o.isTextPiece() && !(o.text.TextFlags & textflag::Immobile) && o.Y < top) {
            o.text.TextFlags |= textflag::Immobile;
            held.push_back(k);
        }
    }
    layOutSystems(score, ui, metrics);
    for (int k : held) first.Objects[k].text.TextFlags &= static_cast<uint8_t>(~textflag::Immobile);
}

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
    // "NEATEN 3": every system respaced from its timing; then the systems justified to the margin.
    if (neaten) {
        NeatenImportedScore(score, ui, metrics);
        LayOutImportedPage(score, ui, metrics);
    }
    // "GHB": the pipe set-up of the Tools menu's "Format for GHB", as the score window runs it.
    if (bagpipe) SetUpPipeMusic(score, PipeSetup{});
    // "TUPLET": the marks go where the spacing has put the notes, with the stems the set-up gave.
    int marked = 0;
    for (const ImportedTuplet& t : tuplets) marked += MarkImportedTuplet(score, t, metrics) ? 1 : 0;
    // The staves' extents as the score now stands: stems turned, marks added under and over them.
    ComputeAllExtents(score, metrics);
    return marked;
}

ImportedScore ImportTuneAsScore(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                const std::string& abcPath, const std::string& target, UserDialogs& ui,
                                const GlyphMetrics& metrics, bool neaten) {
    ImportedScore done;
    AbcImportResult result = ConvertTuneForPage(tune, options);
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

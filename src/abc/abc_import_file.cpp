#include "abc/abc_import_file.h"

#include <filesystem>

#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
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

void FinishImportedScore(Score& score, bool bagpipe, UserDialogs& ui, const GlyphMetrics& metrics,
                         bool neaten) {
    // "NEATEN 3": every system respaced from its timing.
    if (neaten) NeatenImportedScore(score, ui, metrics);
    // "GHB": the pipe set-up of the Tools menu's "Format for GHB", as the score window runs it.
    if (bagpipe) SetUpPipeMusic(score, PipeSetup{});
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
    FinishImportedScore(*result.score, result.bagpipe, ui, metrics, neaten);
    if (!SaveScore(path, *result.score, ui)) return done;
    done.ok = true;
    done.path = path;
    return done;
}

} // namespace nv::abc

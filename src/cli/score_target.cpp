/*
 * Decides whether a score command may write over one of its own inputs, and saves the result. Both
 * steps ask CheckOutputTarget whether the target is an input. ScoreTargetAllowed refuses such a
 * target without --in-place. SaveCommandScore checks again and, for an input, calls MakeBackup
 * with the editor's backup setting before SaveScore writes the file.
 */
#include "cli/score_target.h"

#include "cli/command.h"
#include "io/safe_file.h"
#include "model/user_dialogs.h"
#include "saving/save_commands.h"
#include "settings/settings_file.h"

namespace nv::cli {

namespace {

bool isInput(const std::string& out, const std::vector<std::string>& inputs) {
    WriteOptions w;
    w.inputs = inputs;
    // Only the IsInput fault counts; any other fault of the target answers false here.
    return CheckOutputTarget(out, w).fault == OutputFault::IsInput;
}

// The editor's backup option, from the settings file it reads.
bool backupsOn() {
    // The settings file is found from the environment, as the editor finds it, so the command
    // follows the user's own backup option.
    const SettingsLocation location = FindSettingsLocation(SettingsLocationInputs::FromEnvironment());
    SettingsFile file(location.iniPath(), SettingsContext{});
    return file.read().options.backups;
}

} // namespace

bool ScoreTargetAllowed(const Args& args, const std::string& out, const std::vector<std::string>& inputs,
                        UserDialogs& ui) {
    if (args.has("--in-place") || !isInput(out, inputs)) return true;
    ui.show(MsgKind::Error, out + " is the score being read: give --in-place to update it (the old file is "
                                  "kept as its backup when the settings say so)");
    return false;
}

bool SaveCommandScore(const Args& args, const std::string& out, const std::vector<std::string>& inputs,
                      Score& score, UserDialogs& ui, const SaveOptions& save) {
    if (isInput(out, inputs)) {
        // The check is repeated at save time, so a caller that skipped ScoreTargetAllowed is still
        // refused.
        if (!ScoreTargetAllowed(args, out, inputs, ui)) return false;
        MakeBackup(out, backupsOn());
    }
    return SaveScore(out, score, ui, save);
}

} // namespace nv::cli

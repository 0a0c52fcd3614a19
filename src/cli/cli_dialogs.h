// The batch tool's side of UserDialogs: messages on stderr, questions answered by default or by
// --yes / --no, and a transcript for --json output.
#pragma once

#include <string>

#include "files/load.h"
#include "model/user_dialogs.h"

namespace nv::cli {

struct Args;

class CliDialogs : public RecordingDialogs {
public:
    explicit CliDialogs(const Args& args, bool quiet = false);
    void show(MsgKind kind, const std::string& text) override;
    Answer ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) override;
    Answer suppressible(int number, int level, bool withCancel, bool information) override;

private:
    Answer choose(Buttons buttons, Answer fallback) const;
    int m_force = 0; // 1 --yes, -1 --no
    bool m_quiet;
};

// Loads a command's input score. A score that loads only after damage was repaired (an error
// was shown during the load) is noted, so that the command's success exits with kRepaired.
bool LoadInput(const std::string& path, Score& score, CliDialogs& ui, const LoadOptions& options = {});

} // namespace nv::cli

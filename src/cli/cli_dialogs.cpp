#include "cli/cli_dialogs.h"

#include <cstdio>

#include "cli/command.h"
#include "model/strings.h"

namespace nv::cli {

namespace {
void print(MsgKind kind, const std::string& text) {
    const char* prefix = kind == MsgKind::Error         ? "error"
                         : kind == MsgKind::Information ? "information"
                                                        : "warning";
    std::fprintf(stderr, "%s: %s\n", prefix, text.c_str());
}
} // namespace

CliDialogs::CliDialogs(const Args& args, bool quiet) : m_quiet(quiet) {
    if (args.has("--yes")) m_force = 1;
    if (args.has("--no")) m_force = -1;
}

Answer CliDialogs::choose(Buttons buttons, Answer fallback) const {
    if (m_force == 0) return fallback;
    bool yes = m_force > 0;
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return yes ? Answer::Yes : Answer::No;
    case Buttons::OkCancel:
        return yes ? Answer::Ok : Answer::Cancel;
    case Buttons::AbortRetryIgnore:
        return yes ? Answer::Ignore : Answer::Abort;
    case Buttons::RetryCancel:
        return yes ? Answer::Retry : Answer::Cancel;
    case Buttons::YesAbort:
        return yes ? Answer::Yes : Answer::Abort;
    case Buttons::Ok:
        return Answer::Ok;
    }
    return fallback;
}

void CliDialogs::show(MsgKind kind, const std::string& text) {
    RecordingDialogs::show(kind, text);
    if (!m_quiet) print(kind, text);
}

Answer CliDialogs::ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) {
    Answer a = choose(buttons, fallback);
    script({a});
    RecordingDialogs::ask(kind, text, buttons, a);
    if (!m_quiet)
        std::fprintf(stderr, "%s: %s [answered %s]\n", kind == MsgKind::Error ? "error" : "warning",
                     text.c_str(), AnswerName(a));
    return a;
}

Answer CliDialogs::suppressible(int number, int level, bool withCancel, bool information) {
    Answer a = withCancel ? choose(Buttons::OkCancel, Answer::Ok) : Answer::Ok;
    script({a});
    RecordingDialogs::suppressible(number, level, withCancel, information);
    if (!m_quiet)
        print(information ? MsgKind::Information : MsgKind::Warning, std::string(MessageText(number)));
    return a;
}

bool LoadInput(const std::string& path, Score& score, CliDialogs& ui, const LoadOptions& options) {
    const size_t before = ui.entries().size();
    if (!LoadScore(path, score, ui, options)) return false;
    for (size_t i = before; i < ui.entries().size(); ++i)
        if (ui.entries()[i].kind == MsgKind::Error) NoteRepairedInput();
    return true;
}

} // namespace nv::cli

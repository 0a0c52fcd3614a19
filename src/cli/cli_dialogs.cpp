/*
 * Answers the program's dialogs on the command line. Messages are recorded and, unless quiet,
 * printed to stderr. Questions are answered from --yes or --no, or from the caller's fallback when
 * neither is given, while questions about errors stop the command unless --yes is given. Every
 * error shown, and every question that ends in a stopping answer, is counted through
 * NoteErrorShown. LoadInput uses that count to tell a repaired load apart from a clean one.
 */
#include "cli/cli_dialogs.h"

#include <cstdio>

#include "cli/command.h"
#include "model/strings.h"

namespace nv::cli {

namespace {
void print(MsgKind kind, const std::string& text) {
    // Any kind other than Error or Information is printed as "warning".
    const char* prefix = kind == MsgKind::Error         ? "error"
                         : kind == MsgKind::Information ? "information"
                                                        : "warning";
    std::fprintf(stderr, "%s: %s\n", prefix, text.c_str());
}
} // namespace

CliDialogs::CliDialogs(const Args& args, bool quiet) : m_quiet(quiet) {
    if (args.has("--yes")) m_force = 1;
    // --no is checked after --yes, so when both are given m_force is -1.
    if (args.has("--no")) m_force = -1;
}

namespace {
// The answer of --yes (`yes`) or --no.
Answer forced(Buttons buttons, bool yes) {
    // yes picks the answer that continues and no the one that stops; a lone Ok button always
    // answers Ok.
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
    return Answer::Ok;
}
} // namespace

Answer CliDialogs::choose(Buttons buttons, Answer fallback) const {
    // Without --yes or --no the caller's fallback stands.
    return m_force == 0 ? fallback : forced(buttons, m_force > 0);
}

void CliDialogs::show(MsgKind kind, const std::string& text) {
    RecordingDialogs::show(kind, text);
    if (kind == MsgKind::Error) NoteErrorShown();
    if (!m_quiet) print(kind, text);
}

namespace {
bool goesOn(Answer a) {
    return a == Answer::Yes || a == Answer::Ok || a == Answer::Ignore || a == Answer::Retry;
}
} // namespace

Answer CliDialogs::ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) {
    // A question about an error (the page is larger than the printer's) goes on only when --yes
    // says so; otherwise the command stops there, with the error and a failing exit.
    const Answer a =
        kind == MsgKind::Error && m_force == 0 ? forced(buttons, false) : choose(buttons, fallback);
    // The answer is handed to script and also passed as the fallback of the recorded question.
    script({a});
    RecordingDialogs::ask(kind, text, buttons, a);
    const bool error = kind == MsgKind::Error && !goesOn(a);
    if (error) NoteErrorShown();
    if (!m_quiet)
        std::fprintf(stderr, "%s: %s [answered %s]\n", error ? "error" : "warning", text.c_str(),
                     AnswerName(a));
    return a;
}

Answer CliDialogs::suppressible(int number, int level, bool withCancel, bool information) {
    // Without a Cancel button the answer is Ok whatever the flags; with one, the flags or an Ok
    // fallback decide.
    Answer a = withCancel ? choose(Buttons::OkCancel, Answer::Ok) : Answer::Ok;
    script({a});
    RecordingDialogs::suppressible(number, level, withCancel, information);
    if (!m_quiet)
        print(information ? MsgKind::Information : MsgKind::Warning, std::string(MessageText(number)));
    return a;
}

bool LoadInput(const std::string& path, Score& score, CliDialogs& ui, const LoadOptions& options) {
    // Counts the errors shown before loading; a failed load returns with its errors still counted.
    const int before = ErrorsShown();
    if (!LoadScore(path, score, ui, options)) return false;
    // The errors of a load that succeeded told the damage it repaired.
    if (ErrorsShown() > before) NoteRepairedInput();
    ForgetErrorsSince(before);
    return true;
}

} // namespace nv::cli

/*
 * Gives text names to message kinds and answers, and implements dialogs that show nothing but
 * record every message. Messages that are shown are logged as needing no answer. Questions are
 * answered from a script in order, with a fallback once the script runs out, and each is logged
 * with the answer given, so saw can later check whether a given text appeared.
 */
#include "model/user_dialogs.h"

#include "model/strings.h"

namespace nv {

// A value outside the listed kinds is named "message"; AnswerName likewise gives "?".
const char* MsgKindName(MsgKind kind) {
    switch (kind) {
    case MsgKind::Error:
        return "error";
    case MsgKind::Warning:
        return "warning";
    case MsgKind::Information:
        return "information";
    case MsgKind::Confirmation:
        return "confirmation";
    }
    return "message";
}

const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "ok";
    case Answer::Cancel:
        return "cancel";
    case Answer::Yes:
        return "yes";
    case Answer::No:
        return "no";
    case Answer::Abort:
        return "abort";
    case Answer::Retry:
        return "retry";
    case Answer::Ignore:
        return "ignore";
    }
    return "?";
}

void RecordingDialogs::show(MsgKind kind, const std::string& text) {
    m_entries.push_back({kind, text, false, Answer::Ok});
}

// Script answers are used up one per question; after the last one, every question gets its
// fallback.
Answer RecordingDialogs::nextAnswer(Answer fallback) {
    if (m_next < m_script.size()) return m_script[m_next++];
    return fallback;
}

// The buttons offered are ignored; the answer recorded is whatever the script or the fallback
// gives.
Answer RecordingDialogs::ask(MsgKind kind, const std::string& text, Buttons, Answer fallback) {
    Answer a = nextAnswer(fallback);
    m_entries.push_back({kind, text, true, a});
    return a;
}

// Only a message offering cancel takes a script answer; any other is recorded as answered Ok. The
// text is looked up by number, so an unknown number is recorded with an empty text, and the second
// argument is ignored.
Answer RecordingDialogs::suppressible(int number, int, bool withCancel, bool information) {
    Answer a = withCancel ? nextAnswer(Answer::Ok) : Answer::Ok;
    m_entries.push_back({information ? MsgKind::Information : MsgKind::Warning,
                         std::string(MessageText(number)), withCancel, a});
    return a;
}

// Only an exact match of the whole text counts.
bool RecordingDialogs::saw(const std::string& text) const {
    for (const Entry& e : m_entries)
        if (e.text == text) return true;
    return false;
}

} // namespace nv

// The one way core code tells the user something or asks a question mid-operation. The editor
// answers with message boxes, the batch tool with stderr and default or flag-given answers, tests
// with a scripted recorder.
#pragma once

#include <string>
#include <vector>

namespace nv {

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel, YesAbort };
enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

const char* MsgKindName(MsgKind kind);
const char* AnswerName(Answer answer);

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A message box with OK.
    virtual void show(MsgKind kind, const std::string& text) = 0;
    // A question; `fallback` is the answer taken where nobody can be asked.
    virtual Answer ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) = 0;
    // A warning the user may have silenced or may be too experienced to need; `number` is its
    // message number, `level` the user level from which it is no longer shown.
    virtual Answer suppressible(int number, int level, bool withCancel, bool information) = 0;
    // A line of status text (the window's status bar).
    virtual void status(const std::string& text) {}
    // An input box titled `title` asking `prompt`; `text` holds the initial text and receives the
    // answer. Answers false for Cancel. Where nobody can be asked the initial text is taken.
    virtual bool input(const std::string& title, const std::string& prompt, std::string& text) {
        return true;
    }
};

// Answers every question with its fallback and keeps a transcript; used by tests and by
// operations run where nobody can be asked.
class RecordingDialogs : public UserDialogs {
public:
    struct Entry {
        MsgKind kind;
        std::string text;
        bool question;
        Answer answer;
    };

    void show(MsgKind kind, const std::string& text) override;
    Answer ask(MsgKind kind, const std::string& text, Buttons buttons, Answer fallback) override;
    Answer suppressible(int number, int level, bool withCancel, bool information) override;
    void status(const std::string& text) override { m_status.push_back(text); }
    // Input boxes take the scripted texts in order (nothing left: the initial text); the titles
    // asked are kept.
    bool input(const std::string& title, const std::string& prompt, std::string& text) override {
        m_inputTitles.push_back(title);
        (void)prompt;
        if (m_inputNext < m_inputs.size()) text = m_inputs[m_inputNext++];
        return true;
    }
    void scriptInputs(std::vector<std::string> texts) {
        m_inputs = std::move(texts);
        m_inputNext = 0;
    }
    const std::vector<std::string>& inputTitles() const { return m_inputTitles; }

    // Answers given to the next questions, in order; after them the fallback is taken.
    void script(std::vector<Answer> answers) {
        m_script = std::move(answers);
        m_next = 0;
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    const std::vector<std::string>& statusLines() const { return m_status; }
    bool saw(const std::string& text) const;
    void clear() {
        m_entries.clear();
        m_status.clear();
    }

private:
    Answer nextAnswer(Answer fallback);
    std::vector<Entry> m_entries;
    std::vector<std::string> m_status;
    std::vector<Answer> m_script;
    size_t m_next = 0;
    std::vector<std::string> m_inputs;
    size_t m_inputNext = 0;
    std::vector<std::string> m_inputTitles;
};

} // namespace nv

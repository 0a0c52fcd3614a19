// The dialogs every part of the editor shares: the suppressible warning box, the two-text error
// box and the plain message boxes, all coloured and placed the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "model/user_dialogs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace nv {

struct Settings;

// The modal box of a warning the user can silence: the message in a white panel, the
// "don't show it again" box, OK, Explain and (when asked for) Cancel.
class SuppressibleBox : public QDialog {
    Q_OBJECT
public:
    SuppressibleBox(int number, bool withCancel, bool information, uint32_t background,
                    QWidget* parent = nullptr);

    bool dontShowAgain() const;
    Answer answer() const { return m_answer; }

    QCheckBox* checkBox() const { return m_check; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* textLabel() const { return m_text; }

public slots:
    void reject() override;

private:
    bool m_withCancel;
    Answer m_answer = Answer::Ok;
    QLabel* m_text = nullptr;
    QCheckBox* m_check = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The text of the two-part error box: first + "\r\r" + second + "\r".
std::string ErrorPairText(const std::string& first, const std::string& second);

class SharedDialogs {
public:
    // `settings` supplies the user level, the silenced messages and the diagnostic switches; it
    // must outlive this object. `parent` is the main window the boxes are centred on.
    SharedDialogs(Settings& settings, QWidget* parent = nullptr);

    void setParent(QWidget* parent) { m_parent = parent; }
    QWidget* parent() const { return m_parent; }
    // The main window's colour, which dialogs take theirs from.
    void setMainColour(uint32_t colour) { m_mainColour = colour; }
    uint32_t dialogColour() const;

    Answer ShowSuppressible(int number, int level, bool withCancel);
    Answer ShowSuppressibleInformation(int number, int level, bool withCancel);
    void ShowErrorPair(const std::string& first, const std::string& second);

    void showMessage(MsgKind kind, const std::string& text);
    Answer ask(MsgKind kind, const std::string& text, Buttons buttons);

    // Whether the message would be shown at all: below its level and not silenced.
    bool wouldShow(int number, int level) const;

private:
    Answer suppressible(int number, int level, bool withCancel, bool information);

    Settings& m_settings;
    QWidget* m_parent;
    uint32_t m_mainColour = 0x808000; // teal
};

// The message interface of the core answered by the shared dialogs.
class QtDialogs : public UserDialogs {
public:
    explicit QtDialogs(SharedDialogs& dialogs) : m_dialogs(dialogs) {}

    void show(MsgKind kind, const std::string& text) override { m_dialogs.showMessage(kind, text); }
    Answer ask(MsgKind kind, const std::string& text, Buttons buttons, Answer) override {
        return m_dialogs.ask(kind, text, buttons);
    }
    Answer suppressible(int number, int level, bool withCancel, bool information) override {
        return information ? m_dialogs.ShowSuppressibleInformation(number, level, withCancel)
                           : m_dialogs.ShowSuppressible(number, level, withCancel);
    }
    void status(const std::string& text) override {
        if (m_status) m_status(text);
    }
    // Where status texts go (the score window's status line).
    void setStatusSink(std::function<void(const std::string&)> sink) { m_status = std::move(sink); }

private:
    SharedDialogs& m_dialogs;
    std::function<void(const std::string&)> m_status;
};

// Message texts and file names are UTF-8.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

} // namespace nv

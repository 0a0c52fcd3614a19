// The window shown when something goes wrong that nobody expected ("Bad news"), and the
// application object that catches such errors before they can end the program.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>

class QLabel;
class QPushButton;

namespace nv {

// The exception's text as the window shows it: a system's complaint about a bad parameter is
// really a shortage of resources.
std::string BadNewsMessage(const std::string& exceptionText);
// "Program name :..." with the version and the date the program was built.
std::string ProgramDetailsText();

// Not modal: the program carries on behind it.
class BadNewsWindow : public QDialog {
    Q_OBJECT
public:
    explicit BadNewsWindow(QWidget* parent = nullptr);
    void setError(const std::string& exceptionText);

    QLabel* messageLabel() const { return m_message; }
    QPushButton* continueButton() const { return m_continue; }

private:
    QLabel* m_message = nullptr;
    QPushButton* m_continue = nullptr;
};

// Catches exceptions that escape an event handler, so that the operation that raised one is
// abandoned and the program goes on. The handler is told the exception's text; by default it
// shows the Bad news window.
class NotavelApplication : public QApplication {
    Q_OBJECT
public:
    NotavelApplication(int& argc, char** argv);
    ~NotavelApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    using ErrorHandler = std::function<void(const std::string&)>;
    void setErrorHandler(ErrorHandler handler) { m_handler = std::move(handler); }
    // Shows the error in the (one) Bad news window.
    void showBadNews(const std::string& exceptionText);
    BadNewsWindow* badNewsWindow() const { return m_window; }

private:
    void handle(const std::string& text);
    ErrorHandler m_handler;
    BadNewsWindow* m_window = nullptr;
    bool m_handling = false;
};

} // namespace nv

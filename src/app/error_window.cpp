/*
 * Builds the non-modal error window and the application object that wraps event delivery in a try
 * block. When a handler throws, notify passes the text to handle, which guards against re-entry
 * and calls the installed handler. The default handler, showBadNews, creates the one window on
 * first use, fills its message through BadNewsMessage and raises it. notify also turns a shortcut
 * on a checkable button into an immediate focus and click.
 */
#include "app/error_window.h"

#include <exception>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared_dialogs.h"
#include "model/strings.h"

#ifndef NOTAVEL_VERSION
#define NOTAVEL_VERSION "5.0"
#endif

namespace nv {

namespace {

QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

} // namespace

std::string BadNewsMessage(const std::string& exceptionText) {
    // Only the first 26 characters are compared, so any text that starts with that phrase maps to
    // the resources message, even with detail after it.
    if (exceptionText.compare(0, 26, "The parameter is incorrect") == 0)
        return std::string(MessageText(msg::OutOfResources));
    return exceptionText;
}

std::string ProgramDetailsText() {
    // Filled from the application name, the version macro and the compiler's build-date macro.
    return Message(msg::ProgramDetails, MessageText(msg::ApplicationName), NOTAVEL_VERSION, __DATE__);
}

BadNewsWindow::BadNewsWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text(msg::BadNewsCaption));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* drat = new QLabel(text(msg::BadNewsDrat), this);
    QFont big = drat->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    drat->setFont(big);
    layout->addWidget(drat);
    layout->addWidget(new QLabel(text(msg::BadNewsUnexpected), this));
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    // Plain text, so markup-like characters in an exception message are shown as typed.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);
    layout->addWidget(new QLabel(text(msg::OrSomething), this));
    auto* details = new QLabel(ToQt(ProgramDetailsText()), this);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details);
    auto* report = new QLabel(text(msg::ReportDetails), this);
    report->setWordWrap(true);
    layout->addWidget(report);
    m_continue = new QPushButton(text(msg::PressToContinue), this);
    m_continue->setDefault(true);
    layout->addWidget(m_continue, 0, Qt::AlignHCenter);
    // Closing only hides the window, and showBadNews shows the same one again for the next error.
    connect(m_continue, &QPushButton::clicked, this, &QDialog::close);
}

void BadNewsWindow::setError(const std::string& exceptionText) {
    m_message->setText(ToQt(BadNewsMessage(exceptionText)));
}

NotavelApplication::NotavelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_handler = [this](const std::string& t) { showBadNews(t); };
}

NotavelApplication::~NotavelApplication() {
    // The window is made without a parent, so the application deletes it itself.
    delete m_window;
}

bool NotavelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A mnemonic on a radio button or a check box chooses it at once. Qt presses it on screen
        // and clicks it a tenth of a second later, so a quick Enter after Alt+W acted on the choice
        // before it: a keyboard user's "whole score" transposed one stave.
        if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous())
            if (auto* button = qobject_cast<QAbstractButton*>(receiver); button && button->isCheckable()) {
                button->setFocus(Qt::ShortcutFocusReason);
                button->click();
                // Returning true marks the shortcut handled, so Qt's own delayed click never
                // follows.
                return true;
            }
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handle(e.what());
    } catch (...) {
        handle(std::string(MessageText(msg::UnknownError)));
    }
    // Reached only after an exception, and the event counts as not handled.
    return false;
}

void NotavelApplication::handle(const std::string& text) {
    // An error raised while the error itself is being shown must not loop.
    if (m_handling) return;
    m_handling = true;
    try {
        // Exceptions from the handler itself are swallowed so that they cannot leave notify.
        if (m_handler) m_handler(text);
    } catch (...) {
    }
    m_handling = false;
}

void NotavelApplication::showBadNews(const std::string& exceptionText) {
    if (!m_window) m_window = new BadNewsWindow();
    m_window->setError(exceptionText);
    m_window->show();
    m_window->raise();
}

} // namespace nv

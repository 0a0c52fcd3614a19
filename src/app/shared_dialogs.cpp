/*
 * Builds the editor's shared Qt boxes and the UTF-8 conversions they use. SharedDialogs decides
 * from the user level and the silenced list whether a suppressible message is shown, opens a
 * SuppressibleBox, and records in the settings any silencing the user asks for. Plain messages and
 * questions go through QMessageBox. look() chooses the icon and caption from the message kind,
 * while standardButtons() and fromStandard() map the app's button sets to Qt's and back. The
 * two-part error box turns the pair's carriage returns into Qt line breaks.
 */
#include "app/shared_dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/dialog_colour.h"
#include "model/strings.h"
#include "settings/settings.h"

namespace nv {

QString ToQt(const std::string& text) {
    // The length is passed explicitly, so embedded zero bytes are kept.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

namespace {

QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

} // namespace

SuppressibleBox::SuppressibleBox(int number, bool withCancel, bool information, uint32_t background,
                                 QWidget* parent)
    : QDialog(parent), m_withCancel(withCancel) {
    setWindowTitle(text(information ? msg::CaptionInformation : msg::CaptionWarning));
    setModal(true);
    ApplyDialogColour(this, background);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    // The message panel is always white, whatever the dialog's colour.
    ApplyDialogColour(panel, 0xFFFFFF);
    m_text = new QLabel(text(number), panel);
    m_text->setWordWrap(true);
    // Plain text stops Qt from reading markup in a message as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(320);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(m_text);

    m_check = new QCheckBox(text(msg::DontShowAgain), this);
    m_check->setWhatsThis(text(msg::ExplainDontShowAgain));

    m_ok = new QPushButton(text(msg::ButtonOk), this);
    // OK is the default button, so Enter answers OK.
    m_ok->setDefault(true);
    m_ok->setWhatsThis(text(msg::ExplainOk));
    auto* explain = new QPushButton(text(msg::ButtonExplain), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(explain);
    if (withCancel) {
        m_cancel = new QPushButton(text(msg::ButtonCancel), this);
        m_cancel->setWhatsThis(text(msg::ExplainCancel));
        buttons->addWidget(m_cancel);
        // Cancel calls the base reject directly, past the override below, after setting its own
        // answer.
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            m_answer = Answer::Cancel;
            QDialog::reject();
        });
    }
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = Answer::Ok;
        accept();
    });
    // Explain enters What's This mode, where clicking a control shows the help text set on it.
    connect(explain, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_check);
    layout->addLayout(buttons);
}

bool SuppressibleBox::dontShowAgain() const {
    return m_check->isChecked();
}

void SuppressibleBox::reject() {
    // Escape (or closing the window) is Cancel when there is one, else OK.
    if (m_withCancel) {
        m_answer = Answer::Cancel;
        QDialog::reject();
    } else {
        m_answer = Answer::Ok;
        accept();
    }
}

std::string ErrorPairText(const std::string& first, const std::string& second) {
    // For example "Cannot open" and "a.nvl" give "Cannot open\r\ra.nvl\r".
    return first + "\r\r" + second + "\r";
}

SharedDialogs::SharedDialogs(Settings& settings, QWidget* parent) : m_settings(settings), m_parent(parent) {}

uint32_t SharedDialogs::dialogColour() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen a depth of 32 is assumed.
    int depth = screen ? screen->depth() : 32;
    return DialogColour(m_mainColour, depth, m_settings.debug.on('3'));
}

bool SharedDialogs::wouldShow(int number, int level) const {
    // A message shows only when the user's level is below its own and its number is not silenced,
    // so at user level 2 a level-3 message shows but a level-2 one does not.
    return m_settings.user.level < level && !m_settings.suppressed.has(number);
}

Answer SharedDialogs::suppressible(int number, int level, bool withCancel, bool information) {
    // A message that is not shown counts as answered OK.
    if (!wouldShow(number, level)) return Answer::Ok;
    SuppressibleBox box(number, withCancel, information, dialogColour(), m_parent);
    box.exec();
    // The notice comes before the number joins the silenced list, and the box's answer is returned
    // either way.
    if (box.dontShowAgain()) {
        showMessage(MsgKind::Information, std::string(MessageText(msg::SuppressedNotice)));
        m_settings.suppressed.add(number);
    }
    return box.answer();
}

Answer SharedDialogs::ShowSuppressible(int number, int level, bool withCancel) {
    return suppressible(number, level, withCancel, false);
}

Answer SharedDialogs::ShowSuppressibleInformation(int number, int level, bool withCancel) {
    return suppressible(number, level, withCancel, true);
}

void SharedDialogs::ShowErrorPair(const std::string& first, const std::string& second) {
    // The box breaks lines at "\n"; the pair's carriage returns are line breaks too.
    QString shown = ToQt(ErrorPairText(first, second));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // trimmed drops the trailing line break that ErrorPairText adds.
    QMessageBox box(QMessageBox::Critical, text(msg::CaptionError), shown.trimmed(), QMessageBox::Ok,
                    m_parent);
    box.exec();
}

namespace {

struct KindLook {
    QMessageBox::Icon icon;
    int caption;
};

KindLook look(MsgKind kind) {
    switch (kind) {
    case MsgKind::Error:
        return {QMessageBox::Critical, msg::CaptionError};
    case MsgKind::Warning:
        return {QMessageBox::Warning, msg::CaptionWarning};
    case MsgKind::Information:
        return {QMessageBox::Information, msg::CaptionInformation};
    case MsgKind::Confirmation:
        return {QMessageBox::Question, msg::CaptionConfirm};
    }
    // Reached only for a kind value outside the four cases.
    return {QMessageBox::NoIcon, msg::CaptionInformation};
}

QMessageBox::StandardButtons standardButtons(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesAbort:
        return QMessageBox::Yes | QMessageBox::Abort;
    }
    return QMessageBox::Ok;
}

Answer fromStandard(int button, Buttons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    default:
        break;
    }
    // Closed without a button: the answer that does least.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::AbortRetryIgnore:
    case Buttons::YesAbort:
        return Answer::Abort;
    default:
        // OkCancel, YesNoCancel and RetryCancel all end up as Cancel.
        return Answer::Cancel;
    }
}

} // namespace

void SharedDialogs::showMessage(MsgKind kind, const std::string& message) {
    KindLook l = look(kind);
    // Only an OK button is offered, and the box's result is not read.
    QMessageBox box(l.icon, text(l.caption), ToQt(message), QMessageBox::Ok, m_parent);
    box.exec();
}

Answer SharedDialogs::ask(MsgKind kind, const std::string& message, Buttons buttons) {
    KindLook l = look(kind);
    QMessageBox box(l.icon, text(l.caption), ToQt(message), standardButtons(buttons), m_parent);
    // For these sets Escape picks Abort, the same answer fromStandard gives when the box is closed
    // without a button.
    if (buttons == Buttons::AbortRetryIgnore || buttons == Buttons::YesAbort)
        box.setEscapeButton(QMessageBox::Abort);
    int result = box.exec();
    return fromStandard(result, buttons);
}

} // namespace nv

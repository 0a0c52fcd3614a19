/*
 * Shows the favourite fonts in a grid and lets the user either pick one, which closes the dialog,
 * or edit them. Each letter and title label reports mouse presses through the dialog's event
 * filter, and a letter key acts like a left click. Font edits change the settings at once, while
 * titles are held in a copy that done writes back. The font picker, title prompt and confirmation
 * go through hooks, and Qt dialogs fill any hook the caller left empty.
 */
#include "app/favourite_fonts.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/score.h"
#include "model/strings.h"

namespace nv {

namespace {

QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

QFont toQFont(const SettingsFont& f) {
    // Font names pass through Latin-1 text in both directions.
    QFont q(QString::fromLatin1(f.name.c_str()));
    // A size of 0 or less shows as 12 points.
    q.setPointSize(f.size > 0 ? f.size : 12);
    q.setBold(f.style & fontstyle::Bold);
    q.setItalic(f.style & fontstyle::Italic);
    q.setUnderline(f.style & fontstyle::Underline);
    q.setStrikeOut(f.style & fontstyle::StrikeOut);
    return q;
}

SettingsFont fromQFont(const QFont& q, int charset) {
    SettingsFont f;
    f.name = q.family().toLatin1().toStdString();
    // QFont reports -1 for a font sized in pixels, so such a font is stored as 12 points.
    f.size = q.pointSize() > 0 ? q.pointSize() : 12;
    f.style = static_cast<uint8_t>((q.bold() ? fontstyle::Bold : 0) | (q.italic() ? fontstyle::Italic : 0) |
                                   (q.underline() ? fontstyle::Underline : 0) |
                                   (q.strikeOut() ? fontstyle::StrikeOut : 0));
    // The charset does not pass through QFont, so the caller supplies the old one.
    f.charset = charset;
    return f;
}

FavouriteFontsDialog::Hooks withDefaults(FavouriteFontsDialog::Hooks h) {
    // Only the hooks left empty are filled, so a caller can supply any one of them on its own.
    if (!h.chooseFont) {
        h.chooseFont = [](const SettingsFont& current, QWidget* parent) -> std::optional<SettingsFont> {
            bool ok = false;
            QFont f = QFontDialog::getFont(&ok, toQFont(current), parent);
            // Cancelling the font dialog yields no font, which activate treats as no change.
            if (!ok) return std::nullopt;
            return fromQFont(f, current.charset);
        };
    }
    if (!h.askTitle) {
        h.askTitle = [](const std::string& caption, const std::string& prompt, const std::string& current,
                        QWidget* parent) -> std::optional<std::string> {
            bool ok = false;
            QString answer = QInputDialog::getText(parent, ToQt(caption), ToQt(prompt), QLineEdit::Normal,
                                                   ToQt(current), &ok);
            if (!ok) return std::nullopt;
            return FromQt(answer);
        };
    }
    if (!h.confirm) {
        h.confirm = [](const std::string& question, QWidget* parent) {
            return QMessageBox::question(parent, text(msg::CaptionConfirm), ToQt(question),
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
    }
    return h;
}

} // namespace

int ReplaceFontInScore(Score& score, const FontRecord& from, const FontRecord& to) {
    int changed = 0;
    // Entry 0 is skipped, and only used entries that match `from` change. Name, size, style and
    // charset are copied and the rest of each record stays. The count tells the caller whether
    // anything changed.
    for (int n = 1; n < FontTable::kSize; ++n) {
        if (!score.fonts.used(n) || !score.fonts[n].sameAs(from)) continue;
        FontRecord& f = score.fonts[n];
        f.Name = to.Name;
        f.Size = to.Size;
        f.Style = to.Style;
        f.Charset = to.Charset;
        ++changed;
    }
    return changed;
}

char FavouriteLetter(int index) {
    static constexpr char kLetters[kFavouriteFonts + 1] = "ABCDEFGHJKLMNPQR";
    return (index >= 0 && index < kFavouriteFonts) ? kLetters[index] : '?';
}

std::string FavouriteFontHint(const SettingsFont& font) {
    std::string style;
    if (font.style & fontstyle::Bold) style += " bold";
    if (font.style & fontstyle::Italic) style += " italic";
    if (font.style & fontstyle::Underline) style += " underlined";
    if (font.style & fontstyle::StrikeOut) style += " struck out";
    // For example, bold italic gives ", bold italic", and a plain font gives an empty style part.
    if (!style.empty()) style = "," + style;
    return Message(msg::FontHint, font.name, font.size, style);
}

FavouriteFontsDialog::FavouriteFontsDialog(Settings& settings, FavouriteFontsMode mode, bool americanTerms,
                                           Score* score, uint32_t background, QWidget* parent, Hooks hooks)
    : QDialog(parent), m_settings(settings), m_mode(mode), m_score(score),
      m_hooks(withDefaults(std::move(hooks))) {
    setWindowTitle(text(msg::FavouriteFontsCaption));
    setModal(true);
    ApplyDialogColour(this, background);

    bool select = mode == FavouriteFontsMode::Select;
    int heading = select ? (americanTerms ? msg::SelectFavoriteFont : msg::SelectFavouriteFont)
                         : (americanTerms ? msg::EditFavoriteFont : msg::EditFavouriteFont);
    m_heading = new QLabel(text(heading), this);
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 4);
    m_heading->setFont(headingFont);
    m_instruction = new QLabel(text(select ? msg::ClickFontToSelect : msg::ClickFontToEdit), this);

    auto* grid = new QGridLayout;
    for (int i = 0; i < kFavouriteFonts; ++i) {
        // Titles are copied so that renames stay in the dialog until done writes them back.
        m_usedFor[static_cast<size_t>(i)] = settings.favouriteFonts[static_cast<size_t>(i)].usedFor;
        auto* letter = new QLabel(QString(QLatin1Char(FavouriteLetter(i))), this);
        QFont lf = letter->font();
        lf.setUnderline(true);
        letter->setFont(lf);
        auto* title = new QLabel(this);
        title->setCursor(Qt::PointingHandCursor);
        // Both labels of an entry are filtered, so a press on either the letter or the title acts
        // on the same favourite.
        letter->installEventFilter(this);
        title->installEventFilter(this);
        m_letters[static_cast<size_t>(i)] = letter;
        m_titles[static_cast<size_t>(i)] = title;
        // Two columns of eight.
        int row = i % 8, col = (i / 8) * 2;
        grid->addWidget(letter, row, col, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(title, row, col + 1);
        showFavourite(i);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_instruction);
    layout->addLayout(grid);
    // Select mode has no OK button, because a click on a font is the choice.
    if (!select) {
        m_ok = new QPushButton(text(msg::ButtonOk), this);
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_ok);
        layout->addLayout(buttons);
    }
}

void FavouriteFontsDialog::showFavourite(int i) {
    const SettingsFont& f = m_settings.favouriteFonts[static_cast<size_t>(i)].font;
    QLabel* title = m_titles[static_cast<size_t>(i)];
    title->setText(ToQt(m_usedFor[static_cast<size_t>(i)]));
    title->setFont(toQFont(f));
    title->setToolTip(ToQt(FavouriteFontHint(f)));
}

int FavouriteFontsDialog::indexOf(QObject* label) const {
    for (int i = 0; i < kFavouriteFonts; ++i)
        if (m_titles[static_cast<size_t>(i)] == label || m_letters[static_cast<size_t>(i)] == label) return i;
    return -1;
}

void FavouriteFontsDialog::activate(int index) {
    if (index < 0 || index >= kFavouriteFonts) return;
    if (m_mode == FavouriteFontsMode::Select) {
        // m_selected records the chosen index for the caller before the dialog accepts.
        m_selected = index;
        accept();
        return;
    }
    FavouriteFont& fav = m_settings.favouriteFonts[static_cast<size_t>(index)];
    std::optional<SettingsFont> chosen = m_hooks.chooseFont(fav.font, this);
    if (!chosen) return;
    SettingsFont old = fav.font;
    // The settings take the new font before any question about the score, so the favourite changes
    // even when the user declines to change the score.
    fav.font = *chosen;
    showFavourite(index);
    // The score is asked about only when there is one and the font really differs. It is marked
    // changed only when at least one entry was replaced.
    if (m_score && !(old == *chosen) &&
        m_hooks.confirm(std::string(MessageText(msg::ChangeAllUsesOfFont)), this)) {
        if (ReplaceFontInScore(*m_score, ToFontRecord(old), ToFontRecord(*chosen)) > 0) m_scoreChanged = true;
    }
}

void FavouriteFontsDialog::rename(int index) {
    if (index < 0 || index >= kFavouriteFonts) return;
    std::string& title = m_usedFor[static_cast<size_t>(index)];
    std::optional<std::string> answer =
        m_hooks.askTitle(Message(msg::FavouriteFontNumber, index + 1),
                         std::string(MessageText(msg::DescriptionOfUse)), title, this);
    if (!answer) return;
    // An empty answer becomes the no-name text, and a long one is cut to its first
    // kMaxFavouriteTitle chars.
    title =
        answer->empty() ? std::string(MessageText(msg::NoNameGiven)) : answer->substr(0, kMaxFavouriteTitle);
    showFavourite(index);
}

bool FavouriteFontsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        int i = indexOf(watched);
        if (i >= 0) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                activate(i);
            else if (me->button() == Qt::RightButton)
                rename(i);
            // A press on an entry's label is consumed whatever the button, so other buttons do
            // nothing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FavouriteFontsDialog::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        char c = static_cast<char>('A' + (key - Qt::Key_A));
        for (int i = 0; i < kFavouriteFonts; ++i) {
            if (FavouriteLetter(i) == c) {
                activate(i);
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

// Font edits were written straight into the settings, so only the titles need copying here.
void FavouriteFontsDialog::done(int result) {
    // Titles are kept however the dialog is left.
    for (int i = 0; i < kFavouriteFonts; ++i)
        m_settings.favouriteFonts[static_cast<size_t>(i)].usedFor = m_usedFor[static_cast<size_t>(i)];
    QDialog::done(result);
}

} // namespace nv

// The favourite fonts dialog: sixteen fonts, each shown as its title in its own face. In select
// mode a click chooses one; in edit mode a click changes the font and a right click its title.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "settings/settings.h"

class QLabel;
class QPushButton;

namespace nv {

struct Score;

enum class FavouriteFontsMode { Select, Edit };

// Gives every text font of the score that equals `from` the face, size, style and character set
// of `to` (each keeps its colour); answers how many font table entries changed.
int ReplaceFontInScore(Score& score, const FontRecord& from, const FontRecord& to);

// The letter of favourite `index` (0..15): A to H, J to N, P to R.
char FavouriteLetter(int index);
// The hint of a favourite: face, size and style in words.
std::string FavouriteFontHint(const SettingsFont& font);

class FavouriteFontsDialog : public QDialog {
    Q_OBJECT
public:
    // The questions the dialog asks; the defaults are the system's font dialog, an input box and
    // a Yes/No box. Tests give their own.
    struct Hooks {
        std::function<std::optional<SettingsFont>(const SettingsFont& current, QWidget* parent)> chooseFont;
        std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt,
                                                 const std::string& current, QWidget* parent)>
            askTitle;
        std::function<bool(const std::string& question, QWidget* parent)> confirm;
    };

    // `score` is the open score (or none); in edit mode its texts may follow a changed favourite.
    FavouriteFontsDialog(Settings& settings, FavouriteFontsMode mode, bool americanTerms, Score* score,
                         uint32_t background, QWidget* parent = nullptr, Hooks hooks = {});

    // The favourite chosen in select mode, 0..15, or -1.
    int selected() const { return m_selected; }
    // Whether texts of the score were changed to a new font.
    bool scoreChanged() const { return m_scoreChanged; }

    // What a left click on favourite `index` (its title or its letter) does.
    void activate(int index);
    // What a right click does: asks for a new title.
    void rename(int index);

    QLabel* titleLabel(int index) const { return m_titles[static_cast<size_t>(index)]; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* instructionLabel() const { return m_instruction; }
    QPushButton* okButton() const { return m_ok; }
    const std::string& pendingTitle(int index) const { return m_usedFor[static_cast<size_t>(index)]; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showFavourite(int index);
    int indexOf(QObject* label) const;

    Settings& m_settings;
    FavouriteFontsMode m_mode;
    Score* m_score;
    Hooks m_hooks;
    int m_selected = -1;
    bool m_scoreChanged = false;
    std::array<std::string, kFavouriteFonts> m_usedFor;
    std::array<QLabel*, kFavouriteFonts> m_titles{};
    std::array<QLabel*, kFavouriteFonts> m_letters{};
    QLabel* m_heading = nullptr;
    QLabel* m_instruction = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace nv

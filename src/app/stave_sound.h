// The sound of a stave, as the stave attribute dialog edits it: the transposition in semitones
// and the instruments of all its notes and of its stems-down voice.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "settings/settings.h"

class QPushButton;
class QSpinBox;

namespace nv {

struct Stave;
class UserDialogs;

class StaveSoundPage : public QWidget {
    Q_OBJECT
public:
    StaveSoundPage(std::array<int, kFavouriteInstruments>& favourites, UserDialogs& ui,
                   QWidget* parent = nullptr);

    // `twoParts`: the stave holds notes of both stem directions at one x (its two voices).
    void load(const Stave& stave, bool twoParts);
    // Writes the transposition and the instruments into `stave`.
    void store(Stave& stave) const;

    int transpose() const;
    int instrumentUp() const { return m_up; }
    int instrumentDown() const { return m_down; }

    // The instrument dialog; tests answer it themselves. Nothing means abandoned.
    using Chooser = std::function<std::optional<int>(int initial)>;
    void setChooser(Chooser chooser) { m_choose = std::move(chooser); }

    void chooseAll();
    void chooseStemsDown();

    QPushButton* allButton() const { return m_allButton; }
    QPushButton* downButton() const { return m_downButton; }

signals:
    // Something on the page changed: the host dialog replicates the attributes.
    void changed();

private:
    void showNames();
    std::optional<int> choose(int initial);

    std::array<int, kFavouriteInstruments>& m_favourites;
    UserDialogs& m_ui;
    Chooser m_choose;
    QSpinBox* m_transpose = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_downButton = nullptr;
    int m_up = 0, m_down = 0;
    bool m_twoParts = false;
};

} // namespace nv

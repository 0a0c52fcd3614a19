// The dialogs of sound: the General MIDI instrument dialog with its favourites, the temperament
// dialog and the pipe-music set-up ("Scottish Pipes").
#pragma once

#include <array>
#include <optional>

#include <QDialog>

#include "playback/pipe_music.h"
#include "settings/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace nv {

class UserDialogs;

// "General Midi Instruments": one list per family of eight programs on six tabs, and the
// favourites. The favourite slots are rewritten from the list whenever it closes.
class InstrumentDialog : public QDialog {
    Q_OBJECT
public:
    InstrumentDialog(std::array<int, kFavouriteInstruments>& favourites, UserDialogs& ui,
                     QWidget* parent = nullptr);

    // Starts with `initial` as the choice and the favourites list rebuilt from the slots.
    void start(int initial);
    int choice() const { return m_choice; }

    // What a click does: on entry `index` of the family list starting after string `firstString`,
    // on row `row` of the favourites, on "None".
    void chooseFromFamily(int firstString, int index);
    void chooseFavourite(int row);
    void chooseNone();

    QTabWidget* tabs() const { return m_tabs; }
    QListWidget* favouritesList() const { return m_favourites; }
    QLineEdit* selectedBox() const { return m_selected; }

public slots:
    void done(int result) override;

private:
    void showName(int instrument);
    void clearFamilies(QListWidget* except);

    std::array<int, kFavouriteInstruments>& m_slots;
    UserDialogs& m_ui;
    int m_choice = 0;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_favourites = nullptr;
    QLineEdit* m_selected = nullptr;
    std::vector<std::pair<int, QListWidget*>> m_families; // first string number, list
};

// The instrument dialog as every caller uses it: nothing when it was abandoned.
std::optional<int> ChooseInstrument(int initial, std::array<int, kFavouriteInstruments>& favourites,
                                    UserDialogs& ui, QWidget* parent);

// "Temperament": the five temperaments; OK answers the one chosen.
class TemperamentDialog : public QDialog {
    Q_OBJECT
public:
    TemperamentDialog(int current, UserDialogs& ui, QWidget* parent = nullptr);
    int temperament() const;
    QRadioButton* button(int temperament) const { return m_buttons[static_cast<size_t>(temperament)]; }

private:
    std::array<QRadioButton*, 5> m_buttons{};
};

std::optional<int> ChooseTemperament(int current, UserDialogs& ui, QWidget* parent);

// "Scottish Pipes": the boxes of the pipe-music set-up, every one ticked to start with.
class PipesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PipesDialog(UserDialogs& ui, QWidget* parent = nullptr);
    PipeSetup setup() const;
    // "Remove": unticks every box.
    void removeAll();
    QCheckBox* box(int i) const { return m_boxes[static_cast<size_t>(i)]; }

private:
    std::array<QCheckBox*, 7> m_boxes{}; // in the order the dialog shows them
};

} // namespace nv

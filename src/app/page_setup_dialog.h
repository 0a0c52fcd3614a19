// The page setup form (PageSetupDialog) and the stave size box (Tstavesizedlg), working on copies:
// the caller applies what they give.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "layout/page_setup.h"
#include "model/header.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nv {

class UserDialogs;

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // What the printer can do with a page setup: the problem found, or nothing. The form adds
    // its question to the text.
    using CapabilityCheck = std::function<std::optional<std::string>(const PageSetup&, LengthUnit)>;
    // The printer's page with its smallest margins, for "Use Largest Possible".
    using PrinterPage = std::function<std::optional<PageSetup>()>;

    PageSetupDialog(const QString& title, const PageSetup& page, LengthUnit unit, UserDialogs& ui,
                    uint32_t background, QWidget* parent = nullptr);
    void setCapabilityCheck(CapabilityCheck check) { m_check = std::move(check); }
    void setPrinterPage(PrinterPage page) { m_printer = std::move(page); }

    const PageSetup& page() const { return m_page; }
    LengthUnit unit() const { return m_unit; }

    // The boxes, in the order length, width, top, bottom, left, right, gutter, header, footer.
    QLineEdit* edit(int i) const { return m_edits[static_cast<size_t>(i)]; }
    QLabel* widthLabel() const { return m_width; }
    QLabel* heightLabel() const { return m_height; }
    QLabel* warningLabel() const { return m_warning; }
    QRadioButton* sizeButton(int i) const;
    QRadioButton* landscapeButton() const { return m_landscape; }
    QRadioButton* millimetreButton() const { return m_mm; }
    QPushButton* okButton() const { return m_ok; }

public slots:
    void accept() override;

private:
    void refresh();
    bool leaveEdit(int i);
    double& field(int i);

    PageSetup m_page;
    LengthUnit m_unit;
    UserDialogs& m_ui;
    CapabilityCheck m_check;
    PrinterPage m_printer;
    bool m_refreshing = false;
    std::array<QLineEdit*, 9> m_edits{};
    QButtonGroup* m_sizes = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QRadioButton* m_inch = nullptr;
    QRadioButton* m_mm = nullptr;
    QCheckBox* m_facing = nullptr;
    QLabel* m_width = nullptr;
    QLabel* m_height = nullptr;
    QLabel* m_warning = nullptr;
    QPushButton* m_ok = nullptr;
};

// EditPageSetup: the form captioned `title` on a copy of `page`; on OK the copy replaces it and
// the unit chosen becomes `unit`. Answers whether any value differs.
bool EditPageSetup(const QString& title, PageSetup& page, LengthUnit& unit, UserDialogs& ui,
                   uint32_t background, QWidget* parent, const PageSetupDialog::CapabilityCheck& check = {},
                   const PageSetupDialog::PrinterPage& printer = {});

class Tstavesizedlg : public QDialog {
    Q_OBJECT
public:
    // `largest` is what "Largest possible" puts in the box, in inches.
    Tstavesizedlg(double current, double largest, LengthUnit unit, UserDialogs& ui, uint32_t background,
                  QWidget* parent = nullptr);
    // The size chosen, in inches.
    double size() const { return m_size; }
    QLineEdit* sizeEdit() const { return m_edit; }
    QPushButton* largestButton() const { return m_largest; }

public slots:
    void accept() override;

private:
    LengthUnit m_unit;
    UserDialogs& m_ui;
    double m_size;
    double m_largestSize;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_largest = nullptr;
};

// EditStaveSize: the new stave size in inches, or nothing for Cancel.
std::optional<double> EditStaveSize(double current, double largest, LengthUnit unit, UserDialogs& ui,
                                    uint32_t background, QWidget* parent);

} // namespace nv

namespace nv::edit {
class ScoreWindow;
}

namespace nv {

// The score window's "Page Setup" command: the form on the score's page setup, the staves
// brought in line with a changed usable width, the page image made again and the score
// repaginated; header or footer texts without room go (and can be undone). `unit` is the
// measuring unit, which the form may change.
void PageSetupCommand(edit::ScoreWindow& window, LengthUnit& unit, UserDialogs& ui, uint32_t background,
                      QWidget* parent);
// The options dialog's page setup and stave size for the open score: the new value set, the
// staves brought in line and the page image made again; false when the old value was put back.
bool ApplyScorePageSetup(edit::ScoreWindow& window, const PageSetup& page, UserDialogs& ui);
bool ApplyScoreStaveSize(edit::ScoreWindow& window, double inches, UserDialogs& ui);
// The score window's "Stave Size" command.
void StaveSizeCommand(edit::ScoreWindow& window, LengthUnit unit, UserDialogs& ui, uint32_t background,
                      QWidget* parent);

} // namespace nv

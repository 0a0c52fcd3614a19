/*
 * Presents the program's options on nine tabs and keeps two copies of the settings: the live
 * settings, which some buttons change at once, and `m_edited`, which `readBack` fills from the
 * widgets when OK is pressed. `fill` must run before each showing; it recopies the live settings
 * into `m_edited`, loads every widget and hides the score tab when no score is open. The start-up
 * page size, bar font, instrument, edit colour, warnings and folder choices write straight into
 * the live settings. `readBack` then copies colours, warnings and folders from live into
 * `m_edited` so both agree. A score's own options are edited in a separate optional copy,
 * `m_score`, kept beside `m_scoreBefore` as it was read.
 */
#include "app/options_dialog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSysInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/page_setup_dialog.h"
#include "app/shared_dialogs.h"
#include "app/sound_dialogs.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/temperament.h"

#ifndef NOTAVEL_VERSION
// The version text shown on the System page when the build defines none.
#define NOTAVEL_VERSION "5"
#endif

namespace nv {

namespace fs = std::filesystem;

namespace {

// Looks up a message by id and converts it to a QString for the widgets.
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Settings pack a colour with red in the low byte, green next and blue in the third: 0x00FF8000
// gives red 0x00, green 0x80, blue 0xFF. `toBgr` packs the same way, so the two round-trip.
QColor fromBgr(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t toBgr(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// Style bits are 0x01 bold, 0x02 italic and 0x04 underlined, the same bits the bar-font button
// writes. Size 12 with style 0x03 reads "<name>, 12 pt, bold, italic".
QString fontDescription(const SettingsFont& f) {
    QString s = ToQt(f.name) + QString(", %1 pt").arg(f.size);
    if (f.style & 0x01) s += ", bold";
    if (f.style & 0x02) s += ", italic";
    if (f.style & 0x04) s += ", underlined";
    return s;
}

// Indexed by the file-type button id 0..3, which is the same numbering `folderSetting` uses.
const char* kFileTypeNames[4] = {"scores", "midi files", "pictures", "scans"};

} // namespace

// Each step of the arrows or keys goes through `StepBackupMinutes` once, upward when steps is
// positive, so the values reached are the ones that function gives rather than single minutes.
// `setValue` then holds the result to the box's range.
void MinutesSpinBox::stepBy(int steps) {
    int v = value();
    for (int i = 0; i < std::abs(steps); ++i) v = StepBackupMinutes(v, steps > 0);
    setValue(v);
}

// `m_edited` starts as a copy of the live settings, and `fill` copies them again before each
// showing.
OptionsDialog::OptionsDialog(Settings& live, const SettingsContext& context, UserDialogs& ui,
                             uint32_t background, QWidget* parent)
    : QDialog(parent), m_live(live), m_context(context), m_ui(ui), m_background(background), m_edited(live) {
    setObjectName("OptionForm2");
    setWindowTitle(text(msg::OptionsCaption));
    auto* layout = new QVBoxLayout(this);
    // Tabs are added in the order of the Page values, which the tab-change handler, `selectPage`
    // and `fill`'s hiding of the score tab use directly as tab indexes. Reordering these calls
    // would break all three.
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildDesktop(), "&Desktop");
    m_tabs->addTab(buildMusic(), "&Music");
    m_tabs->addTab(buildScore(), "&Score");
    m_tabs->addTab(buildLanguage(), "&Language");
    m_tabs->addTab(buildFolders(), "&Folders");
    m_tabs->addTab(buildPrinter(), "&Printer");
    m_tabs->addTab(buildSystem(), "S&ystem");
    m_tabs->addTab(buildCosmetic(), "&Cosmetic");
    m_tabs->addTab(buildToolbars(), "&Toolbars");
    layout->addWidget(m_tabs);
    // The printer and system pages are rebuilt each time they are shown, so they reflect printers
    // set up or screens changed since `fill`.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == Printer) refreshPrinterPage();
        if (i == System) refreshSystemPage();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("O&K", this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton("C&ancel", this);
    auto* explain = new QPushButton("Explain", this);
    explain->setToolTip(text(msg::ExplainTwice));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(explain);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);
    connect(explain, &QPushButton::clicked, this,
            [this] { m_ui.show(MsgKind::Information, std::string(MessageText(msg::OptionsExplanation))); });

    // Runs after every page is built so that `findChildren` reaches every group box. Each box gets
    // the background lightened by half, with autofill on so the palette colour is actually
    // painted.
    ApplyDialogColour(this, background);
    for (QGroupBox* g : findChildren<QGroupBox*>()) {
        g->setAutoFillBackground(true);
        QPalette pal = g->palette();
        pal.setColor(QPalette::Window, fromBgr(LightenHalf(background)));
        g->setPalette(pal);
    }
}

QWidget* OptionsDialog::buildDesktop() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    // Button i stands for user level i+1, both in `fill` and in `readBack`.
    auto* level = new QGroupBox(" User Level", page);
    auto* lv = new QVBoxLayout(level);
    const char* levels[4] = {"&1 Beginner", "&2 Standard", "&3 Advanced", "&4 Without tooltips"};
    for (int i = 0; i < 4; ++i)
        lv->addWidget(m_levels[static_cast<size_t>(i)] = new QRadioButton(levels[i], level));
    grid->addWidget(level, 0, 0);

    auto* cursor = new QGroupBox(" Cursor shape ", page);
    auto* cv = new QVBoxLayout(cursor);
    // The button index is the stored cursor type, 0..2.
    const char* shapes[3] = {"&I-bar", "&Box", "&X"};
    for (int i = 0; i < 3; ++i)
        cv->addWidget(m_cursors[static_cast<size_t>(i)] = new QRadioButton(shapes[i], cursor));
    grid->addWidget(cursor, 0, 1);

    auto* backups = new QGroupBox(" Backups ", page);
    auto* bv = new QGridLayout(backups);
    m_backups = new QCheckBox("Keep backup file o&n save", backups);
    bv->addWidget(m_backups, 0, 0, 1, 4);
    m_autoSave = new QCheckBox("A&utomatic Save", backups);
    bv->addWidget(m_autoSave, 1, 0);
    m_every = new QLabel("e&very", backups);
    m_minutes = new MinutesSpinBox(backups);
    m_minutes->setObjectName("minutes");
    m_minutes->setRange(1, 60);
    m_every->setBuddy(m_minutes);
    m_minutesLabel = new QLabel("minutes", backups);
    bv->addWidget(m_every, 1, 1);
    bv->addWidget(m_minutes, 1, 2);
    bv->addWidget(m_minutesLabel, 1, 3);
    // The interval controls are usable only while automatic save is ticked. `fill` sets the same
    // state directly, because `toggled` is not emitted when `setChecked` leaves the state
    // unchanged.
    connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) {
        m_every->setEnabled(on);
        m_minutes->setEnabled(on);
        m_minutesLabel->setEnabled(on);
    });
    grid->addWidget(backups, 1, 0);

    auto* scrolling = new QGroupBox(" Scrolling ", page);
    auto* sv = new QGridLayout(scrolling);
    m_scrollbars = new QCheckBox("&With scrollbars", scrolling);
    m_rulers = new QCheckBox("With &Rulers (F4)", scrolling);
    auto* speedLabel = new QLabel("Scroll sp&eed", scrolling);
    m_scrollSpeed = new QSpinBox(scrolling);
    m_scrollSpeed->setRange(5, 90);
    m_scrollSpeed->setSingleStep(5);
    speedLabel->setBuddy(m_scrollSpeed);
    sv->addWidget(m_scrollbars, 0, 0, 1, 2);
    sv->addWidget(m_rulers, 1, 0, 1, 2);
    sv->addWidget(speedLabel, 2, 0);
    sv->addWidget(m_scrollSpeed, 2, 1);
    grid->addWidget(scrolling, 1, 1);

    auto* startup = new QGroupBox(" Start up ", page);
    auto* uv = new QVBoxLayout(startup);
    auto* pageSize = new QPushButton("Startup Pa&ge Size", startup);
    auto* staveSize = new QPushButton("Startup Stave Si&ze", startup);
    m_unlocked = new QCheckBox("Wit&h objects unlocked", startup);
    m_noTemplates = new QCheckBox("With&out templates", startup);
    uv->addWidget(pageSize);
    uv->addWidget(staveSize);
    uv->addWidget(m_unlocked);
    uv->addWidget(m_noTemplates);
    grid->addWidget(startup, 2, 0);
    // The start-up page size takes effect at once.
    connect(pageSize, &QPushButton::clicked, this, [this] {
        // Edits a setup built from the live page settings. On acceptance the live page takes the
        // new setup but keeps its own stave value, which belongs to the stave size button.
        // `m_edited.page` takes the setup too, so the result after OK carries it.
        PageSetup setup = PageFromSettings(m_live.page);
        LengthUnit unit = m_live.options.units ? LengthUnit::Inch : LengthUnit::Millimetre;
        if (EditPageSetup(text(msg::DefaultPageSetup), setup, unit, m_ui, m_background, this)) {
            const int stave = m_live.page.stave;
            PageToSettings(setup, m_live.page);
            m_live.page.stave = stave;
            PageToSettings(setup, m_edited.page);
        }
        // The unit can be switched inside the page setup dialog, so it is stored, and the Language
        // page's radio buttons synced, even when that dialog is cancelled.
        m_live.options.units = unit == LengthUnit::Inch;
        m_inches->setChecked(m_live.options.units);
        m_millimetres->setChecked(!m_live.options.units);
    });
    connect(staveSize, &QPushButton::clicked, this, [this] {
        // The default stave is kept in thousandths: 250 is offered as 0.25, and an entered 0.3125
        // is stored as lround(312.5) = 313. Only `m_edited` changes, so the new value takes effect
        // on OK.
        double size = m_edited.page.stave / 1000.0;
        if (askStaveSize(size, msg::DefaultStaveSizeCaption))
            m_edited.page.stave = static_cast<int>(std::lround(size * 1000));
    });

    auto* others = new QVBoxLayout;
    auto* reinstate = new QPushButton("Reinstate warnings", page);
    reinstate->setToolTip(text(msg::AllWarningsReinstated));
    connect(reinstate, &QPushButton::clicked, this, [this] {
        // The list is cleared in the live settings at once; `readBack` later copies it into
        // `m_edited`.
        m_live.suppressed.clear();
        m_ui.status(std::string(MessageText(msg::AllWarningsReinstated)));
    });
    m_editColour = new QPushButton(EditColourCaption(false), page);
    connect(m_editColour, &QPushButton::clicked, this, [this] {
        // The colour dialog is titled with the button's current caption, which `relabelTerms` sets
        // from the chosen terms. A valid choice goes straight into the live settings in packed
        // form.
        QColor c = QColorDialog::getColor(fromBgr(m_live.colours.edit), this, m_editColour->text());
        if (c.isValid()) m_live.colours.edit = toBgr(c);
    });
    auto* undoRow = new QHBoxLayout;
    auto* undoLabel = new QLabel("Undo depth", page);
    m_undo = new QSpinBox(page);
    m_undo->setObjectName("undoDepth");
    m_undo->setRange(0, 1000);
    undoLabel->setBuddy(m_undo);
    undoRow->addWidget(undoLabel);
    undoRow->addWidget(m_undo);
    others->addWidget(reinstate);
    others->addWidget(m_editColour);
    others->addLayout(undoRow);
    others->addStretch();
    grid->addLayout(others, 2, 1);
    return page;
}

QWidget* OptionsDialog::buildMusic() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* row = new QGridLayout;
    row->addWidget(new QLabel("Default instrument sound:", page), 0, 0);
    m_instrument = new QLineEdit(page);
    m_instrument->setReadOnly(true);
    row->addWidget(m_instrument, 0, 1);
    auto* change = new QPushButton("C&hange...", page);
    row->addWidget(change, 0, 2);
    // `ChooseInstrument` gives no value when cancelled. A choice is written to both the live and
    // edited settings and named in the read-only field.
    connect(change, &QPushButton::clicked, this, [this] {
        if (std::optional<int> i =
                ChooseInstrument(m_live.options.instrument, m_live.sound.favourites, m_ui, this)) {
            m_live.options.instrument = *i;
            m_edited.options.instrument = *i;
            m_instrument->setText(ToQt(InstrumentName(*i)));
        }
    });
    row->addWidget(new QLabel("Default bar number font", page), 1, 0);
    m_barFont = new QLineEdit(page);
    m_barFont->setReadOnly(true);
    row->addWidget(m_barFont, 1, 1);
    auto* font = new QPushButton("Change...", page);
    row->addWidget(font, 1, 2);
    connect(font, &QPushButton::clicked, this, [this] {
        QFont f(ToQt(m_live.barFont.name), m_live.barFont.size);
        f.setBold(m_live.barFont.style & 0x01);
        f.setItalic(m_live.barFont.style & 0x02);
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, f, this);
        if (!ok) return;
        m_live.barFont.name = FromQt(chosen.family());
        // `pointSize` is -1 for a font sized in pixels, so the stored size is held to at least 1.
        m_live.barFont.size = std::max(1, chosen.pointSize());
        m_live.barFont.style = static_cast<uint8_t>(
            (chosen.bold() ? 0x01 : 0) | (chosen.italic() ? 0x02 : 0) | (chosen.underline() ? 0x04 : 0));
        // The edited copy is made equal to the live one so that pressing OK keeps the change that
        // already took effect.
        m_edited.barFont = m_live.barFont;
        m_barFont->setText(fontDescription(m_live.barFont));
    });
    v->addLayout(row);

    auto* shortcuts = new QGroupBox(" Shortcuts ", page);
    auto* sv = new QVBoxLayout(shortcuts);
    sv->addWidget(m_allClefs = new QCheckBox("Clefs: &include all", shortcuts));
    sv->addWidget(m_dots = new QCheckBox("D&ots: include double and triple", shortcuts));
    sv->addWidget(m_autoBeam = new QCheckBox("&Quavers: beam by the beat as they are entered", shortcuts));
    v->addWidget(shortcuts);

    auto* lines = new QGroupBox(" Lines and curves ", page);
    auto* lg = new QGridLayout(lines);
    auto* lw = new QLabel("Default Line &Width", lines);
    auto* cw = new QLabel("Default Cur&ve Width", lines);
    m_lineWidth = new QSpinBox(lines);
    m_curveWidth = new QSpinBox(lines);
    m_lineWidth->setRange(0, 5);
    m_curveWidth->setRange(0, 5);
    lw->setBuddy(m_lineWidth);
    cw->setBuddy(m_curveWidth);
    lg->addWidget(lw, 0, 0);
    lg->addWidget(m_lineWidth, 0, 1);
    lg->addWidget(cw, 1, 0);
    lg->addWidget(m_curveWidth, 1, 1);
    v->addWidget(lines);

    auto* textMode = new QGroupBox(" Text Mode ", page);
    auto* tv = new QVBoxLayout(textMode);
    tv->addWidget(m_hardSpace = new QCheckBox("Always use hard space", textMode));
    v->addWidget(textMode);
    v->addStretch();
    return page;
}

QWidget* OptionsDialog::buildScore() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* pulse = new QGroupBox(" P&ulse ", page);
    auto* pv = new QVBoxLayout(pulse);
    // The six pulse buttons get no text here; `relabelTerms` names them by the chosen terms.
    // Button i stands for pulse i+2 in `fill` and `readBack`.
    for (int i = 0; i < 6; ++i) pv->addWidget(m_pulse[static_cast<size_t>(i)] = new QRadioButton(pulse));
    grid->addWidget(pulse, 0, 0, 3, 1);

    auto* spacing = new QGroupBox(" Spac&ing ", page);
    auto* sv = new QVBoxLayout(spacing);
    // Button i stands for spacing i+1.
    const char* spacings[5] = {"Extra narrow", "Narrow", "Standard", "Wide", "Very Wide"};
    for (int i = 0; i < 5; ++i)
        sv->addWidget(m_spacing[static_cast<size_t>(i)] = new QRadioButton(spacings[i], spacing));
    grid->addWidget(spacing, 0, 1, 3, 1);

    auto* numbers = new QGridLayout;
    auto* fp = new QLabel("Fi&rst page number", page);
    auto* fb = new QLabel("First &bar number", page);
    m_firstPage = new QSpinBox(page);
    m_firstBar = new QSpinBox(page);
    m_firstPage->setRange(1, 10000);
    m_firstBar->setRange(1, 10000);
    fp->setBuddy(m_firstPage);
    fb->setBuddy(m_firstBar);
    numbers->addWidget(fp, 0, 0);
    numbers->addWidget(m_firstPage, 0, 1);
    numbers->addWidget(fb, 1, 0);
    numbers->addWidget(m_firstBar, 1, 1);
    grid->addLayout(numbers, 0, 2);

    auto* sizes = new QVBoxLayout;
    auto* staveSize = new QPushButton("This Stave Si&ze", page);
    m_staveSizeLabel = new QLabel(page);
    auto* pageSetup = new QPushButton("This pa&ge setup", page);
    m_pipe = new QCheckBox("&GHB music", page);
    sizes->addWidget(staveSize);
    sizes->addWidget(m_staveSizeLabel);
    sizes->addWidget(pageSetup);
    sizes->addWidget(m_pipe);
    grid->addLayout(sizes, 1, 2);
    connect(staveSize, &QPushButton::clicked, this, [this] {
        // With no open score there is no `m_score`, and these buttons do nothing; `fill` also
        // hides this page then.
        if (!m_score) return;
        // Works on the copy in `m_score`; the label shows the size with three decimals and an inch
        // mark.
        double size = m_score->staveSize;
        if (askStaveSize(size, msg::ThisStaveSizeCaption)) {
            m_score->staveSize = size;
            m_staveSizeLabel->setText(QString("%1\"").arg(size, 0, 'f', 3));
        }
    });
    connect(pageSetup, &QPushButton::clicked, this, [this] {
        if (!m_score) return;
        LengthUnit unit = m_live.options.units ? LengthUnit::Inch : LengthUnit::Millimetre;
        // The returned flag is not used because the dialog edits `m_score->page` in place. Only
        // the unit is copied back, as with the start-up page size.
        EditPageSetup(text(msg::ThisScorePageSetup), m_score->page, unit, m_ui, m_background, this);
        m_live.options.units = unit == LengthUnit::Inch;
        m_inches->setChecked(m_live.options.units);
        m_millimetres->setChecked(!m_live.options.units);
    });

    auto* keys = new QGroupBox("Key sig changes", page);
    auto* kv = new QVBoxLayout(keys);
    kv->addWidget(m_naturals = new QCheckBox("With &naturals", keys));
    grid->addWidget(keys, 2, 2);

    auto* info = new QGroupBox(" Information ", page);
    auto* iv = new QHBoxLayout(info);
    auto* fonts = new QPushButton("F&onts Information", info);
    auto* stats = new QPushButton("Docum&ent Statistics", info);
    iv->addWidget(fonts);
    iv->addWidget(stats);
    grid->addWidget(info, 3, 0, 1, 3);
    // Both buttons go through the `m_information` callback, 1 for fonts and 0 for statistics, and
    // do nothing while it is unset.
    connect(fonts, &QPushButton::clicked, this, [this] {
        if (m_information) m_information(1);
    });
    connect(stats, &QPushButton::clicked, this, [this] {
        if (m_information) m_information(0);
    });
    fonts->setObjectName("fontsInformation");
    stats->setObjectName("documentStatistics");
    return page;
}

QWidget* OptionsDialog::buildLanguage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* units = new QGroupBox(" Units of measurement ", page);
    auto* uv = new QVBoxLayout(units);
    uv->addWidget(m_inches = new QRadioButton("&Inches", units));
    uv->addWidget(m_millimetres = new QRadioButton("Millim&etres", units));
    v->addWidget(units);
    auto* terms = new QGroupBox(" Musical Terms ", page);
    auto* tv = new QVBoxLayout(terms);
    tv->addWidget(m_british = new QRadioButton("&British", terms));
    tv->addWidget(m_american = new QRadioButton("Ame&rican", terms));
    v->addWidget(terms);
    v->addStretch();
    // The pulse names and the colour button follow the terms at once.
    connect(m_american, &QRadioButton::toggled, this, [this] { relabelTerms(); });
    return page;
}

QWidget* OptionsDialog::buildFolders() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_model = new QFileSystemModel(page);
    // The model lists directories only, without . and .., from the filesystem root; the loop below
    // leaves only the name column showing.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath("/");
    m_tree = new QTreeView(page);
    m_tree->setObjectName("folderTree");
    m_tree->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c) m_tree->hideColumn(c);
    m_tree->header()->hide();
    grid->addWidget(m_tree, 0, 0, 6, 1);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { refreshFolderLabels(); });

    auto* types = new QGroupBox(" F&ile type to be saved ", page);
    auto* tv = new QVBoxLayout(types);
    // Button ids 0..3 are the folder types used by `folderSetting` and `kFileTypeNames`.
    m_fileTypes = new QButtonGroup(this);
    const char* captions[4] = {"Scores", "Sound", "Pictures", "Scans"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(captions[i], types);
        m_fileTypes->addButton(b, i);
        tv->addWidget(b);
    }
    // Only the first showing starts on scores; later calls to `fill` keep whichever type was
    // checked before.
    m_fileTypes->button(0)->setChecked(true);
    connect(m_fileTypes, &QButtonGroup::idClicked, this, &OptionsDialog::chooseFolderType);
    grid->addWidget(types, 0, 1);

    m_folderFor = new QLabel(page);
    m_folderPath = new QLabel(page);
    m_folderPath->setWordWrap(true);
    m_freeSpace = new QLabel(page);
    grid->addWidget(m_folderFor, 1, 1);
    grid->addWidget(m_folderPath, 2, 1);
    grid->addWidget(m_freeSpace, 3, 1);
    auto* buttons = new QHBoxLayout;
    const char* names[4] = {"&New", "&Rename", "D&elete", "&Use"};
    for (int i = 0; i < 4; ++i)
        buttons->addWidget(m_folderButtons[static_cast<size_t>(i)] = new QPushButton(names[i], page));
    grid->addLayout(buttons, 4, 1);
    connect(m_folderButtons[0], &QPushButton::clicked, this, &OptionsDialog::newFolder);
    connect(m_folderButtons[1], &QPushButton::clicked, this, &OptionsDialog::renameFolder);
    connect(m_folderButtons[2], &QPushButton::clicked, this, &OptionsDialog::deleteFolder);
    connect(m_folderButtons[3], &QPushButton::clicked, this, &OptionsDialog::useFolder);
    auto* note = new QLabel(text(msg::FoldersPageNote), page);
    note->setWordWrap(true);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    grid->addWidget(note, 5, 1);
    return page;
}

QWidget* OptionsDialog::buildPrinter() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel("Default printer for this program", page));
    m_printers = new QComboBox(page);
    v->addWidget(m_printers);
    auto* setup = new QPushButton("Printer Set&up", page);
    v->addWidget(setup);
    m_printerInfo = new QLabel(page);
    m_printerInfo->setTextFormat(Qt::RichText);
    v->addWidget(m_printerInfo);
    v->addStretch();
    connect(m_printers, &QComboBox::currentIndexChanged, this, [this] { refreshPrinterPage(); });
    connect(setup, &QPushButton::clicked, this, [this] {
        // With no printer selected the button does nothing. The QPrinter is local to this call,
        // and the page is refreshed afterwards from a fresh one.
        if (m_printers->currentText().isEmpty()) return;
        QPrinter printer;
        printer.setPrinterName(m_printers->currentText());
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
        refreshPrinterPage();
    });
    return page;
}

QWidget* OptionsDialog::buildSystem() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    m_systemInfo = new QLabel(page);
    m_systemInfo->setObjectName("systemInfo");
    m_systemInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_systemInfo);
    v->addStretch();
    return page;
}

QWidget* OptionsDialog::buildCosmetic() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(" &Initial Picture ", page);
    auto* gv = new QVBoxLayout(group);
    m_pictures = new QListWidget(group);
    // The list row is the stored start picture; `fill` clamps it to 0..11.
    for (const char* name : InitialPictureNames()) m_pictures->addItem(name);
    gv->addWidget(m_pictures);
    v->addWidget(group);
    return page;
}

QWidget* OptionsDialog::buildToolbars() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* music = new QGroupBox("Music Mode Buttons", page);
    auto* textGroup = new QGroupBox("Text Mode Controls", page);
    auto* mv = new QVBoxLayout(music);
    auto* tv = new QVBoxLayout(textGroup);
    // Each bit gets a box in the music or text group, chosen by its textMode flag. The box is
    // stored at its bit number so that `fill` and `readBack` can find it.
    for (const ToolbarBit& b : ToolbarBits()) {
        QGroupBox* parent = b.textMode ? textGroup : music;
        auto* box = new QCheckBox(b.caption, parent);
        (b.textMode ? tv : mv)->addWidget(box);
        m_toolbarBoxes[static_cast<size_t>(b.bit)] = box;
    }
    mv->addStretch();
    tv->addStretch();
    h->addWidget(music);
    h->addWidget(textGroup);
    return page;
}

// Throws away any unsaved edits by recopying the live settings. Each stored value is clamped into
// its widget's range, so an undo depth of 2000 shows as 1000.
void OptionsDialog::fill(const Score* score, bool programFolderReadOnly) {
    m_edited = m_live;
    const Settings::Options& o = m_live.options;
    m_levels[static_cast<size_t>(std::clamp(m_live.user.level, 1, 4) - 1)]->setChecked(true);
    m_cursors[static_cast<size_t>(std::clamp(o.cursortype, 0, 2))]->setChecked(true);
    m_backups->setChecked(o.backups);
    // When the program folder is read-only, automatic save is shown off and disabled, and
    // `readBack` then leaves the stored setting untouched.
    m_autoSave->setChecked(o.autobackup && !programFolderReadOnly);
    m_autoSave->setEnabled(!programFolderReadOnly);
    m_minutes->setValue(std::clamp(o.backupinterval, 1, 60));
    const bool saving = m_autoSave->isChecked();
    m_every->setEnabled(saving);
    m_minutes->setEnabled(saving);
    m_minutesLabel->setEnabled(saving);
    m_scrollbars->setChecked(o.scrollbars);
    m_rulers->setChecked(o.ruler);
    m_scrollSpeed->setValue(std::clamp(o.scrollspeed, 5, 90));
    m_unlocked->setChecked(o.lock);
    m_noTemplates->setChecked(!o.templates);
    m_undo->setValue(std::clamp(o.undo, 0, 1000));

    m_instrument->setText(ToQt(InstrumentName(o.instrument)));
    m_barFont->setText(fontDescription(m_live.barFont));
    m_allClefs->setChecked(o.cClef);
    m_dots->setChecked(o.threeDot);
    m_autoBeam->setChecked(o.autoBeam);
    m_lineWidth->setValue(std::clamp(o.linewidth, 0, 5));
    m_curveWidth->setValue(std::clamp(o.curvedepth, 0, 5));
    m_hardSpace->setChecked(o.hardspace);
    m_naturals->setChecked(o.naturalsInKeyChange);

    m_scoreOpen = score != nullptr;
    m_tabs->setTabVisible(ScorePage, m_scoreOpen);
    if (score) {
        // `m_scoreBefore` keeps the score's options as read, and `m_score` receives the edits.
        m_scoreBefore = ReadScoreOptions(*score);
        m_score = m_scoreBefore;
        // A stored pulse of 2..7 maps to buttons 0..5 and a spacing of 1..5 to buttons 0..4, the
        // inverse of `readBack`.
        m_pulse[static_cast<size_t>(m_score->pulse - 2)]->setChecked(true);
        m_spacing[static_cast<size_t>(m_score->spacing - 1)]->setChecked(true);
        m_firstPage->setValue(m_score->firstPage);
        m_firstBar->setValue(m_score->firstBar);
        m_staveSizeLabel->setText(QString("%1\"").arg(m_score->staveSize, 0, 'f', 3));
        m_pipe->setChecked(m_score->pipeMusic);
    } else {
        m_scoreBefore.reset();
        m_score.reset();
    }

    m_inches->setChecked(o.units);
    m_millimetres->setChecked(!o.units);
    m_americanBefore = m_live.americanTerms(m_context);
    m_american->setChecked(m_americanBefore);
    m_british->setChecked(!m_americanBefore);
    relabelTerms();

    // Signals are blocked so that clearing and refilling the list don't run `refreshPrinterPage`
    // on each change; it is called once at the end.
    m_printers->blockSignals(true);
    m_printers->clear();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) m_printers->addItem(name);
    int current = m_printers->findText(ToQt(m_live.printer));
    // Falls back to the system default when the saved printer is gone. If neither is found the
    // index is -1, no printer is selected, and `readBack` keeps the stored printer name.
    if (current < 0) current = m_printers->findText(QPrinterInfo::defaultPrinterName());
    m_printers->setCurrentIndex(current);
    m_printers->blockSignals(false);

    m_pictures->setCurrentRow(std::clamp(o.startpic, 0, 11));
    for (const ToolbarBit& b : ToolbarBits())
        m_toolbarBoxes[static_cast<size_t>(b.bit)]->setChecked((o.toolbar >> b.bit) & 1u);

    // `checkedId` is -1 only when no type button is checked; otherwise the folder shown follows
    // the type already checked.
    chooseFolderType(m_fileTypes->checkedId() < 0 ? 0 : m_fileTypes->checkedId());
    refreshSystemPage();
    refreshPrinterPage();
    // Raised only after all widgets are filled, while automatic save is shown disabled.
    if (programFolderReadOnly) m_ui.suppressible(msg::AutobackupReadOnly, 5, false, true);
}

void OptionsDialog::selectPage(Page page) {
    // Asking for a hidden page, such as the score page with no score open, leaves the current tab
    // as it is.
    if (m_tabs->isTabVisible(page)) m_tabs->setCurrentIndex(page);
}

bool OptionsDialog::american() const {
    return m_american->isChecked();
}

void OptionsDialog::relabelTerms() {
    const bool us = m_american->isChecked();
    const auto& names = PulseNames(us);
    for (size_t i = 0; i < names.size(); ++i) m_pulse[i]->setText(names[i]);
    m_editColour->setText(EditColourCaption(us));
}

// Returns true only when the dialog is accepted with a size inside `kMinStvSiz`..`kMaxStvSiz`. An
// out-of-range size is reported as an error and `size` is left as it was passed in.
bool OptionsDialog::askStaveSize(double& size, int caption) {
    LengthUnit unit = m_live.options.units ? LengthUnit::Inch : LengthUnit::Millimetre;
    Tstavesizedlg dialog(size, kMaxStvSiz, unit, m_ui, m_background, this);
    dialog.setWindowTitle(text(caption));
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.size() < kMinStvSiz || dialog.size() > kMaxStvSiz) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::StaveSizeOutOfRange)));
        return false;
    }
    size = dialog.size();
    return true;
}

// Returns a reference into the live settings, so anything assigned through it takes effect at
// once. Type 1 is MIDI, 2 pictures, 3 scans, and any other value the score folder.
std::string& OptionsDialog::folderSetting(int type) {
    switch (type) {
    case 1:
        return m_live.startup.midiDirectory;
    case 2:
        return m_live.startup.picDirectory;
    case 3:
        return m_live.startup.scanDirectory;
    default:
        return m_live.startup.fileDirectory;
    }
}

void OptionsDialog::chooseFolderType(int type) {
    if (QAbstractButton* b = m_fileTypes->button(type)) b->setChecked(true);
    // A copy, so falling back below never overwrites the stored setting. An empty or missing
    // folder falls back to the working directory, and the `error_code` overloads keep filesystem
    // failures from throwing.
    std::string folder = folderSetting(type);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) folder = fs::current_path(ec).string();
    selectFolder(folder);
}

void OptionsDialog::selectFolder(const fs::path& folder) {
    // A path the model cannot index leaves the tree's selection as it was; the labels are
    // refreshed either way from whatever is current.
    QModelIndex index = m_model->index(ToQt(folder.string()));
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    refreshFolderLabels();
}

fs::path OptionsDialog::selectedFolder() const {
    QModelIndex index = m_tree->currentIndex();
    // The empty path means no selection, and every folder button checks for it.
    if (!index.isValid()) return {};
    return fs::path(FromQt(m_model->filePath(index)));
}

void OptionsDialog::refreshFolderLabels() {
    // A `checkedId` of -1 is read as type 0, so `kFileTypeNames` is never indexed below zero.
    const int type = std::max(0, m_fileTypes->checkedId());
    m_folderFor->setText(ToQt(Message(msg::SelectedFolderFor, std::string(kFileTypeNames[type]))));
    fs::path folder = selectedFolder();
    m_folderPath->setText(ToQt(folder.string()));
    m_freeSpace->setText(folder.empty() ? QString() : ToQt(FreeSpaceText(folder)));
}

void OptionsDialog::newFolder() {
    // The new folder is made inside the selected one. Cancelling or giving an empty name does
    // nothing. `CreateFolder` returns an empty string on success and sets `made`, which then
    // becomes the selection.
    fs::path parent = selectedFolder();
    if (parent.empty()) return;
    std::string name;
    if (!m_ui.input(Message(msg::NewFolderCaption, parent.string()),
                    std::string(MessageText(msg::NewFolderPrompt)), name) ||
        name.empty())
        return;
    fs::path made;
    std::string error = CreateFolder(parent, name, &made);
    if (!error.empty()) {
        m_ui.show(MsgKind::Error, error);
        return;
    }
    selectFolder(made);
}

void OptionsDialog::renameFolder() {
    fs::path folder = selectedFolder();
    if (folder.empty()) return;
    // The prompt starts out holding the full path, so cancelling or leaving it unchanged does
    // nothing.
    std::string name = folder.string();
    if (!m_ui.input(std::string(MessageText(msg::RenameFolderCaption)),
                    std::string(MessageText(msg::RenameFolderPrompt)), name) ||
        name == folder.string())
        return;
    fs::path renamed;
    std::string error = RenameFolder(folder, name, &renamed);
    if (!error.empty()) {
        m_ui.show(MsgKind::Error, error + "\r\r" + std::string(MessageText(msg::FolderNotChanged)) + "\r");
        return;
    }
    // A folder setting inside the renamed folder follows it.
    for (int t = 0; t < 4; ++t) {
        std::string& s = folderSetting(t);
        const std::string old = folder.string();
        // `rfind` from position 0 is a starts-with test. The added "/" stops "/m/ab" from matching
        // the old folder "/m/a".
        if (s == old || s.rfind(old + "/", 0) == 0) s = renamed.string() + s.substr(old.size());
    }
    selectFolder(renamed);
}

void OptionsDialog::deleteFolder() {
    fs::path folder = selectedFolder();
    if (folder.empty()) return;
    // Only an empty folder can be removed. The error is shown with a hint to empty the folder
    // first, and after success the parent becomes the selection.
    std::string error = RemoveEmptyFolder(folder);
    if (!error.empty()) {
        m_ui.show(MsgKind::Error, error + "\r\r" + std::string(MessageText(msg::FolderMustBeEmptied)) + "\r");
        return;
    }
    selectFolder(folder.parent_path());
}

void OptionsDialog::useFolder() {
    fs::path folder = selectedFolder();
    if (folder.empty()) return;
    // A folder that is not on a fixed drive needs an explicit Yes, with No as the default answer.
    // Any other answer keeps the old setting and says so.
    if (!IsFixedDrive(folder) &&
        m_ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::FolderNotPermanent)), Buttons::YesNo,
                 Answer::No) != Answer::Yes) {
        m_ui.show(MsgKind::Information, std::string(MessageText(msg::FolderUnchanged)));
        return;
    }
    // Paths are kept whole: nothing is cut at a length.
    folderSetting(std::max(0, m_fileTypes->checkedId())) = folder.string();
    m_edited.startup = m_live.startup;
}

void OptionsDialog::refreshPrinterPage() {
    const QString name = m_printers->currentText();
    if (name.isEmpty()) {
        // An empty name while printers exist means none is selected, and the information is left
        // blank.
        m_printerInfo->setText(m_printers->count() == 0 ? text(msg::NoPrinterInstalled) : QString());
        return;
    }
    QPrinter printer;
    printer.setPrinterName(name);
    // The unit is read from the radio button at the time of the call; toggling units does not
    // refresh this page by itself.
    const bool inches = m_inches->isChecked();
    const QPageLayout layout = printer.pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // The page layout gives lengths in millimetres, which `PrinterLength` converts to the chosen
    // unit. Paper size is marked red as largest possible and margins are left plain. The text is
    // HTML-escaped because the label shows rich text.
    auto len = [&](double mm, bool largest) {
        QString s = ToQt(PrinterLength(mm, inches));
        return largest ? "<font color=red>" + s.toHtmlEscaped() + "</font>" : s.toHtmlEscaped();
    };
    QString t;
    t += "Paper height: " + len(full.height(), true) + "<br>";
    t += "Paper width: " + len(full.width(), true) + "<br>";
    t += "Top margin: " + len(m.top(), false) + "<br>";
    t += "Bottom margin: " + len(m.bottom(), false) + "<br>";
    t += "Left margin: " + len(m.left(), false) + "<br>";
    t += "Right margin: " + len(m.right(), false) + "<br>";
    t += QString(inches ? "Units are inches" : "Units are mm") + "<br>";
    // The printer gives a single resolution, which is shown for both directions.
    t += QString("Resolution: %1 x %2").arg(printer.resolution()).arg(printer.resolution()) + "<br><br>";
    t += "<font color=red>Red dimensions are largest possible</font><br>Other dimensions are smallest "
         "possible";
    m_printerInfo->setText(t);
}

void OptionsDialog::refreshSystemPage() {
    QStringList lines;
    lines << QSysInfo::prettyProductName();
    lines << "Version : " + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion();
    // If /proc/meminfo cannot be opened the buffer stays empty, and `MemoryMegabytes` receives an
    // empty string.
    std::ifstream meminfo("/proc/meminfo");
    std::stringstream buffer;
    buffer << meminfo.rdbuf();
    lines << QString("Using %1 Mb memory.").arg(MemoryMegabytes(buffer.str()));
    lines << "";
    lines << "Name: Notavel 5";
    lines << QString("Version %1").arg(NOTAVEL_VERSION);
    lines << QString("Internal version : %1").arg(NOTAVEL_VERSION);
    lines << "";
    const bool us = m_american->isChecked();
    const auto screens = QGuiApplication::screens();
    // With no primary screen, the resolution, monitor, colour and font lines are left out.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        lines << QString("Resolution: %1x%2").arg(s->size().width()).arg(s->size().height());
        lines << ToQt(MonitorText(static_cast<int>(screens.size())));
        lines << ToQt(ColourCountText(s->depth(), us));
        // The logical dots per inch are rounded to a whole number before formatting, so 96.0 is
        // passed as 96.
        lines << ToQt(FontSizeText(static_cast<int>(std::lround(s->logicalDotsPerInch()))));
    }
    m_systemInfo->setText(lines.join("\n"));
}

// Writes the widget states into `m_edited` only and leaves the live settings untouched. In each
// radio loop the stored value is kept when no button is checked.
void OptionsDialog::readBack() {
    Settings::Options& o = m_edited.options;
    for (int i = 0; i < 4; ++i)
        if (m_levels[static_cast<size_t>(i)]->isChecked()) m_edited.user.level = i + 1;
    for (int i = 0; i < 3; ++i)
        if (m_cursors[static_cast<size_t>(i)]->isChecked()) o.cursortype = i;
    o.backups = m_backups->isChecked();
    // A disabled box, meaning the program folder is read-only, leaves the stored automatic-save
    // flag as it was.
    if (m_autoSave->isEnabled()) o.autobackup = m_autoSave->isChecked();
    o.backupinterval = m_minutes->value();
    o.scrollbars = m_scrollbars->isChecked();
    o.ruler = m_rulers->isChecked();
    o.scrollspeed = m_scrollSpeed->value();
    o.lock = m_unlocked->isChecked();
    o.templates = !m_noTemplates->isChecked();
    o.undo = m_undo->value();
    o.cClef = m_allClefs->isChecked();
    o.threeDot = m_dots->isChecked();
    o.autoBeam = m_autoBeam->isChecked();
    o.linewidth = m_lineWidth->value();
    o.curvedepth = m_curveWidth->value();
    o.hardspace = m_hardSpace->isChecked();
    o.naturalsInKeyChange = m_naturals->isChecked();
    o.units = m_inches->isChecked();
    // The terms are stored as chosen once the user has chosen them; left as they were, a setting
    // that follows the locale keeps following it.
    if (m_american->isChecked() != m_americanBefore || o.language != 2)
        o.language = m_american->isChecked() ? 1 : 0;
    // An index of -1, meaning no printer found, keeps the stored printer.
    if (m_printers->currentIndex() >= 0) m_edited.printer = FromQt(m_printers->currentText());
    if (m_pictures->currentRow() >= 0) o.startpic = m_pictures->currentRow();
    // The mask is rebuilt from zero, so bits that have no box end up cleared.
    uint32_t mask = 0;
    for (const ToolbarBit& b : ToolbarBits())
        if (m_toolbarBoxes[static_cast<size_t>(b.bit)]->isChecked()) mask |= 1u << b.bit;
    o.toolbar = mask;
    // Score options are read back only when a score is open. Stave size and page setup were
    // already written into `m_score` by their buttons.
    if (m_score) {
        for (int i = 0; i < 6; ++i)
            if (m_pulse[static_cast<size_t>(i)]->isChecked()) m_score->pulse = i + 2;
        for (int i = 0; i < 5; ++i)
            if (m_spacing[static_cast<size_t>(i)]->isChecked()) m_score->spacing = i + 1;
        m_score->firstPage = m_firstPage->value();
        m_score->firstBar = m_firstBar->value();
        m_score->pipeMusic = m_pipe->isChecked();
    }
    // What acted at once is already in the live settings.
    m_edited.colours = m_live.colours;
    m_edited.suppressed = m_live.suppressed;
    m_edited.startup = m_live.startup;
}

// `UndoDepthRefusal` is given whether a score is open, the old depth and the new one. A returned
// message means the new depth is refused: the message is shown and the old depth is restored in
// `m_edited` and the spin box, but the dialog still closes as accepted.
void OptionsDialog::accept() {
    readBack();
    if (auto refusal = UndoDepthRefusal(m_scoreOpen, m_live.options.undo, m_edited.options.undo)) {
        m_ui.show(MsgKind::Information, *refusal);
        m_edited.options.undo = m_live.options.undo;
        m_undo->setValue(m_live.options.undo);
    }
    QDialog::accept();
}

} // namespace nv

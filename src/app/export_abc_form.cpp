/*
 * Builds the ABC export form and the tunebook-combining logic it saves with. The constructor lays
 * out the header fields, memo and save options, takes defaults from the score, and wires each
 * header control to regenerate. regenerate rewrites the memo from options(), and the user may then
 * edit the memo freely. Saving asks for a file name, reads any existing file unless overwriting,
 * merges the memo text into it through CombineTunebook and writes the result. The abc helpers walk
 * text line by line, tolerating CRLF endings, to find or replace X: fields.
 */
#include "app/export_abc_form.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "abc/abc_file.h"
#include "abc/abc_keys.h"
#include "abc/key_field.h"
#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/fonts.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "raster/image_canvas.h"
#include "render/texts.h"

namespace nv {

namespace abc {

namespace {

// The tune number of an "X:" line, when the line is one.
std::optional<long long> TuneNumberOf(std::string_view line) {
    // Needs "X:" at the very start. Spaces and tabs are skipped before the digits, so "X: 12"
    // gives 12. "X:" alone, "X:abc", a minus sign or a number too large for long long give
    // nothing, and text after the digits is ignored.
    if (line.size() < 2 || line[0] != 'X' || line[1] != ':') return std::nullopt;
    size_t i = 2;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    long long n = 0;
    auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), n);
    if (ec != std::errc() || n < 0) return std::nullopt;
    return n;
}

// Calls fn with each line, without its newline or a final carriage return, and the byte offsets of
// its start and its newline. fn returns false to stop early. A last line without a newline is
// still visited, and an empty text visits nothing.
template <typename Fn> void ForEachLine(const std::string& text, Fn fn) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!fn(line, start, end)) return;
        start = end + 1;
    }
}

// The tune with its first X: field (or a new one before everything) set to `number`.
std::string Renumbered(const std::string& tune, long long number) {
    std::string field = "X:" + std::to_string(number);
    std::string result;
    bool done = false;
    ForEachLine(tune, [&](std::string_view line, size_t start, size_t end) {
        // Any line starting "X:" is the one replaced, whether or not its number parses; other
        // lines keep the scan going.
        if (!TuneNumberOf(line) && !(line.size() >= 2 && line[0] == 'X' && line[1] == ':')) return true;
        size_t lineEnd = start + line.size();
        // Only the line's own characters are replaced and its line ending stays. For example, "X:
        // 7\r\nT:A" renumbered to 12 becomes "X:12\r\nT:A".
        result = tune.substr(0, start) + field + tune.substr(lineEnd);
        done = true;
        (void)end;
        return false;
    });
    return done ? result : field + "\n" + tune;
}

std::string WithFinalNewline(std::string text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

// Text that ends in exactly one blank line, so that the next tune starts after it.
std::string EndedByBlankLine(std::string text) {
    // Strips every trailing newline, carriage return, space and tab, then adds two newlines. An
    // all-blank text becomes empty, so nothing gets prefixed to the tune.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text.empty() ? text : text + "\n\n";
}

} // namespace

long long HighestTuneNumber(const std::string& text) {
    long long highest = 0;
    ForEachLine(text, [&](std::string_view line, size_t, size_t) {
        // X: lines whose number fails to parse do not count towards the highest.
        if (auto n = TuneNumberOf(line)) highest = std::max(highest, *n);
        return true;
    });
    return highest;
}

std::string CombineTunebook(const std::string& existing, const std::string& tune, IfFileExists mode,
                            bool nextNumber) {
    std::string body = WithFinalNewline(tune);
    if (nextNumber) {
        long long highest = HighestTuneNumber(existing);
        // At the largest long long the number is reused rather than overflowing. With no X: lines,
        // highest is 0 and the tune becomes number 1.
        body = Renumbered(body, highest < LLONG_MAX ? highest + 1 : highest);
    }
    // A file holding only whitespace counts as empty, so every mode then writes just the tune.
    bool empty = existing.find_first_not_of(" \t\r\n") == std::string::npos;
    if (mode == IfFileExists::Overwrite || empty) return body;
    // For example, existing "X:1\nT:A\n\n\n" and tune "X:2\nT:B" give "X:1\nT:A\n\nX:2\nT:B\n".
    if (mode == IfFileExists::Append) return EndedByBlankLine(existing) + body;
    // Inserting puts the tune before the first tune, after the file's header (a version line,
    // fields and directives for every tune), which must stay at the top; a file of no tunes is
    // all header, so the tune goes after it.
    std::optional<size_t> firstTune;
    ForEachLine(existing, [&](std::string_view line, size_t start, size_t) {
        // Any line starting "X:" counts here, so the scan stops at the first one.
        if (line.size() >= 2 && line[0] == 'X' && line[1] == ':') firstTune = start;
        return !firstTune;
    });
    if (!firstTune) return EndedByBlankLine(existing) + body;
    // The header keeps its exact text up to the first X: line. The tune follows, ended by one
    // blank line, and then the old tunes, with a final newline added if they lack one.
    return existing.substr(0, *firstTune) + EndedByBlankLine(body) +
           WithFinalNewline(existing.substr(*firstTune));
}

} // namespace abc

namespace {

QString Text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Group boxes stand out from the form halfway towards white.
void ApplyGroupColour(QWidget* group, uint32_t colour) {
    ApplyDialogColour(group, LightenHalf(colour));
}

} // namespace

int ScreenTextWidth(const FontRecord& font, std::string_view text, double unitsPerInch) {
    render::TextStyle style = render::FontStyle(font, 1, false);
    QFont f(raster::MapFamily(style.family));
    // A font size of 0 or less is taken as 12 points. The pixel size is points over 72 times units
    // per inch, rounded and at least 1; for example, 12 points at 96 units gives 16.
    const double points = font.Size > 0 ? font.Size : 12;
    f.setPixelSize(std::max(1, static_cast<int>(points / 72.0 * unitsPerInch + 0.5)));
    f.setBold(style.bold);
    f.setItalic(style.italic);
    QFontMetricsF metrics(f);
    // Adding 0.5 before truncating rounds a positive advance to the nearest unit.
    return static_cast<int>(metrics.horizontalAdvance(QString::fromStdString(render::TextToUtf8(text))) +
                            0.5);
}

ExportAbcDialog::ExportAbcDialog(const Score& score, UserDialogs& ui, uint32_t colour, QWidget* parent)
    : QDialog(parent), m_score(score), m_ui(ui) {
    setObjectName("frmExportABC");
    setWindowTitle(Text(msg::AbcFormCaption));
    setModal(true);
    ApplyDialogColour(this, colour);
    m_defaults = abc::DefaultAbcOptions(score, ScreenTextWidth);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(name);
        return w;
    };

    // The tune number and the header fields.
    auto* header = new QGroupBox(this);
    ApplyGroupColour(header, colour);
    labX = new QLabel(Text(msg::AbcTuneNumberLabel), header);
    labX->setObjectName("labX");
    seX = new QSpinBox(header);
    named(seX, "seX");
    seX->setRange(0, INT_MAX);
    // A negative default tune number shows as 0, the spin box's lowest value.
    seX->setValue(std::max(0, m_defaults.tuneNumber));
    labX->setBuddy(seX);
    cbX = new QCheckBox(Text(msg::AbcAppendNext), header);
    named(cbX, "cbX");
    cbX->setWhatsThis(Text(msg::AbcExplainNext));

    auto* labT = new QLabel(Text(msg::AbcTitleLabel), header);
    EdT = new QLineEdit(ToQt(m_defaults.title), header);
    named(EdT, "EdT");
    labT->setBuddy(EdT);
    auto* labC = new QLabel(Text(msg::AbcComposerLabel), header);
    EdC = new QLineEdit(ToQt(m_defaults.composer), header);
    named(EdC, "EdC");
    labC->setBuddy(EdC);
    auto* labK = new QLabel(Text(msg::AbcKeyLabel), header);
    edK = new QLineEdit(ToQt(m_defaults.keyField.empty() ? std::string("C") : m_defaults.keyField), header);
    named(edK, "edK");
    edK->setWhatsThis(Text(msg::AbcExplainKey));
    labK->setBuddy(edK);
    auto* labAlt = new QLabel(Text(msg::AbcAlternativesLabel), header);
    cbK = new QComboBox(header);
    named(cbK, "cbK");
    cbK->setMinimumContentsLength(8);
    labAlt->setBuddy(cbK);
    cbwithtempo = new QCheckBox(Text(msg::AbcWithTempo), header);
    named(cbwithtempo, "cbwithtempo");
    cbwithtempo->setChecked(m_defaults.withTempo);

    auto* grid = new QGridLayout(header);
    grid->addWidget(labX, 0, 0);
    grid->addWidget(seX, 0, 1);
    grid->addWidget(cbX, 0, 2, 1, 2);
    grid->addWidget(labT, 1, 0);
    grid->addWidget(EdT, 1, 1, 1, 3);
    grid->addWidget(labC, 2, 0);
    grid->addWidget(EdC, 2, 1, 1, 3);
    grid->addWidget(labK, 3, 0);
    grid->addWidget(edK, 3, 1);
    grid->addWidget(labAlt, 3, 2);
    grid->addWidget(cbK, 3, 3);
    grid->addWidget(cbwithtempo, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The text itself.
    auto* labMemo = new QLabel(Text(msg::AbcCodeLabel), this);
    memoABC = new QPlainTextEdit(this);
    named(memoABC, "memoABC");
    memoABC->setWhatsThis(Text(msg::AbcExplainCode));
    memoABC->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoABC->setFont(QFont("Liberation Mono", 10));
    memoABC->setMinimumSize(560, 260);
    // The memo keeps a white background whatever the dialog colour.
    ApplyDialogColour(memoABC, 0xFFFFFF);
    labMemo->setBuddy(memoABC);

    // Saving.
    auto* group = new QGroupBox(Text(msg::AbcIfFileExists), this);
    group->setObjectName("rgappend");
    group->setWhatsThis(Text(msg::AbcExplainIfExists));
    ApplyGroupColour(group, colour);
    rgappend = new QButtonGroup(this);
    auto* groupLayout = new QVBoxLayout(group);
    const int choices[] = {msg::AbcAppend, msg::AbcInsert, msg::AbcOverwrite};
    const char* names[] = {"rbAppend", "rbInsert", "rbOverwrite"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(Text(choices[i]), group);
        radio->setObjectName(names[i]);
        // Ids 0, 1 and 2 follow the IfFileExists order Append, Insert, Overwrite, which saveTo
        // relies on when it casts the checked id.
        rgappend->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    rgappend->button(0)->setChecked(true);

    auto* bbSave = new QPushButton(Text(msg::AbcSaveButton), this);
    bbSave->setObjectName("bbSave");
    bbSave->setWhatsThis(Text(msg::AbcExplainSave));
    auto* bbExit = new QPushButton(Text(msg::AbcCancelButton), this);
    bbExit->setObjectName("bbExit");
    bbExit->setWhatsThis(Text(msg::AbcExplainCancel));
    auto* bbExplain = new QPushButton(Text(msg::ButtonExplain), this);
    bbExplain->setObjectName("bbExplain");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(group);
    buttons->addStretch();
    buttons->addWidget(bbSave);
    buttons->addWidget(bbExit);
    buttons->addWidget(bbExplain);

    auto* top = new QHBoxLayout;
    top->addWidget(header, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(labMemo);
    left->addWidget(memoABC, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    fillAlternatives(abc::ParseKeyField(FromQt(edK->text())).sharps);

    connect(cbX, &QCheckBox::toggled, this, [this](bool on) {
        // With the box ticked, the spin box's number does not reach the file, because
        // CombineTunebook renumbers the tune when saving.
        labX->setEnabled(!on);
        seX->setEnabled(!on);
    });
    connect(EdT, &QLineEdit::textChanged, this, [this] { regenerate(); });
    connect(EdC, &QLineEdit::textChanged, this, [this] { regenerate(); });
    connect(seX, &QSpinBox::valueChanged, this, [this] { regenerate(); });
    // Typing into the key field (it has the focus) re-reads it; a key chosen from the list is
    // only copied.
    connect(edK, &QLineEdit::textEdited, this, [this](const QString& t) { keyEdited(t); });
    connect(edK, &QLineEdit::textChanged, this, [this] { regenerate(); });
    connect(cbK, &QComboBox::activated, this, [this](int i) { alternativeChosen(i); });
    connect(cbwithtempo, &QCheckBox::clicked, this, [this] { regenerate(); });
    connect(bbSave, &QPushButton::clicked, this, [this] { save(); });
    connect(bbExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbExplain, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });

    regenerate();
}

abc::AbcExportOptions ExportAbcDialog::options() const {
    // Starting from m_defaults carries every setting that has no control through unchanged.
    abc::AbcExportOptions o = m_defaults;
    o.tuneNumber = seX->value();
    o.title = FromQt(EdT->text());
    o.composer = FromQt(EdC->text());
    o.keyField = FromQt(edK->text());
    o.keySharps = abc::ParseKeyField(o.keyField).sharps;
    o.withTempo = cbwithtempo->isChecked();
    return o;
}

void ExportAbcDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The text is made afresh when the form opens; later activations (after the save dialog,
    // after switching windows) keep what the user typed into the memo.
    if (!m_shown) regenerate();
    m_shown = true;
}

void ExportAbcDialog::regenerate() {
    memoABC->setPlainText(ToQt(abc::ExportAbc(m_score, options())));
}

void ExportAbcDialog::fillAlternatives(int sharps) {
    cbK->clear();
    for (const abc::KeyAlternative& alt : abc::KeyAlternatives(sharps))
        cbK->addItem(ToQt(alt.label), ToQt(alt.field));
    cbK->setEnabled(cbK->count() > 0);
    if (cbK->count() > 0) cbK->setCurrentIndex(0);
}

void ExportAbcDialog::keyEdited(const QString& text) {
    abc::KeyField key = abc::ParseKeyField(FromQt(text));
    // An unsupported or erroneous key empties and disables the list rather than offering
    // alternatives to a wrong key.
    if (!key.supported || key.error != 0) {
        cbK->clear();
        cbK->setEnabled(false);
        return;
    }
    fillAlternatives(key.sharps);
}

void ExportAbcDialog::alternativeChosen(int index) {
    if (index < 0 || index >= cbK->count()) return;
    // Each item's data holds the key field text, and its label is only what the list shows.
    // setText fires textChanged, so the memo is regenerated.
    edK->setText(cbK->itemData(index).toString());
}

bool ExportAbcDialog::saveTo(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string tune = FromQt(memoABC->toPlainText());
    // Clamping makes "no button checked" (-1) mean Append.
    auto mode = static_cast<abc::IfFileExists>(std::clamp(rgappend->checkedId(), 0, 2));
    std::string existing;
    std::error_code ec;
    // Overwriting never reads the old contents. An error inside exists leaves ec set and counts as
    // no file, so existing stays empty.
    if (mode != abc::IfFileExists::Overwrite && fs::exists(fs::path(path), ec)) {
        std::ifstream in(fs::path(path), std::ios::binary);
        std::ostringstream buffer;
        if (in) buffer << in.rdbuf();
        // A stream that failed to open or broke while reading stops the save with the system's
        // message for errno.
        if (!in || in.bad()) {
            m_ui.show(MsgKind::Error,
                      Message(msg::AbcReadFailed, path, std::generic_category().message(errno)));
            return false;
        }
        existing = buffer.str();
    }
    // The memo text goes in as the user left it, not regenerated.
    std::string text = abc::CombineTunebook(existing, tune, mode, cbX->isChecked());
    std::string error;
    if (!abc::WriteAbcFile(path, text, error)) {
        m_ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, path, error));
        return false;
    }
    m_ui.status(Message(msg::AbcSavedAs, path));
    return true;
}

void ExportAbcDialog::save() {
    // The tune's title is the proposed name, without the characters file names cannot hold.
    QString proposed = EdT->text().trimmed();
    // For example, the title "Reel: A/B" is proposed as "Reel_ A_B.abc".
    for (QChar& c : proposed)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || c.unicode() < 32)
            c = '_';
    if (!proposed.isEmpty()) proposed += ".abc";
    QString name =
        QFileDialog::getSaveFileName(this, Text(msg::AbcSaveDialogTitle), proposed, Text(msg::AbcFileFilter),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    // A name typed with no extension gets .abc, while one with any other extension is kept as
    // typed.
    if (QFileInfo(name).suffix().isEmpty()) name += ".abc";
    // The form closes only when the file was written; after an error it stays open with the memo
    // as it was.
    if (saveTo(FromQt(name))) accept();
}

} // namespace nv

// The user manual as the program carries it: every link and anchor resolves, every mode and
// window sends F1 and Explain to a page that exists, and the pages keep up with the program (the
// keys of the command table, the commands of nvl).
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "app/manual_window.h"

namespace nv {
namespace {

QString pageText(const QString& page) {
    QFile f(":/manual/" + page);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QStringList pages() {
    return QDir(":/manual").entryList({"*.html"}, QDir::Files, QDir::Name);
}

// The anchors of a page as the manual window finds them: the names Qt's rich text gives the
// text it reads, so an anchor written in a way Qt ignores is missing here too.
std::set<QString> anchorsOf(const QString& html) {
    std::set<QString> out;
    QTextDocument doc;
    doc.setHtml(html);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (const QString& name : b.charFormat().anchorNames()) out.insert(name);
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames()) out.insert(name);
    }
    return out;
}

// Why "file#anchor" (as the program or a link names it) does not resolve; empty when it does.
QString unresolved(const QString& target, const QString& from) {
    QString file = target.section('#', 0, 0);
    const QString anchor = target.section('#', 1);
    if (file.isEmpty()) file = from;
    const QString html = pageText(file);
    if (html.isEmpty()) return "no page " + file;
    if (!anchor.isEmpty() && !anchorsOf(html).count(anchor)) return "no anchor #" + anchor + " in " + file;
    return {};
}

std::string plain(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().toStdString();
}

TEST(Manual, EveryLinkAndAnchorResolvesAndNothingComesFromOutside) {
    ASSERT_GE(pages().size(), 12) << "the manual is not in the program's resources";
    static const QRegularExpression ref(R"re(\s(href|src)="([^"]*)")re");
    std::set<QString> linkedFromIndex;
    for (const QString& page : pages()) {
        const QString html = pageText(page);
        EXPECT_TRUE(html.contains("<title>")) << page.toStdString() << " has no title";
        EXPECT_TRUE(html.contains(R"(href="manual.css")")) << page.toStdString() << " misses the style sheet";
        // An id given twice sends a link to whichever Qt finds first.
        static const QRegularExpression idRe(R"re(\sid="([^"]+)")re");
        std::map<QString, int> ids;
        for (auto it = idRe.globalMatch(html); it.hasNext();) ++ids[it.next().captured(1)];
        for (const auto& [id, count] : ids)
            EXPECT_EQ(count, 1) << page.toStdString() << ": id \"" << id.toStdString() << "\" is given twice";
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(2);
            EXPECT_FALSE(target.contains(':') || target.startsWith("//"))
                << page.toStdString() << " reaches outside the manual: " << target.toStdString();
            if (target.contains(':')) continue;
            EXPECT_EQ(unresolved(target, page).toStdString(), "")
                << page.toStdString() << " links to " << target.toStdString();
            if (page == "index.html") linkedFromIndex.insert(target.section('#', 0, 0));
        }
    }
    for (const QString& page : pages())
        if (page != "index.html")
            EXPECT_TRUE(linkedFromIndex.count(page)) << page.toStdString() << " is not in the contents";
}

TEST(Manual, EveryModeAndWindowOpensAPageThatExists) {
    for (int m = 0; m < editcore::kModeCount; ++m)
        for (bool lyric : {false, true}) {
            const QString page = ManualPageFor(static_cast<editcore::EditMode>(m), lyric);
            EXPECT_EQ(unresolved(page, {}).toStdString(), "") << "mode " << m;
        }
    EXPECT_EQ(ManualPageFor(editcore::EditMode::Music, false), "notes.html");
    EXPECT_EQ(ManualPageFor(editcore::EditMode::Text, true), "texts.html#lyrics");
    EXPECT_EQ(ManualPageFor(editcore::EditMode::Nothing, false), "index.html");
    // The dialogs Explain can be pressed in, by their object names.
    for (const char* window :
         {"OptionForm2",  "PlayForm",       "GMForm",          "TemperamentForm",     "MIDISaveDialog",
          "frmExportABC", "ABCchoose",      "abcshow",         "BlockModeAction",     "ObjectTypeSelection",
          "TremuloBeams", "InsertTuplets",  "SelectSymbol",    "MiscellaneousShapes", "HeadersAndFooters",
          "InfoWindow",   "AlignNotesForm", "VerticalSpacing", "TransposeWindow",     "SomethingUnknown"}) {
        const QString page = ManualPageForWindow(window);
        EXPECT_EQ(unresolved(page, {}).toStdString(), "") << window;
        EXPECT_EQ(page == "index.html", std::string(window) == "SomethingUnknown") << window;
    }
}

TEST(Manual, TheWindowShowsThePageAskedForAndRefusesOneThereIsNot) {
    ManualWindow w;
    ASSERT_TRUE(w.showPage("texts.html#lyrics"));
    EXPECT_EQ(w.currentPage(), "texts.html");
    EXPECT_EQ(w.windowTitle(), "Notavel 5 Manual: Texts and lyrics");
    ASSERT_TRUE(w.showPage("notation.html"));
    EXPECT_EQ(w.windowTitle(), "Notavel 5 Manual: Notation guidelines");
    EXPECT_FALSE(w.showPage("no-such-page.html"));
    EXPECT_EQ(w.currentPage(), "notation.html");
}

// Every key of the command table stands in the keys page on the row of its command.
TEST(Manual, TheKeysPageNamesEveryKeyOfTheCommandTable) {
    std::ifstream in(std::string(NOTAVEL_SOURCE_DIR) + "/src/editcore/actions.def");
    ASSERT_TRUE(in) << "actions.def not found";
    const QString html = pageText("keys.html");
    ASSERT_FALSE(html.isEmpty());
    std::vector<QString> rows;
    static const QRegularExpression rowRe("<tr>(.*?)</tr>", QRegularExpression::DotMatchesEverythingOption);
    for (auto it = rowRe.globalMatch(html); it.hasNext();) rows.push_back(it.next().captured(1));
    static const QRegularExpression def(
        R"re(^NV_(?:ACTION|COMMAND)\(\w+, (\w+), "((?:[^"\\]|\\.)*)", "([^"]*)")re");
    int keys = 0;
    for (std::string line; std::getline(in, line);) {
        const auto m = def.match(QString::fromStdString(line));
        if (!m.hasMatch() || m.captured(3).isEmpty()) continue;
        const QString caption = QString(m.captured(2)).remove('&');
        const QString wanted = m.captured(1) + " | " + caption;
        for (const QString& key : m.captured(3).split("; ")) {
            ++keys;
            bool found = false;
            for (const QString& row : rows)
                if (row.contains("<kbd>" + key.toHtmlEscaped() + "</kbd>") &&
                    plain(row).find(wanted.toStdString()) != std::string::npos)
                    found = true;
            EXPECT_TRUE(found) << "keys.html has no row with " << key.toStdString() << " and \""
                               << wanted.toStdString() << "\"";
        }
    }
    EXPECT_GT(keys, 30);
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    return out;
}

// Every command `nvl --help` lists has its section in the batch tool page, with the usage line
// `nvl COMMAND --help` gives, word for word.
TEST(Manual, TheBatchToolPageDocumentsEveryCommandAsNvlGivesIt) {
    const std::string nvl = std::string(NOTAVEL_BUILD_DIR) + "/src/cli/nvl";
    const std::string help = run("'" + nvl + "' --help 2>&1");
    const QString html = pageText("nvl.html");
    ASSERT_FALSE(html.isEmpty());
    const std::set<QString> anchors = anchorsOf(html);
    std::set<std::string> usages;
    static const QRegularExpression pre("<pre>(.*?)</pre>", QRegularExpression::DotMatchesEverythingOption);
    for (auto it = pre.globalMatch(html); it.hasNext();) usages.insert(plain(it.next().captured(1)));
    int commands = 0;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  nvl ", 0) != 0) continue;
        const std::string name = line.substr(6, line.find(' ', 6) - 6);
        ++commands;
        EXPECT_TRUE(anchors.count(QString::fromStdString(name))) << "nvl.html has no section #" << name;
        std::string usage = run("'" + nvl + "' " + name + " --help 2>&1");
        usage = usage.substr(0, usage.find('\n'));
        ASSERT_EQ(usage.rfind("usage: ", 0), 0u) << name << ": " << usage;
        EXPECT_TRUE(usages.count(usage.substr(7))) << "nvl.html does not show \"" << usage.substr(7) << "\"";
    }
    EXPECT_GT(commands, 15) << help;
}

} // namespace
} // namespace nv

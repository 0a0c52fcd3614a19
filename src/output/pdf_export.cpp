/*
 * Turns pages of the score into one PDF. WritePdf clamps a page range and hands the page numbers
 * to WritePdfPages. WritePdfPages checks the target and gets the shared music font. It then draws
 * each page with PaintPrintedPage, through a QPainter on a QPdfWriter, into a memory buffer, and
 * only after that hands the finished bytes to WriteOutputFile. Every failure is told through `ui`
 * and answered with false; a stop asked for by `progress` answers false without a message.
 */
#include "output/pdf_export.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/printed_page.h"
#include "render/headers_footers.h"
#include "render/smufl.h"

namespace nv::output {

namespace {
// Device units of the PDF writer per inch: fine enough that rounding never shows.
constexpr int kPdfResolution = 1200;
} // namespace

bool WritePdf(Score& score, const std::string& path, int first, int last, raster::GlyphSet&,
              const render::PrintInfo& info, UserDialogs& ui, const WriteOptions& options) {
    const int pages = score.staves.NumberOfPages();
    // Out-of-range ends are pulled in rather than refused: with 5 pages, first 0 and last 9 become
    // 1..5. First 4 and last 2 stay crossed and are refused below, as is a score with no pages.
    first = std::max(first, 1);
    last = std::min(last, pages);
    if (pages == 0 || first > last) {
        ui.show(MsgKind::Error, Message(msg::PdfNoPages));
        return false;
    }
    std::vector<int> list;
    for (int p = first; p <= last; ++p) list.push_back(p);
    return WritePdfPages(score, path, list, info, ui, {}, options);
}

bool WritePdfPages(Score& score, const std::string& path, const std::vector<int>& pages,
                   const render::PrintInfo& info, UserDialogs& ui,
                   const std::function<bool(int, int)>& progress, const WriteOptions& options) {
    if (pages.empty()) {
        ui.show(MsgKind::Error, Message(msg::PdfNoPages));
        return false;
    }
    // Refused targets (a folder, a device, a pipe, a read-only file) are refused before any page
    // is drawn.
    if (WriteError e = CheckOutputTarget(path, options)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        return false;
    }
    std::string error;
    // The font is fetched before any drawing, so a missing font stops the export with its own
    // error text.
    const render::SmuflFont* font = render::SmuflFont::Shared(&error);
    if (!font) {
        ui.show(MsgKind::Error, error);
        return false;
    }
    // The PDF is made in memory, and the safe writer puts it on disk, checking every byte.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const PageSetup& ps = score.page;
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Notavel 5"));
    // The title is the file name without its folders: "out/song.pdf" gives "song.pdf". With no
    // slash, find_last_of answers npos, npos + 1 wraps to 0, and the whole path is kept.
    pdf.setTitle(QString::fromStdString(path.substr(path.find_last_of('/') + 1)));
    pdf.setResolution(kPdfResolution);
    // Paper of the page setup's width and length in inches with zero margins, so the painter's
    // area covers the whole sheet.
    pdf.setPageLayout(
        QPageLayout(QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, std::string("no PDF device")));
        return false;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (progress && !progress(static_cast<int>(i), static_cast<int>(pages.size()))) {
            painter.end();
            return false; // stopped: the old file stays as it was
        }
        // The writer starts with one page open, so a new page is begun only from the second on; a
        // page listed twice is simply drawn twice.
        if (i > 0) pdf.newPage();
        PaintPrintedPage(painter, kPdfResolution, score, pages[i], *font, info);
    }
    if (!painter.end()) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, std::string("no PDF device")));
        return false;
    }
    file.close();
    const QByteArray& bytes = file.data();
    if (WriteError e = WriteOutputFile(
            path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), options)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        return false;
    }
    return true;
}

} // namespace nv::output

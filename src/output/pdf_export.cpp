#include "output/pdf_export.h"

#include <algorithm>
#include <cmath>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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

bool WritePdf(Score& score, const std::string& path, int first, int last, render::GlyphSet&,
              const render::PrintInfo& info, UserDialogs& ui) {
    const int pages = score.staves.NumberOfPages();
    first = std::max(first, 1);
    last = std::min(last, pages);
    if (pages == 0 || first > last) {
        ui.show(MsgKind::Error, Message(msg::PdfNoPages));
        return false;
    }
    std::vector<int> list;
    for (int p = first; p <= last; ++p) list.push_back(p);
    return WritePdfPages(score, path, list, info, ui);
}

bool WritePdfPages(Score& score, const std::string& path, const std::vector<int>& pages,
                   const render::PrintInfo& info, UserDialogs& ui, const std::function<bool(int, int)>& progress) {
    std::string error;
    const render::SmuflFont* font = render::SmuflFont::Shared(&error);
    if (!font) {
        ui.show(MsgKind::Error, error);
        return false;
    }
    if (pages.empty()) {
        ui.show(MsgKind::Error, Message(msg::PdfNoPages));
        return false;
    }
    // Written beside the target and renamed over it only when complete.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, file.errorString().toStdString()));
        return false;
    }
    const PageSetup& ps = score.page;
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Notavel 5"));
    pdf.setTitle(QString::fromStdString(path.substr(path.find_last_of('/') + 1)));
    pdf.setResolution(kPdfResolution);
    pdf.setPageLayout(
        QPageLayout(QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        file.cancelWriting();
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, std::string("no PDF device")));
        return false;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (progress && !progress(static_cast<int>(i), static_cast<int>(pages.size()))) {
            painter.end();
            file.cancelWriting();
            return false;
        }
        if (i > 0) pdf.newPage();
        PaintPrintedPage(painter, kPdfResolution, score, pages[i], *font, info);
    }
    painter.end();
    if (!file.commit()) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, file.errorString().toStdString()));
        return false;
    }
    return true;
}

} // namespace nv::output

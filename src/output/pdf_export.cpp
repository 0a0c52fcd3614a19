#include "output/pdf_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/safe_file.h"
#include "render/canvas.h"
#include "render/page_image.h"

namespace nv::output {

bool WritePdf(Score& score, const std::string& path, int first, int last, render::GlyphSet& glyphs,
              const render::PrintInfo& info, UserDialogs& ui, const WriteOptions& options) {
    const int pages = score.staves.NumberOfPages();
    first = std::max(first, 1);
    last = std::min(last, pages);
    if (pages == 0 || first > last) {
        ui.show(MsgKind::Error, Message(msg::PdfNoPages));
        return false;
    }
    // Refused targets (a folder, a device, a pipe, a read-only file) are refused before any page
    // is drawn.
    if (WriteError e = CheckOutputTarget(path, options)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        return false;
    }
    // The PDF is made in memory, and the safe writer puts it on disk, checking every byte.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const PageSetup& ps = score.page;
    // The printer bitmap has 3 pixels per unit and 32 / StvSiz units per inch.
    const double dpi = 96.0 / score.StvSiz;
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Notavel 5"));
    pdf.setTitle(QString::fromStdString(path.substr(path.find_last_of('/') + 1)));
    pdf.setResolution(static_cast<int>(std::lround(dpi)));
    pdf.setPageLayout(
        QPageLayout(QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
    QPainter painter;
    for (int page = first; page <= last; ++page) {
        QImage image = render::RenderPage(score, page, true, glyphs, render::Palette{}, ui, &info);
        if (image.isNull()) return false; // told through ui; the old file stays as it was
        if (page == first) {
            if (!painter.begin(&pdf)) {
                ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, std::string("no PDF device")));
                return false;
            }
        } else {
            pdf.newPage();
        }
        // The gutter is on the binding side: left of odd pages, and of every page when the score
        // does not use facing pages.
        const bool gutterLeft = !ps.Facing || (page % 2 == 1);
        const double left = ps.LeftM + (gutterLeft ? ps.GutM : 0.0);
        const double scale = pdf.resolution() / dpi; // device pixels per bitmap pixel
        QRectF target(left * pdf.resolution(), ps.TopM * pdf.resolution(), image.width() * scale,
                      image.height() * scale);
        painter.drawImage(target, image);
    }
    if (!painter.end()) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, std::string("no PDF device")));
        return false;
    }
    file.close();
    const QByteArray& bytes = file.data();
    if (WriteError e = WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                       options)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        return false;
    }
    return true;
}

} // namespace nv::output

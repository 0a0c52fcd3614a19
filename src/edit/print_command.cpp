// The Print command and the page picture commands of the score window.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include "edit/qt_editor_dialogs.h"
#include "edit/save_file_dialog.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/picture.h"
#include "output/print_score.h"
#include "output/printed_page.h"
#include "raster/glyph_set.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
#include "render/smufl.h"

namespace nv::edit {

namespace {

QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The progress box of one collated copy, with its Cancel button.
class ProgressBox : public output::PrintProgress {
public:
    explicit ProgressBox(QWidget* parent) : m_box(parent) {
        m_box.setWindowModality(Qt::WindowModal);
        m_box.setMinimumDuration(0);
        m_box.setAutoClose(false);
        m_box.setAutoReset(false);
    }
    void pass(int copy, int copies) override {
        m_box.setWindowTitle(copies == 1 ? qt(MessageText(msg::PrPrinting))
                                         : qt(Message(msg::PrPrintingCopy, copy, copies)));
    }
    bool page(const std::string& text, int sent, int total) override {
        m_box.setMaximum(std::max(total, 1));
        m_box.setValue(sent);
        m_box.setLabelText(qt(text));
        QApplication::processEvents();
        return !m_box.wasCanceled();
    }

private:
    QProgressDialog m_box;
};

raster::GlyphSet* Glyphs(UserDialogs& ui) {
    static std::unique_ptr<raster::GlyphSet> glyphs;
    if (!glyphs) {
        std::string error;
        const render::SmuflFont* font = render::SmuflFont::Shared(&error);
        if (!font) {
            ui.show(MsgKind::Error, error);
            return nullptr;
        }
        glyphs = std::make_unique<raster::GlyphSet>(*font);
    }
    return glyphs.get();
}

} // namespace

void QtEditorDialogs::print(Score& score, int currentPage, const std::string& fileName, UserDialogs& ui) {
    raster::GlyphSet* glyphs = Glyphs(ui);
    if (!glyphs) return;
    const int pages = score.staves.NumberOfPages();
    if (pages == 0) return;
    // A machine without a printer prints to a PDF file: printing is always offered.
    const bool anyPrinter = !QPrinterInfo::availablePrinters().isEmpty();
    QPrinter printer(QPrinter::HighResolution);
    if (!anyPrinter) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        QFileInfo info(QString::fromStdString(fileName));
        printer.setOutputFileName(info.absolutePath() + "/" + info.completeBaseName() + ".pdf");
    }
    const PageSetup& ps = score.page;
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                    ps.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                    QPageLayout::Inch));
    // A PDF file takes the score's own paper whole: only a real printer's paper and printable
    // area can cut a page, so only a printer is asked about.
    if (anyPrinter &&
        !output::CheckPageAgainstPrinter(score.page, output::RefreshPrinterMetrics(printer),
                                         QLocale::system().measurementSystem() == QLocale::MetricSystem, ui))
        return;

    QPrintDialog dialog(&printer, m_parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, pages);
    printer.setFromTo(1, pages);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    if (dialog.exec() != QDialog::Accepted) return;

    output::PrintRequest request;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        request.first = std::clamp(printer.fromPage(), 1, pages);
        request.last = std::clamp(printer.toPage(), request.first, pages);
        break;
    case QPrinter::CurrentPage:
        request.first = request.last = std::clamp(currentPage, 1, pages);
        break;
    default:
        request.first = 1;
        request.last = pages;
        break;
    }
    request.copies = printer.copyCount();
    request.collate = printer.collateCopies();
    request.driverCopies =
        printer.outputFormat() == QPrinter::NativeFormat && printer.supportsMultipleCopies();
    const output::PrintSwitches switches;
    const output::PrintPlan plan = output::PlanPrint(request, switches);
    ProgressBox progress(m_parent);
    // A printer gets the printer bitmap with the vector pass on top; a PDF file is vectors.
    const output::PageMethod method = printer.outputFormat() == QPrinter::PdfFormat
                                          ? output::PageMethod::Vector
                                          : output::PageMethod::Bitmap;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // A PDF file goes through the safe writer, as every file the program writes: a failed or
        // stopped print leaves the old file as it was.
        output::PrintPlannedToPdf(printer.outputFileName().toStdString(), printer.pageLayout(), score, plan,
                                  method, *glyphs, raster::PrintInfoNow(fileName), switches, progress, ui,
                                  fileName);
        return;
    }
    output::PrintPlanned(printer, score, plan, method, *glyphs, raster::PrintInfoNow(fileName), switches,
                         progress, ui, fileName);
}

void QtEditorDialogs::pagePicture(Score& score, int page, const std::optional<editcore::PictureBox>& marked,
                                  bool toClipboard, UserDialogs& ui) {
    raster::GlyphSet* glyphs = Glyphs(ui);
    if (!glyphs) return;
    const render::PrintInfo info = raster::PrintInfoNow("");
    // The printer bitmap's pixels, from the printable area's top-left.
    std::optional<output::PageBox> box;
    if (marked) {
        const double k = output::PrinterBitmapPixelsPerUnit(score);
        auto px = [k](int units) { return static_cast<int>(std::lround(units * k)); };
        box = output::PageBox{px(marked->left), px(marked->top), px(marked->right) - px(marked->left),
                              px(marked->bottom) - px(marked->top)};
    }
    if (toClipboard) {
        output::CopyPagePicture(score, page, box, *glyphs, info, ui);
        return;
    }
    // The name gets the extension of the type chosen in the dialog, whatever type that is.
    const QString filters = "Paintbrush PCX (*.pcx);;Windows bitmap BMP (*.bmp);;"
                            "Portable Network Graphics PNG (*.png);;Scalable Vector Graphics SVG (*.svg)";
    QString folder;
    if (!m_pictureFolder.empty() && QFileInfo(QString::fromStdString(m_pictureFolder)).isDir())
        folder = QString::fromStdString(m_pictureFolder);
    const QString name = AskSaveFileName(m_parent, "Save page as picture", folder, filters);
    if (name.isEmpty()) return;
    output::WritePagePicture(score, page, box, name.toStdString(), *glyphs, info, ui);
}

bool ExportPdf(QWidget* parent, Score& score, const std::string& path, const std::string& fileName,
               UserDialogs& ui) {
    raster::GlyphSet* glyphs = Glyphs(ui);
    if (!glyphs) return false;
    const int pages = score.staves.NumberOfPages();
    if (pages == 0) return false;
    // The paper is the score's own: a PDF file has no printer whose paper could differ.
    const PageSetup& ps = score.page;
    const QPageLayout layout(
        QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
        ps.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Inch);
    output::PrintRequest request;
    request.first = 1;
    request.last = pages;
    const output::PrintSwitches switches;
    ProgressBox progress(parent);
    const output::PrintOutcome outcome = output::PrintPlannedToPdf(
        path, layout, score, output::PlanPrint(request, switches), output::PageMethod::Vector, *glyphs,
        raster::PrintInfoNow(fileName), switches, progress, ui, fileName);
    return outcome.started && !outcome.failed && !outcome.cancelled;
}

} // namespace nv::edit

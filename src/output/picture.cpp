/*
 * Makes pictures of a printed page. The raster path takes the printer bitmap from PrinterBitmap,
 * crops it to the box and reduces it to one bit per pixel with black as colour 0, then encodes it
 * as PCX (by hand) or as PNG or BMP (through QImage). The SVG path draws the page as outlines with
 * PrintedPageSvg. WritePagePicture picks the kind, checks the target first and hands the bytes to
 * WriteOutputFile, while CopyPagePicture puts the same one-bit picture on the clipboard. Failures
 * are told through `ui` and answered with false or an empty result.
 */
#include "output/picture.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/printed_page.h"
#include "output/vector_canvas.h"
#include "raster/page_image.h"
#include "render/geometry.h"
#include "render/smufl.h"

namespace nv::output {

namespace {

// The extension after the last dot of the last path component, lower-cased. "Score.PNG" gives
// "png", while "take.2/score" gives empty because its dot lies before the slash, and "a." gives
// empty too.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Whether the box has an extent in both directions; tells the user when it has not.
bool boxHasThickness(const std::optional<PageBox>& box, UserDialogs& ui) {
    // No box means the whole page and always passes; only a box given with zero or negative width
    // or height fails.
    if (box && (box->width <= 0 || box->height <= 0)) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PicNoThickness)));
        return false;
    }
    return true;
}

// Stores a 16-bit value little-endian at `offset`: 600 becomes 0x58 then 0x02.
void putU16(QByteArray& out, int offset, int v) {
    out[offset] = static_cast<char>(v & 0xFF);
    out[offset + 1] = static_cast<char>((v >> 8) & 0xFF);
}

} // namespace

PictureKind PictureKindOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "pcx") return PictureKind::Pcx;
    if (ext == "bmp") return PictureKind::Bmp;
    if (ext == "png") return PictureKind::Png;
    if (ext == "svg") return PictureKind::Svg;
    return PictureKind::Unknown;
}

QImage PagePicture(Score& score, int page, const std::optional<PageBox>& box, raster::GlyphSet& glyphs,
                   const render::PrintInfo& info, UserDialogs& ui) {
    if (!boxHasThickness(box, ui)) return {};
    QImage grey = PrinterBitmap(score, page, info, ui);
    if (grey.isNull()) return {}; // told through ui
    if (box) {
        // A box reaching past the bitmap is cut to it; a box lying wholly outside leaves an empty
        // rectangle and is refused.
        const QRect r = QRect(box->x, box->y, box->width, box->height).intersected(grey.rect());
        if (r.isEmpty()) {
            ui.show(MsgKind::Error, std::string(MessageText(msg::PicNoThickness)));
            return {};
        }
        grey = grey.copy(r);
    }
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    if (mono.isNull()) {
        ui.show(MsgKind::Error, Message(msg::PicNoMemory, grey.width(), grey.height()));
        return {};
    }
    // Entry 0 black, 1 white, whatever the conversion chose.
    if (mono.colorCount() == 2 && qGray(mono.color(0)) > qGray(mono.color(1))) {
        // Inverting the bits and swapping the table together keep every pixel looking the same
        // while making bit 0 black, the order the rest of this code expects.
        mono.invertPixels();
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    // Dots per metre from dots per inch: 600 dpi gives lround(600 / 0.0254) = 23622, so PNG and
    // BMP carry the resolution.
    const int dpm = static_cast<int>(std::lround(kPrinterBitmapDpi / 0.0254));
    mono.setDotsPerMeterX(dpm);
    mono.setDotsPerMeterY(dpm);
    return mono;
}

QByteArray EncodePng(const QImage& picture) {
    // Only pictures not already one-bit or 8-bit grey are considered; a colour picture is written
    // as it is.
    const QImage written = picture.format() != QImage::Format_Mono &&
                                   picture.format() != QImage::Format_Grayscale8 && picture.allGray()
                               ? picture.convertToFormat(QImage::Format_Grayscale8)
                               : picture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!written.save(&buffer, "PNG")) return {};
    return bytes;
}

QByteArray EncodePcx(const QImage& picture, int dotsPerInch) {
    const QImage mono =
        picture.format() == QImage::Format_Mono
            ? picture
            : picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    const int w = mono.width(), h = mono.height();
    // Each line is rounded up to a whole number of 16-bit words. A width of 1001 pixels needs 126
    // bytes, and 1000 pixels need 125 bytes padded to 126.
    const int bytesPerLine = ((w + 15) / 16) * 2; // even, as the format asks
    // Ink is a one bit, paper a zero, as readers of one-bit pictures take them; the palette
    // says the same (white, then black) for those that read it.
    const bool inkIsOne = mono.colorCount() >= 2 && qGray(mono.color(1)) < qGray(mono.color(0));
    QByteArray out(128, '\0');
    out[0] = 0x0A; // ZSoft
    out[1] = 5;    // version 3.0 and later, with a palette
    out[2] = 1;    // run-length encoded
    out[3] = 1;    // bits per pixel
    putU16(out, 4, 0);
    putU16(out, 6, 0);
    putU16(out, 8, w - 1);
    putU16(out, 10, h - 1);
    putU16(out, 12, dotsPerInch);
    putU16(out, 14, dotsPerInch);
    // The first palette entry is white and the rest of the 48-byte header palette stays zero, so
    // the second entry is black.
    out[16] = out[17] = out[18] = static_cast<char>(0xFF);
    out[65] = 1; // planes
    putU16(out, 66, bytesPerLine);
    putU16(out, 68, 1); // colour or monochrome
    QByteArray line(bytesPerLine, '\0');
    out.reserve(128 + h * 8);
    const int rowBytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const uchar* row = mono.constScanLine(y);
        for (int i = 0; i < bytesPerLine; ++i) {
            uchar b = 0; // past the width: paper
            if (i < rowBytes) {
                b = inkIsOne ? row[i] : static_cast<uchar>(~row[i]);
                // The unused low bits of a partial last byte are cleared to paper: with 1001
                // pixels, w % 8 is 1, and the mask 0x80 keeps only the first bit.
                if (i == rowBytes - 1 && (w % 8)) b &= static_cast<uchar>(0xFF << (8 - w % 8));
            }
            line[i] = static_cast<char>(b);
        }
        for (int i = 0; i < bytesPerLine;) {
            int run = 1;
            while (i + run < bytesPerLine && run < 63 && line[i + run] == line[i]) ++run;
            const uchar b = static_cast<uchar>(line[i]);
            // A byte with its two top bits set would be read as a count, so even alone it is
            // written as a run of one: 0xC5 becomes 0xC1 0xC5.
            if (run > 1 || (b & 0xC0) == 0xC0) out += static_cast<char>(0xC0 | run);
            out += static_cast<char>(b);
            i += run;
        }
    }
    return out;
}

QByteArray PageSvg(Score& score, int page, const std::optional<PageBox>& box, const render::PrintInfo& info) {
    const render::SmuflFont* font = render::SmuflFont::Shared();
    if (!font) return {};
    // Texts in a face the SVG canvas's tables do not hold are measured as the printer sets them.
    class NoSink : public OutlineSink {
        void fillPath(const QPainterPath&, bool) override {}
    } none;
    const VectorCanvas texts(none, *font, render::DrawContext{});
    const std::string svg = render::PrintedPageSvg(score, page, box, font, info, nullptr, &texts);
    return QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
}

bool WritePagePicture(Score& score, int page, const std::optional<PageBox>& box, const std::string& path,
                      raster::GlyphSet& glyphs, const render::PrintInfo& info, UserDialogs& ui,
                      const WriteOptions& options, PictureKind kind) {
    // An explicit kind overrides the extension, so a file named without one can still be written.
    if (kind == PictureKind::Unknown) kind = PictureKindOf(path);
    if (kind == PictureKind::Unknown) {
        ui.show(MsgKind::Error, Message(msg::PicUnknownKind, path));
        return false;
    }
    // A target that cannot be written is refused before the page is drawn.
    if (WriteError e = CheckOutputTarget(path, options)) {
        ui.show(MsgKind::Error,
                std::string(MessageText(msg::PicCannotSave)) + "\n\n" + OutputErrorMessage(path, e));
        return false;
    }
    QByteArray bytes;
    if (kind == PictureKind::Svg) {
        // The SVG path checks the box and the font here because PageSvg answers empty bytes
        // without telling the user.
        if (!boxHasThickness(box, ui)) return false;
        if (!render::SmuflFont::Shared()) {
            ui.show(MsgKind::Error, std::string(MessageText(msg::PicCannotSave)));
            return false;
        }
        bytes = PageSvg(score, page, box, info);
    } else {
        const QImage picture = PagePicture(score, page, box, glyphs, info, ui);
        if (picture.isNull()) return false;
        if (kind == PictureKind::Pcx) {
            ui.status(std::string(MessageText(msg::PicSavingPcx)));
            bytes = EncodePcx(picture, kPrinterBitmapDpi);
        } else {
            bool saved = false;
            if (kind == PictureKind::Png) {
                bytes = EncodePng(picture);
                saved = !bytes.isEmpty();
            } else {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                saved = picture.save(&buffer, "BMP");
            }
            if (!saved) {
                ui.show(MsgKind::Error, std::string(MessageText(msg::PicCannotSave)));
                return false;
            }
        }
    }
    // Beside the target, renamed over it only when complete (the safe writer).
    if (WriteError e = WriteOutputFile(
            path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), options)) {
        ui.show(MsgKind::Error,
                std::string(MessageText(msg::PicCannotSave)) + "\n\n" + OutputErrorMessage(path, e));
        return false;
    }
    return true;
}

bool CopyPagePicture(Score& score, int page, const std::optional<PageBox>& box, raster::GlyphSet& glyphs,
                     const render::PrintInfo& info, UserDialogs& ui) {
    const QImage picture = PagePicture(score, page, box, glyphs, info, ui);
    if (picture.isNull()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PicClipboardFailed)));
        return false;
    }
    // The image is set as RGB32 rather than one bit. Reading it back is the only sign here that
    // the clipboard took it.
    clipboard->setImage(picture.convertToFormat(QImage::Format_RGB32));
    if (clipboard->image().isNull()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PicClipboardFailed)));
        return false;
    }
    return true;
}

} // namespace nv::output

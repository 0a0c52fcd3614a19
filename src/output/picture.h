// The printed page, or a box of it, as a picture: PCX, BMP or PNG at the printer bitmap's 600 dpi (one bit
// per pixel), SVG as outlines; or on the clipboard. The format follows the file's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>

#include "io/safe_file.h"
#include "render/svg_canvas.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
struct PrintInfo;
} // namespace nv::render
namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::output {

enum class PictureKind { Pcx, Bmp, Png, Svg, Unknown };
PictureKind PictureKindOf(const std::string& path);

// A box of the printed page in printer-bitmap pixels (600 to the inch) from the printable area's
// top-left.
using PageBox = render::PictureBox;

// The printed page (or the box of it) at printer resolution, ink black on white, one bit per
// pixel. A null image (the reason told through `ui`) when the box has no thickness or memory
// runs out.
QImage PagePicture(Score& score, int page, const std::optional<PageBox>& box, raster::GlyphSet& glyphs,
                   const render::PrintInfo& info, UserDialogs& ui);

// A one-bit picture as a PCX file: version 5, run-length encoded, one plane, with its
// resolution in the header.
QByteArray EncodePcx(const QImage& picture, int dotsPerInch);

// A picture as a PNG file; empty when it cannot be encoded. A picture in black, white and greys
// only is written as a grey image: a third of the bytes to filter and compress, a smaller file.
QByteArray EncodePng(const QImage& picture);

// The page or box as an SVG document (render::PrintedPageSvg), in printer-bitmap pixels.
QByteArray PageSvg(Score& score, int page, const std::optional<PageBox>& box, const render::PrintInfo& info);

// Writes the page or box to `path` ("-": standard output), the format chosen by its extension
// unless `kind` names one. The file is written beside the target and renamed over it when
// complete. Answers false, having told `ui`, when nothing was written.
bool WritePagePicture(Score& score, int page, const std::optional<PageBox>& box, const std::string& path,
                      raster::GlyphSet& glyphs, const render::PrintInfo& info, UserDialogs& ui,
                      const WriteOptions& options = {}, PictureKind kind = PictureKind::Unknown);

// Puts the page or box on the clipboard as an image.
bool CopyPagePicture(Score& score, int page, const std::optional<PageBox>& box, raster::GlyphSet& glyphs,
                     const render::PrintInfo& info, UserDialogs& ui);

} // namespace nv::output

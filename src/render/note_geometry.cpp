#include "render/note_geometry.h"

#include <cmath>

#include "render/geometry.h"

namespace nv::render {

double NoteScale(const NoteData& n, bool smallStave) {
    double k = IsCueSize(n) ? 5.0 / 8.0 : 1.0;
    return smallStave ? k * 5.0 / 8.0 : k;
}

double HeadHalfWidth(const NoteData& n, bool smallStave) {
    // Half widths of the font's heads in stave spaces.
    double sp;
    switch (n.Head) {
    case 1:
        sp = 0.58;
        break; // cross
    case 2:
        sp = 0.50;
        break; // diamond
    case 5:
        sp = 1.06;
        break; // slash
    case 6:
    case 8:
        sp = 0.625;
        break; // circles, radius five units
    case 7:
    case 9:
    case 10:
        sp = 0.5;
        break; // square, triangles
    default:
        sp = n.Duration == 0 ? 1.198 : n.Duration == 1 ? 0.844 : 0.59;
    }
    return sp * 8 * NoteScale(n, smallStave);
}

StemEdges StemEdgesOf(const Canvas& canvas, const NoteData& n, int x, int stemX, bool smallStave) {
    if (!canvas.highRes()) return {double(stemX), double(stemX + 1)};
    // The head is centred one unit right of the note's x; the stem's outer edge on the head's.
    const double centre = x + 1.0;
    const double hw = HeadHalfWidth(n, smallStave);
    if (IsStemUp(n)) {
        double right = std::round((centre + hw) * 3) / 3;
        return {right - 1, right};
    }
    double left = std::round((centre - hw) * 3) / 3;
    return {left, left + 1};
}

void DrawStem(Canvas& canvas, const StemEdges& e, int stemX, double y1, double y2, Colour c, bool xorMode) {
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (canvas.highRes()) {
        if (canvas.paperOnly() && c != Colour::Ink) return;
        // Corners included, as the printer's hairlines are.
        canvas.fillRect(e.left, top, e.right, bottom + 1.0 / 3, c, false);
        return;
    }
    DrawLine(canvas, stemX, static_cast<int>(std::lround(y1)), stemX, static_cast<int>(std::lround(y2)), -1,
             c, xorMode);
}

bool ObjectColour(const Canvas& canvas, const ScoreObject& o, Colour& c) {
    if (!o.Invisible) return true;
    if (canvas.paperOnly()) return false;
    if (c == Colour::Ink) c = Colour::Invisible;
    return true;
}

bool NoteColour(const Canvas& canvas, const ScoreObject& o, Colour& c) {
    if (o.Invisible) return ObjectColour(canvas, o, c);
    // The tint of modified notes is for the screen: printed, they are ink like the rest.
    if (c == Colour::Ink && !canvas.paperOnly() && o.note.DurModNum != o.note.DurModDen) c = Colour::Modnote;
    return true;
}

} // namespace nv::render

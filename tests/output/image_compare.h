// Comparing pictures of a page made by different routes (our bitmap, poppler's or librsvg's
// rasterising of our vectors), and running the outside tools that read our files.
#pragma once

#include <string>

#include <QImage>

namespace nv::test {

// Runs a shell command; its standard output, and its exit code in `code`.
std::string Shell(const std::string& command, int* code = nullptr);

struct InkMatch {
    long inkA = 0; // black pixels of the first picture
    long inkB = 0;
    long strayA = 0; // black pixels of the first with no black pixel of the second within the radius
    long strayB = 0;
    double strayFraction() const {
        const long ink = inkA + inkB;
        return ink == 0 ? 0 : double(strayA + strayB) / double(ink);
    }
};

// Thresholds both pictures at half grey and counts ink that the other picture has no ink near,
// within `radius` pixels. The pictures must be of one size.
InkMatch CompareInk(const QImage& a, const QImage& b, int radius = 2);

} // namespace nv::test

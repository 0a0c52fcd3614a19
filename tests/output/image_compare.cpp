/*
 * Runs shell commands and compares two pictures by their ink. `Shell` reads a command's whole
 * standard output through a pipe. `CompareInk` thresholds both pictures into 0/1 ink maps with
 * `inkOf`, widens each map with `grow`, then counts the ink of each picture that has no widened
 * ink of the other under it.
 */
#include "image_compare.h"

#include <cstdio>
#include <sys/wait.h>
#include <vector>

namespace nv::test {

std::string Shell(const std::string& command, int* code) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (code) *code = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // A command ended by a signal reports -1, the same as a failed popen.
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

namespace {

std::vector<unsigned char> inkOf(const QImage& image) {
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> ink(static_cast<size_t>(g.width()) * g.height());
    for (int y = 0; y < g.height(); ++y) {
        const uchar* row = g.constScanLine(y);
        // Ink is grey below 128, stored row by row as 0 or 1.
        for (int x = 0; x < g.width(); ++x) ink[static_cast<size_t>(y) * g.width() + x] = row[x] < 128;
    }
    return ink;
}

// For every pixel, whether some ink lies within the radius (a square neighbourhood).
std::vector<unsigned char> grow(const std::vector<unsigned char>& ink, int w, int h, int r) {
    // Two passes, first along rows and then down columns, give the square of side 2r+1. With r=2,
    // one ink pixel at (10,10) marks x 8..12, y 8..12.
    std::vector<unsigned char> rows(ink.size()), out(ink.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int dx = -r; dx <= r && !any; ++dx) {
                const int xx = x + dx;
                any = xx >= 0 && xx < w && ink[static_cast<size_t>(y) * w + xx];
            }
            rows[static_cast<size_t>(y) * w + x] = any;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int dy = -r; dy <= r && !any; ++dy) {
                const int yy = y + dy;
                any = yy >= 0 && yy < h && rows[static_cast<size_t>(yy) * w + x];
            }
            out[static_cast<size_t>(y) * w + x] = any;
        }
    return out;
}

} // namespace

InkMatch CompareInk(const QImage& a, const QImage& b, int radius) {
    InkMatch m;
    if (a.size() != b.size() || a.isNull()) {
        // Mismatched or null pictures give strayFraction 1/(1+0) = 1, so the comparison fails.
        m.inkA = m.strayA = 1;
        return m;
    }
    const int w = a.width(), h = a.height();
    const auto inkA = inkOf(a), inkB = inkOf(b);
    const auto nearA = grow(inkA, w, h, radius), nearB = grow(inkB, w, h, radius);
    for (size_t i = 0; i < inkA.size(); ++i) {
        m.inkA += inkA[i];
        m.inkB += inkB[i];
        m.strayA += inkA[i] && !nearB[i];
        m.strayB += inkB[i] && !nearA[i];
    }
    return m;
}

} // namespace nv::test

// The PDF as vectors: fonts embedded, text that can be found, and a page that poppler rasterises
// to what the printer bitmap shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include <QImage>

#include "image_compare.h"
#include "output_fixture.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

TEST(VectorPdf, EmbedsFontsKeepsTextAndMatchesThePrinterBitmap) {
    const std::string dir = TempDir("vector-pdf");
    const std::string score = SavedFixture(dir);
    NvlResult r = RunNvl("render '" + score + "' -o '" + dir + "/s.pdf'");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string fonts = Shell("pdffonts '" + dir + "/s.pdf'");
    EXPECT_NE(fonts.find("Bravura"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    // Every font embedded: the "emb" column, fifth from the right, says yes on every line.
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty()) continue;
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
        ASSERT_GE(w.size(), 6u) << line;
        EXPECT_EQ(w[w.size() - 5], "yes") << line;
        ++listed;
    }
    EXPECT_GE(listed, 2);
    EXPECT_NE(Shell("pdftotext '" + dir + "/s.pdf' -").find("Minuet in G"), std::string::npos);

    // Page 2, rasterised at the printer bitmap's resolution over the printable area.
    r = RunNvl("render '" + score + "' -o '" + dir + "/bitmap.png' --hires --page 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage bitmap(QString::fromStdString(dir + "/bitmap.png"));
    ASSERT_FALSE(bitmap.isNull());
    const double dpi = 600; // the printer bitmap's, whatever the stave size
    const int left = static_cast<int>(std::lround(0.5 * dpi)), top = left; // the default margins
    int code = 0;
    Shell("pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile -f 2 -l 2 -x " +
              std::to_string(left) + " -y " + std::to_string(top) + " -W " + std::to_string(bitmap.width()) +
              " -H " + std::to_string(bitmap.height()) + " '" + dir + "/s.pdf' '" + dir + "/poppler'",
          &code);
    ASSERT_EQ(code, 0);
    const QImage poppler(QString::fromStdString(dir + "/poppler.png"));
    ASSERT_EQ(poppler.size(), bitmap.size());
    const InkMatch m = CompareInk(bitmap, poppler, 2);
    EXPECT_GT(m.inkA, 10000);
    EXPECT_LT(m.strayFraction(), 0.01)
        << m.strayA << " + " << m.strayB << " stray of " << m.inkA << " + " << m.inkB;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test

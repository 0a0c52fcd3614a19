// Looks at the X screen for the end-to-end tests under Xvfb, where no other screenshot tool is
// installed.
//   screen_grab OUT.png        saves the whole screen as a PNG
//   screen_grab --page         prints "x y" of the score page's top left corner on the screen:
//                              the white page stands on a coloured background, so its corner is
//                              where the white run through the middle of the screen begins
//   screen_grab --key-latency KEYS RUNS
//                              presses KEYS (xdotool key names, comma-separated, taken in
//                              turn) RUNS times in all and times each from
//                              just before the key is sent to the first grab of the screen that
//                              differs from the one before it; prints each time, the median and
//                              the 90th percentile in milliseconds, and how long a grab takes
//   screen_grab --page-ink     succeeds once the page is there with ink on it: a dark pixel in
//                              its first 600 x 400 pixels (the first paint of a score)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

namespace {

bool white(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// The top left corner of the page; false when there is no page on the screen. The page's left
// edge is where white follows the background on the middle row (music may cross that row a few
// pixels further in), or else where a white run begins.
bool pageCorner(const QImage& image, int& left, int& top) {
    int y = image.height() / 2;
    left = -1;
    const QRgb background = image.pixel(0, y);
    for (int x = 1; x + 20 < image.width() && left < 0; ++x)
        if (background != qRgb(255, 255, 255) && white(image, x, y) && image.pixel(x - 1, y) == background &&
            white(image, x + 1, y) && white(image, x + 2, y))
            left = x;
    for (int x = 0; x + 20 < image.width() && left < 0; ++x) {
        bool run = true;
        for (int k = 0; k < 20 && run; ++k) run = white(image, x + k, y);
        if (run) left = x;
    }
    if (left < 0) return false;
    top = y;
    while (top > 0 && white(image, left + 2, top - 1)) --top;
    return true;
}

int findPage(const QImage& image) {
    int left = 0, top = 0;
    if (!pageCorner(image, left, top)) return 1;
    std::printf("%d %d\n", left, top);
    return 0;
}

int pageInked(const QImage& image) {
    int left = 0, top = 0;
    if (!pageCorner(image, left, top)) return 1;
    for (int y = top; y < std::min(image.height(), top + 400); ++y)
        for (int x = left; x < std::min(image.width(), left + 600); ++x)
            if (qGray(image.pixel(x, y)) < 96) return 0;
    return 1;
}

} // namespace

// Key to screen, seen from outside: the key sent through the X server's test extension (by
// xdotool), the screen grabbed until it changes.
int keyLatency(QScreen* screen, const char* keyList, int runs) {
    const QStringList keys = QString::fromLocal8Bit(keyList).split(',');
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> times, grabs;
    for (int i = 0; i < runs; ++i) {
        const QImage before = screen->grabWindow(0).toImage();
        const auto t0 = Clock::now();
        if (QProcess::execute("xdotool", {"key", "--clearmodifiers", keys[i % keys.size()]}) != 0) return 1;
        double took = -1;
        while (took < 0 && ms(Clock::now() - t0) < 2000) {
            const auto g0 = Clock::now();
            const QImage now = screen->grabWindow(0).toImage();
            grabs.push_back(ms(Clock::now() - g0));
            if (now != before) took = ms(Clock::now() - t0);
        }
        if (took < 0) {
            std::fprintf(stderr, "run %d: the screen did not change\n", i + 1);
            continue;
        }
        times.push_back(took);
        std::printf("run %d (%s): %.1f ms\n", i + 1, qPrintable(keys[i % keys.size()]), took);
        // The window settles (the Space after a letter, say) before the next key.
        QThread::msleep(100);
    }
    if (times.empty()) return 1;
    auto at = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    };
    std::printf("median %.1f ms, p90 %.1f ms over %zu keys; a grab takes %.1f ms (median)\n", at(times, 0.5),
                at(times, 0.9), times.size(), at(grabs, 0.5));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--key-latency") == 0) {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? keyLatency(screen, argv[2], std::atoi(argv[3])) : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_grab OUT.png | --page | --page-ink\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    QPixmap shot = screen->grabWindow(0);
    if (std::strcmp(argv[1], "--page") == 0)
        return findPage(shot.toImage().convertToFormat(QImage::Format_RGB32));
    if (std::strcmp(argv[1], "--page-ink") == 0)
        return pageInked(shot.toImage().convertToFormat(QImage::Format_RGB32));
    return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}

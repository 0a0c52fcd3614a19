// Looks at the X screen for the end-to-end tests under Xvfb, where no other screenshot tool is
// installed.
//   screen_grab OUT.png        saves the whole screen as a PNG
//   screen_grab --page         prints "x y" of the score page's top left corner on the screen:
//                              the white page stands on a coloured background, so its corner is
//                              where the white run through the middle of the screen begins
//   screen_grab --page-ink     succeeds once the page is there with ink on it: a dark pixel in
//                              its first 600 x 400 pixels (the first paint of a score)
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

bool white(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// The top left corner of the page; false when there is no page on the screen.
bool pageCorner(const QImage& image, int& left, int& top) {
    int y = image.height() / 2;
    left = -1;
    for (int x = 0; x + 20 < image.width(); ++x) {
        bool run = true;
        for (int k = 0; k < 20 && run; ++k) run = white(image, x + k, y);
        if (run) {
            left = x;
            break;
        }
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

int main(int argc, char** argv) {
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

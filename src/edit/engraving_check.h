// "Check engraving": the places where the printed ink of two objects collides, as nvl lint lists
// them, in a window beside the score. Choosing a row shows the place and gives the object the
// focus; "Check again" checks the score as it is now.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "render/ink_check.h"

class QLabel;
class QTreeWidget;

namespace nv {
struct Score;
}

namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::edit {

class EngravingCheckWindow : public QDialog {
    Q_OBJECT
public:
    // `score` answers the score to check (null when there is none); `show` is told the object
    // and the place of the row chosen.
    EngravingCheckWindow(std::function<Score*()> score, raster::GlyphSet& glyphs,
                         std::function<void(int stave, int slot, int x, int y)> show, QWidget* parent);

    // Checks the score again and lists what is found.
    void check();
    int rows() const;

private:
    void chosen();

    std::function<Score*()> m_score;
    raster::GlyphSet& m_glyphs;
    std::function<void(int, int, int, int)> m_show;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_list = nullptr;
    std::vector<render::Collision> m_found;
};

} // namespace nv::edit

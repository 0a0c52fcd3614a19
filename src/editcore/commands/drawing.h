// The drawing modes as one unit over the edit context: texts and lyrics typed at a caret,
// symbols, lines, curves, hairpins and shapes placed with the mouse. The unit keeps the tools'
// settings between uses and what is being drawn; each stored object goes through the context's
// change on the current stave (the header stave on the header and footer screens).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "editcore/ports.h"
#include "model/fonts.h"
#include "model/object.h"

namespace nv {
struct Score;
} // namespace nv

namespace nv::editcore {

class EditContext;
struct EditorState;

// The tools of the drawing modes' tool bars.
enum class Tool : uint8_t {
    TextComplete,
    TextAbort,
    TextCentre,
    Bold,
    Italic,
    Underline,
    Transposable,
    Immobile,
    Boxed,
    Global,
    FontSize, // value: points
    LyricToggle,
    LineThickness, // value 0..5
    LineStyle,     // value 0 solid, 1 dashed, 2 wavy, 3 with break
    LineLegs,
    DotSpacing, // value 3..50
    CurveThickness,
    CurveSolid,
    CurveDotted,
    CurveEditorial,
    CurveEnd,
    HairpinThickness, // value 0..3
    EndMode,
};

// The settings of the drawing modes, kept between uses, and what is being drawn.
struct DrawingState {
    // Text: the top left of the text's line box, its font and attribute byte.
    PagePoint origin;
    int lineStartX = 0;
    FontRecord font;
    bool fontChosen = false;
    uint8_t flags = 0;
    // Lyrics: syllables stored so far, where the last ended, whether it asked for a hyphen.
    int lyricSyllables = 0;
    int previousEnd = 0;
    bool previousHyphen = false;
    bool hyphenPending = false;
    // The stave the verse being typed was kept for Undo on (0: not yet).
    int lyricUndoStave = 0;
    // Lines and hairpins being dragged; shapes between their clicks.
    bool dragging = false;
    PagePoint start;
    PagePoint end;
    std::optional<PagePoint> shapeAnchor;
    int lineThickness = 1;
    int lineStyle = 0;
    int dotSpacing = 5;
    int legDirection = 0; // 0 down, 1 up, 2 left, 3 right
    int legEnds = 0;      // 0 neither, 1 both, 2 left, 3 right
    int legLength = 10;
    // Curves: the points clicked so far.
    std::vector<PagePoint> points;
    int curveThickness = 1;
    int curveStyle = 0;
    int hairpinThickness = 1;
    // Symbols follow the pointer; the trill's repeats.
    PagePoint symbolAt;
    int symbolRepeats = 0;
};

class DrawingTools {
public:
    // Text sizes from the window; without them an average letter of half an em.
    void setTextMetrics(const TextMetrics& metrics);
    const TextMetrics* textMetrics() const { return m_textMetrics; }
    const DrawingState& state() const { return m_drawing; }
    const std::string& typedText() const { return m_typedText; }
    bool lyric() const { return m_lyric; }
    const FontRecord& font() const;

    // Entering and leaving the modes: the settings a mode starts from, Text's caret (at the
    // cursor coming from Music, else at the pointer), what Text leaves behind on the way to Music.
    void start(EditContext& ctx, EditMode mode);
    void enterText(EditContext& ctx, EditMode old, PagePoint mouse);
    void startLyric(EditContext& ctx);
    void setLyric(bool on) { m_lyric = on; }
    void leave();
    // Whether a line, shape or curve is under way.
    bool underWay() const { return m_drawing.dragging || m_drawing.shapeAnchor.has_value(); }
    bool curveStarted() const { return !m_drawing.points.empty(); }

    // The symbol and shape chosen for their modes; a chosen symbol is explained to beginners.
    std::optional<SymbolChoice>& symbol() { return m_symbol; }
    std::optional<ShapeChoice>& shape() { return m_shape; }
    void explainSymbol(EditContext& ctx, SymbolChoice& choice);

    // Text mode: the keys, Enter (with Ctrl a new line under it), giving the text up.
    void key(EditContext& ctx, const KeyEvent& e);
    void completeText(EditContext& ctx, bool newLine);
    void abandonText(EditContext& ctx);
    // The keys of the mouse modes (Enter places or finishes; Space and Backspace lengthen the
    // trill); false for a key they do not take.
    bool modeKey(EditContext& ctx, const KeyEvent& e, PagePoint mouse);
    // The pointer in the drawing modes: false for a press no drawing mode takes.
    bool press(EditContext& ctx, const MouseEvent& e);
    void move(EditContext& ctx, const MouseEvent& e);
    void release(EditContext& ctx, const MouseEvent& e);
    // Esc in Curve mode: the curve is stored with the points given.
    void storeCurve(EditContext& ctx);

    void tool(EditContext& ctx, Tool which, int value);
    void setFont(EditContext& ctx, const FontRecord& font);

    // What is being made, to be drawn grey: objects as they would be stored after the last one of
    // `stave`.
    std::vector<ScoreObject> previewObjects(const Score* score, const EditorState& state, int& stave) const;

private:
    TextSize measure(const FontRecord& font, std::string_view cp1252) const;
    // Where a text typed at `baseline` has its top: the caret and the click mark the baseline.
    PagePoint textTopAt(PagePoint baseline) const;
    static PagePoint clampToStave(const EditorState& state, PagePoint p);
    void typeCharacter(EditContext& ctx, char32_t c, const Mods& mods);
    void redrawText(EditContext& ctx);
    std::vector<ScoreObject> textPieces(const std::string& text, PagePoint at, int fontNumber,
                                        ObjectType type, int firstSlot) const;
    bool storeText(EditContext& ctx, const std::string& text, PagePoint at);
    void storeSyllable(EditContext& ctx);
    void moveText(EditContext& ctx, int dx, int dy);
    void centreText(EditContext& ctx);
    ScoreObject lineObject() const;
    ScoreObject hairpinObject() const;
    ScoreObject shapeObject() const;
    ScoreObject symbolObject() const;
    bool appendDrawn(EditContext& ctx, const ScoreObject& o);
    void placeSymbol(EditContext& ctx);
    void addCurvePoint(EditContext& ctx, PagePoint p);
    std::vector<ScoreObject> curveObjects(int firstSlot) const;
    void storeShape(EditContext& ctx);
    void applyToFocusLine(EditContext& ctx);

    DrawingState m_drawing;
    std::string m_typedText;
    PagePoint m_caret;
    bool m_lyric = false;
    std::optional<SymbolChoice> m_symbol;
    std::optional<ShapeChoice> m_shape;
    const TextMetrics* m_textMetrics = nullptr;
};

} // namespace nv::editcore

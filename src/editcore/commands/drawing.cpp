// The drawing modes: texts and lyrics typed at a caret, symbols, lines, curves, hairpins and
// shapes placed with the mouse, each attached to the current stave within its attach range.
// What is being made is shown grey as preview objects until it is stored.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editcore/commands/drawing.h"
#include "editcore/edit_context.h"
#include "editcore/entry_rules.h"
#include "model/encoding.h"
#include "model/fonts.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

constexpr char kHardSpace = 30;
constexpr int kMaxCurvePoints = 100;
constexpr int kLyricGap = 8;   // from the stave's lowest ink to the top of the lyric line
constexpr int kLyricSpace = 8; // a line space of a normal stave
constexpr int kTrillStep = 8;  // one repeat of the trill's wavy line
// Text typed beyond this many characters is worth a question before it is thrown away.
constexpr size_t kShortText = 6;
// F9 from Music mode: the text's baseline a line space above the top stave line, clear of it.
constexpr int kTextAboveStave = 24; // from the centre line, three normal line spaces

// Glyph codes drawn centred on the stave: barline-like and whole-stave symbols.
bool centredSymbol(int glyph) {
    return glyph == 70 || glyph == 137 || (glyph >= 224 && glyph <= 226) || glyph == 227;
}

} // namespace

// A chosen symbol: its hint, and a word of warning for notes and accidentals placed as symbols.
void DrawingTools::explainSymbol(EditContext& ctx, SymbolChoice& choice) {
    int g = choice.glyph;
    bool note =
        (g >= 21 && g <= 35) || (g >= 57 && g <= 64) || (g >= 79 && g <= 102) || (g >= 148 && g <= 156);
    bool accidental = (g >= 44 && g <= 48) || (g >= 121 && g <= 123) || g == 228 || g == 229;
    if (ctx.options.userLevel < 3 && note)
        ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::SymbolIsNote)) +
                                                std::string(MessageText(msg::SymbolIsNoteDetail)));
    if (ctx.options.userLevel < 3 && accidental)
        ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::SymbolIsAccidental)) +
                                                std::string(MessageText(msg::SymbolIsAccidentalDetail)));
    if (choice.instruction < 0) return;
    choice.instruction = g == 180           ? msg::InstrSymbolTrill
                         : centredSymbol(g) ? msg::InstrSymbolCentred
                                            : msg::InstrSymbol;
}

void DrawingTools::setTextMetrics(const TextMetrics& metrics) {
    m_textMetrics = &metrics;
}

TextSize DrawingTools::measure(const FontRecord& font, std::string_view cp1252) const {
    if (m_textMetrics) return m_textMetrics->measure(font, cp1252);
    // Without the window's fonts: an average letter of half an em.
    double em = std::max<int>(font.Size, 1) * 4.0 / 3.0;
    return {static_cast<int>(std::lround(em * 0.5 * static_cast<double>(cp1252.size()))),
            static_cast<int>(std::lround(em * 1.15)), static_cast<int>(std::lround(em * 0.9))};
}

PagePoint DrawingTools::textTopAt(PagePoint baseline) const {
    const TextSize line = measure(m_drawing.font, "A");
    const int ascent = line.ascent > 0 ? line.ascent : line.height * 4 / 5;
    return {baseline.x, baseline.y - ascent};
}

const FontRecord& DrawingTools::font() const {
    return m_drawing.font;
}

PagePoint DrawingTools::clampToStave(const EditorState& state, PagePoint p) {
    if (state.CurrentStave == 0) return p;
    return {p.x, std::clamp(p.y, state.AttachTop, state.AttachBottom)};
}

// The drawing modes' entry work beyond the mode machine's.
void DrawingTools::start(EditContext& ctx, EditMode mode) {
    DrawingState& d = m_drawing;
    if (UsesAttachRange(mode)) ctx.staveLayoutChanged();
    d.points.clear();
    d.dragging = false;
    d.shapeAnchor.reset();
    d.symbolRepeats = 0;
    d.lyricSyllables = 0;
    d.lyricUndoStave = 0;
    d.hyphenPending = false;
    switch (mode) {
    case EditMode::Text: {
        if (!d.fontChosen) {
            d.font = ctx.score.fonts.used(1) ? ctx.score.fonts[1] : DefaultFont();
            d.fontChosen = true;
        }
        d.flags = 0;
        d.origin = textTopAt(m_caret);
        d.lineStartX = d.origin.x;
        break;
    }
    case EditMode::Line:
        d.lineThickness = std::clamp(ctx.options.lineWidth, 0, 5);
        break;
    case EditMode::Curve:
        d.curveThickness = std::clamp(ctx.options.curveDepth, 0, 5);
        break;
    default:
        break;
    }
}

// Lyric mode starts under the stave's first note, just below the lowest ink of the stave: its
// bottom line, the heads of its lowest notes and the stems pointing down. The caret's y is the top
// of the lyric line, so the syllables hang under the stave they belong to, clear of the next.
void DrawingTools::startLyric(EditContext& ctx) {
    if (ctx.state.CurrentStave < 1) return;
    const Stave& st = ctx.score.staves[ctx.state.CurrentStave];
    int firstX = -1;
    int lowest = st.Ycoord + 2 * kLyricSpace;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote()) continue;
        if (firstX < 0 || o.X < firstX) firstX = o.X;
        NoteData n = o.note;
        ResolveStem(n);
        const int stemDown = n.Stem == 1 && n.Duration >= 2 ? 7 * kLyricSpace / 2 : 0;
        lowest = std::max<int>(lowest, o.Y + std::max(kLyricSpace / 2 + 1, stemDown));
    }
    m_drawing.origin =
        clampToStave(ctx.state, {firstX >= 0 ? firstX : ctx.state.CursorX, lowest + kLyricGap});
    m_drawing.lineStartX = m_drawing.origin.x;
    m_drawing.lyricSyllables = 0;
    m_drawing.lyricUndoStave = 0;
    ctx.redrawStaves(ctx.state.CurrentStave, ctx.state.CurrentStave);
}

// A character typed in Text mode, as Unicode; characters scores cannot store are refused.
void DrawingTools::typeCharacter(EditContext& ctx, char32_t c, const Mods& mods) {
    DrawingState& d = m_drawing;
    if (mods.ctrl) {
        switch (c >= U'a' && c <= U'z' ? c - 32 : c) {
        case U'S':
            m_typedText.push_back(27);
            break;
        case U'N':
            m_typedText.push_back(28);
            break;
        case U'F':
        case U'V':
            m_typedText.push_back(29);
            break;
        case U'C':
            m_typedText.push_back(static_cast<char>(169));
            break;
        case U'B':
            d.font.Style ^= fontstyle::Bold;
            break;
        case U'I':
            d.font.Style ^= fontstyle::Italic;
            break;
        case U'U':
            d.font.Style ^= fontstyle::Underline;
            break;
        case U'T':
            d.flags ^= textflag::Transposable;
            break;
        case U'[':
            d.font.Size = static_cast<uint16_t>(std::max(3, d.font.Size - 1));
            break;
        case U']':
            d.font.Size = static_cast<uint16_t>(d.font.Size + 1);
            break;
        default:
            return;
        }
        redrawText(ctx);
        return;
    }
    if (m_lyric && (c == U'-' || c == U' ')) {
        if (c == U'-') d.hyphenPending = true;
        storeSyllable(ctx);
        return;
    }
    if (c == U' ') {
        // A hard space keeps words together: Ctrl gives the other kind than the option, and
        // boxed text has only hard spaces.
        bool hard = ctx.options.hardSpace != mods.ctrl || (d.flags & textflag::Boxed);
        m_typedText.push_back(hard ? kHardSpace : ' ');
        redrawText(ctx);
        return;
    }
    std::string utf8;
    char32_t v = c;
    if (v < 0x80) {
        utf8 += static_cast<char>(v);
    } else if (v < 0x800) {
        utf8 += static_cast<char>(0xC0 | (v >> 6));
        utf8 += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (v >> 12));
        utf8 += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (v >> 18));
        utf8 += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (v & 0x3F));
    }
    std::string bytes;
    if (c < 32 || !Utf8ToCp1252(utf8, bytes)) {
        ctx.ports.ui.show(MsgKind::Warning, Message(msg::TextNotInCharacterSet, utf8));
        return;
    }
    m_typedText += bytes;
    redrawText(ctx);
}

void DrawingTools::abandonText(EditContext& ctx) {
    if (ctx.options.userLevel <= 2 && m_typedText.size() > kShortText) {
        Answer a = ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::AbortTextMode)),
                                    Buttons::YesNo, Answer::No);
        if (a != Answer::Yes) return;
    }
    m_typedText.clear();
    ctx.setMode(IsHeadFoot(ctx.state.PreviousMode) ? ctx.state.PreviousMode : EditMode::Music);
}

void DrawingTools::enterText(EditContext& ctx, EditMode old, PagePoint mouse) {
    m_typedText.clear();
    if (old == EditMode::Music && ctx.state.CurrentStave > 0)
        m_caret = {ctx.state.CursorX, ctx.score.staves[ctx.state.CurrentStave].Ycoord - kTextAboveStave};
    else
        m_caret = mouse;
    ctx.out.warpBy = std::pair{m_caret.x - mouse.x, m_caret.y - mouse.y};
    ctx.showInstruction(msg::InstrText);
}

void DrawingTools::leave() {
    m_typedText.clear();
    m_lyric = false;
}

void DrawingTools::redrawText(EditContext& ctx) {
    if (ctx.state.CurrentStave >= 1)
        ctx.redrawStaves(ctx.state.CurrentStave, ctx.state.CurrentStave);
    else
        ctx.redrawPage();
}

// The pieces a text becomes: one text, however many words, is one object that drags, nudges and
// deletes as one: a first piece at the start of its first word continued in linked pieces of ten
// characters, its spaces kept. Slots are numbered from `firstSlot`.
std::vector<ScoreObject> DrawingTools::textPieces(const std::string& text, PagePoint at, int fontNumber,
                                                  ObjectType type, int firstSlot) const {
    std::vector<ScoreObject> out;
    std::vector<int> starts;
    std::vector<std::string> words;
    const size_t from = text.find_first_not_of(' ');
    if (from != std::string::npos) {
        words.push_back(text.substr(from, text.find_last_not_of(' ') + 1 - from));
        starts.push_back(static_cast<int>(from));
    }
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        int x = at.x + measure(m_drawing.font, text.substr(0, static_cast<size_t>(starts[w]))).width;
        const ScoreObject head = TextHead(type, x, at.y, fontNumber, static_cast<uint8_t>(m_drawing.flags));
        const size_t wordStart = out.size();
        for (const ScoreObject& piece : SplitTextPieces(head, word)) {
            int slot = firstSlot + static_cast<int>(out.size());
            if (out.size() > wordStart) out.back().text.NextPiece = static_cast<uint8_t>(slot);
            out.push_back(piece);
        }
    }
    return out;
}

// Stores typed text on the current stave (the header stave in the header and footer screens).
// The whole text must fit: nothing is stored when it does not.
bool DrawingTools::storeText(EditContext& ctx, const std::string& text, PagePoint at) {
    int s = ctx.state.CurrentStave;
    if (s < 0 || s > ctx.score.Nstaves()) return false;
    bool head = s == 0;
    ObjectType type =
        !head ? ObjectType::Text
              : (ctx.state.PreviousMode == EditMode::Foot ? ObjectType::Footertext : ObjectType::Headertext);
    Stave& st = ctx.score.staves[s];
    std::vector<ScoreObject> pieces = textPieces(text, at, 0, type, st.Nobjec + 1);
    if (pieces.empty()) return true;
    if (st.Nobjec + static_cast<int>(pieces.size()) > kMaxEditObjects) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TextTooComplex)));
        return false;
    }
    auto store = [&] {
        int font = ctx.score.fonts.AddFont(m_drawing.font, ctx.ports.ui);
        ctx.score.fonts.setUsed(font);
        for (ScoreObject& o : pieces) {
            o.text.FontNumber = static_cast<uint8_t>(font);
            st.Objects[++st.Nobjec] = o;
        }
        if (s >= 1) TidyStave(ctx.score.staves, s, false);
    };
    // A verse of lyrics typed in one go is one step of Undo: its stave is kept once, before its
    // first syllable.
    if (!m_lyric || m_drawing.lyricUndoStave != s)
        ctx.change(StaveScope::stave(s), store);
    else
        store();
    if (m_lyric) m_drawing.lyricUndoStave = s;
    redrawText(ctx);
    return true;
}

// Enter (or the tick button): the text is stored and the mode ends; with Ctrl a new line starts
// under it instead.
void DrawingTools::completeText(EditContext& ctx, bool newLine) {
    DrawingState& d = m_drawing;
    if (m_lyric) {
        storeSyllable(ctx);
        if (!newLine) {
            m_typedText.clear();
            ctx.setMode(EditMode::Music);
        }
        return;
    }
    std::string text = m_typedText;
    bool ok = text.empty() || storeText(ctx, text, d.origin);
    m_typedText.clear();
    if (newLine && ok) {
        int height = measure(d.font, text.empty() ? std::string("X") : text).height;
        d.origin = clampToStave(ctx.state, {d.lineStartX, d.origin.y + height});
        redrawText(ctx);
        return;
    }
    ctx.setMode(IsHeadFoot(ctx.state.PreviousMode) ? ctx.state.PreviousMode : EditMode::Music);
}

// A lyric syllable ends at a space or hyphen: stored under its note, and the caret jumps to
// the next note; a hyphen is set midway between a syllable and the next.
void DrawingTools::storeSyllable(EditContext& ctx) {
    DrawingState& d = m_drawing;
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    if (!m_typedText.empty()) {
        int width = measure(d.font, m_typedText).width;
        PagePoint at{d.origin.x - width / 2, d.origin.y};
        if (d.previousHyphen && d.lyricSyllables > 0) {
            int mid = (d.previousEnd + at.x) / 2 - measure(d.font, "-").width / 2;
            storeText(ctx, "-", {mid, d.origin.y});
        }
        if (!storeText(ctx, m_typedText, at)) return;
        d.previousEnd = at.x + width;
        d.previousHyphen = d.hyphenPending;
        ++d.lyricSyllables;
    }
    d.hyphenPending = false;
    m_typedText.clear();
    // The next note more than ten units to the right.
    const Stave& st = ctx.score.staves[s];
    int next = -1;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.isNote() && o.X > d.origin.x + 10 && (next < 0 || o.X < next)) next = o.X;
    }
    d.origin.x = next >= 0 ? next : d.origin.x + 10;
    redrawText(ctx);
}

void DrawingTools::moveText(EditContext& ctx, int dx, int dy) {
    m_drawing.origin = clampToStave(ctx.state, {m_drawing.origin.x + dx, m_drawing.origin.y + dy});
    redrawText(ctx);
}

void DrawingTools::centreText(EditContext& ctx) {
    int width = measure(m_drawing.font, m_typedText).width;
    int pageWidth = static_cast<int>(std::lround(ctx.score.page.musicWidth() * ctx.score.unitsPerInch()));
    m_drawing.origin.x = (pageWidth - width) / 2;
    redrawText(ctx);
}

// The keys of Text mode.
void DrawingTools::key(EditContext& ctx, const KeyEvent& e) {
    switch (e.key) {
    case Key::Character:
        typeCharacter(ctx, e.ch, e.mods);
        break;
    case Key::Space:
        typeCharacter(ctx, U' ', e.mods);
        break;
    case Key::Backspace:
        if (!m_typedText.empty()) m_typedText.pop_back();
        redrawText(ctx);
        break;
    case Key::Left:
    case Key::Right:
        moveText(ctx, (e.key == Key::Right ? 1 : -1) * (e.mods.ctrl ? 10 : 1), 0);
        break;
    case Key::Up:
    case Key::Down:
        moveText(ctx, 0, (e.key == Key::Down ? 1 : -1) * (e.mods.ctrl ? 5 : 1));
        break;
    default:
        break;
    }
}

// The pointer in the drawing modes.
bool DrawingTools::press(EditContext& ctx, const MouseEvent& e) {
    DrawingState& d = m_drawing;
    PagePoint p = clampToStave(ctx.state, e.page);
    switch (ctx.state.Mode) {
    case EditMode::Text:
        if (e.button == Button::Left) {
            // A text stands on the point clicked; a lyric line hangs from it.
            d.origin = m_lyric ? p : textTopAt(p);
            d.lineStartX = p.x;
            redrawText(ctx);
        }
        return true;
    case EditMode::Symbol:
        if (e.button == Button::Left)
            placeSymbol(ctx);
        else if (e.button == Button::Right)
            ctx.setMode(EditMode::Music);
        return true;
    case EditMode::Line:
        if (e.button == Button::Left) {
            d.dragging = true;
            d.start = d.end = p;
            ctx.showInstruction(msg::InstrLineDrag);
        } else if (e.button == Button::Right) {
            ctx.setMode(EditMode::Music);
        }
        return true;
    case EditMode::Hairpin:
        if (e.button == Button::Left) {
            d.dragging = true;
            d.start = d.end = p;
        } else if (e.button == Button::Right) {
            d.dragging = false;
            ctx.setMode(EditMode::Music);
        }
        return true;
    case EditMode::Curve:
        if (e.button == Button::Left) {
            addCurvePoint(ctx, p);
        } else if (e.button == Button::Right) {
            storeCurve(ctx);
        }
        return true;
    case EditMode::Drawing:
        if (e.button == Button::Right) {
            d.shapeAnchor.reset();
            ctx.setMode(EditMode::Music);
        } else if (e.button == Button::Left) {
            if (!d.shapeAnchor) {
                d.shapeAnchor = p;
                d.end = p;
            } else {
                d.end = e.page;
                storeShape(ctx);
            }
        }
        return true;
    default:
        return false;
    }
}

void DrawingTools::move(EditContext& ctx, const MouseEvent& e) {
    DrawingState& d = m_drawing;
    switch (ctx.state.Mode) {
    case EditMode::Symbol: {
        PagePoint p = clampToStave(ctx.state, e.page);
        if (m_symbol && (e.mods.shift || centredSymbol(m_symbol->glyph)) && ctx.state.CurrentStave >= 1)
            p.y = ctx.score.staves[ctx.state.CurrentStave].Ycoord;
        d.symbolAt = p;
        redrawText(ctx);
        break;
    }
    case EditMode::Line:
        if (d.dragging && e.leftHeld) {
            d.end = e.page;
            // With Shift the line keeps to the nearer of level and upright.
            if (e.mods.shift) {
                if (std::abs(d.end.y - d.start.y) <= std::abs(d.end.x - d.start.x))
                    d.end.y = d.start.y;
                else
                    d.end.x = d.start.x;
            }
            redrawText(ctx);
        }
        break;
    case EditMode::Hairpin:
        if (d.dragging && e.leftHeld) {
            d.end = e.page;
            redrawText(ctx);
        }
        break;
    case EditMode::Drawing:
        if (d.shapeAnchor) {
            d.end = e.page;
            redrawText(ctx);
        }
        break;
    default:
        break;
    }
}

void DrawingTools::release(EditContext& ctx, const MouseEvent& e) {
    DrawingState& d = m_drawing;
    if (e.button != Button::Left || !d.dragging) return;
    // The release point ends what is drawn, as the last move would have.
    MouseEvent last = e;
    last.leftHeld = true;
    move(ctx, last);
    d.dragging = false;
    if (ctx.state.Mode == EditMode::Line) {
        if (d.end.x != d.start.x || d.end.y != d.start.y) {
            ScoreObject o = lineObject();
            appendDrawn(ctx, o);
        }
        ctx.showInstruction(msg::InstrLineMore);
    } else if (ctx.state.Mode == EditMode::Hairpin) {
        if (d.end.x != d.start.x) appendDrawn(ctx, hairpinObject());
        ctx.setMode(EditMode::Music);
    }
}

ScoreObject DrawingTools::lineObject() const {
    const DrawingState& d = m_drawing;
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Line;
    o.Glyph = kNoGlyph;
    o.X = static_cast<int16_t>(d.start.x);
    o.Y = static_cast<int16_t>(d.start.y);
    o.line.Dx = static_cast<int16_t>(d.end.x - d.start.x);
    o.line.Dy = static_cast<int16_t>(d.end.y - d.start.y);
    o.line.Thickness = static_cast<uint8_t>(d.lineThickness);
    o.line.Style = static_cast<uint8_t>(d.lineStyle);
    o.line.Dash = static_cast<uint8_t>(d.lineStyle == 3 ? 20 : std::clamp(d.dotSpacing, 1, 20));
    o.line.Gap = static_cast<uint8_t>(std::clamp(d.dotSpacing, 1, 20));
    o.line.LegLength = static_cast<uint8_t>(d.legLength);
    o.line.LegDirection = static_cast<uint8_t>(d.legEnds ? d.legDirection + 1 : 0);
    static constexpr uint8_t ends[] = {0, 3, 1, 2};
    o.line.Legs = ends[std::clamp(d.legEnds, 0, 3)];
    return o;
}

ScoreObject DrawingTools::hairpinObject() const {
    const DrawingState& d = m_drawing;
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Hairpin;
    o.Glyph = kNoGlyph;
    o.X = static_cast<int16_t>(d.start.x);
    o.Y = static_cast<int16_t>(d.start.y);
    o.hairpin.Dx = static_cast<int16_t>(d.end.x - d.start.x);
    // The opening is how far the drag went up or down; a level drag, as along the stave, gets the
    // usual opening of a line space rather than a flat line.
    const int opening = std::abs(d.end.y - d.start.y);
    o.hairpin.HalfOpening = static_cast<int16_t>(opening < 3 ? kLyricSpace : opening);
    o.hairpin.Width = static_cast<uint8_t>(d.hairpinThickness);
    return o;
}

ScoreObject DrawingTools::shapeObject() const {
    const DrawingState& d = m_drawing;
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Drawobject;
    o.Glyph = kNoGlyph;
    int kind = m_shape ? m_shape->kind : 0;
    // The dialog's eight choices: rectangle, circle, ellipse and square, each plain and solid.
    static constexpr int codes[] = {2, 2, 0, 0, 3, 3, 1, 1};
    int code = codes[std::clamp(kind, 0, 7)];
    o.shape.Filled = kind % 2 == 1 ? 1 : 0;
    o.shape.White = m_shape && m_shape->white ? 1 : 0;
    if (o.shape.White) o.shape.Filled = 1;
    o.shape.Kind = static_cast<uint8_t>(code);
    PagePoint a = d.shapeAnchor.value_or(d.end);
    int dx = d.end.x - a.x;
    int dy = d.end.y - a.y;
    if (code <= 1) {
        int r = code == 0 ? static_cast<int>(std::lround(std::hypot(dx, dy)))
                          : std::max(std::abs(dx), std::abs(dy));
        o.X = static_cast<int16_t>(a.x);
        o.Y = static_cast<int16_t>(a.y);
        o.shape.Size = static_cast<int16_t>(r);
    } else {
        o.X = static_cast<int16_t>(std::min(a.x, d.end.x));
        o.Y = static_cast<int16_t>(std::min(a.y, d.end.y));
        o.shape.Size = static_cast<int16_t>(std::abs(dx));
        o.shape.Height = static_cast<int16_t>(std::abs(dy));
    }
    return o;
}

ScoreObject DrawingTools::symbolObject() const {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Tilde;
    o.Glyph = static_cast<uint8_t>(m_symbol ? m_symbol->glyph : kNoGlyph);
    o.X = static_cast<int16_t>(m_drawing.symbolAt.x);
    o.Y = static_cast<int16_t>(m_drawing.symbolAt.y);
    o.tilde.Repeats = static_cast<uint8_t>(m_drawing.symbolRepeats);
    if (m_drawing.symbolRepeats) o.tilde.StepX = kTrillStep;
    return o;
}

// Appends one drawn object to the current stave: false when the stave is full.
bool DrawingTools::appendDrawn(EditContext& ctx, const ScoreObject& o) {
    int s = ctx.state.CurrentStave;
    if (s < 0 || s > ctx.score.Nstaves()) return false;
    Stave& st = ctx.score.staves[s];
    if (st.Nobjec >= kMaxEditObjects) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
        ctx.setMode(EditMode::Music);
        return false;
    }
    ctx.change(StaveScope::stave(s), [&] {
        st.Objects[++st.Nobjec] = o;
        if (s >= 1) TidyStave(ctx.score.staves, s, false);
    });
    redrawText(ctx);
    return true;
}

void DrawingTools::placeSymbol(EditContext& ctx) {
    if (!m_symbol) return;
    if (!appendDrawn(ctx, symbolObject())) return;
    m_drawing.symbolRepeats = 0;
    if (!m_symbol->moreThanOne) ctx.setMode(EditMode::Music);
}

void DrawingTools::addCurvePoint(EditContext& ctx, PagePoint p) {
    DrawingState& d = m_drawing;
    if (!d.points.empty() && d.points.back() == p) return;
    int room = kMaxEditObjects - ctx.score.staves[ctx.state.CurrentStave].Nobjec;
    if (static_cast<int>(d.points.size()) >= std::min(kMaxCurvePoints, room)) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TooManyCurvePoints)));
        return;
    }
    d.points.push_back(p);
    if (d.points.size() >= 2) ctx.showInstruction(msg::InstrCurveMore);
    redrawText(ctx);
}

std::vector<ScoreObject> DrawingTools::curveObjects(int firstSlot) const {
    const DrawingState& d = m_drawing;
    std::vector<ScoreObject> out;
    for (size_t i = 0; i < d.points.size(); ++i) {
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::Curve;
        o.Glyph = kNoGlyph;
        o.X = static_cast<int16_t>(d.points[i].x);
        o.Y = static_cast<int16_t>(d.points[i].y);
        o.curve.Thickness = static_cast<uint8_t>(d.curveThickness);
        int slot = firstSlot + static_cast<int>(i);
        o.curve.Next = static_cast<uint8_t>(i + 1 < d.points.size() ? slot + 1 : 0);
        o.curve.Previous = static_cast<uint8_t>(i > 0 ? slot - 1 : 0);
        o.curve.Style = static_cast<uint8_t>(d.curveStyle);
        out.push_back(o);
    }
    return out;
}

void DrawingTools::storeCurve(EditContext& ctx) {
    DrawingState& d = m_drawing;
    int s = ctx.state.CurrentStave;
    if (!d.points.empty() && s >= 0) {
        Stave& st = ctx.score.staves[s];
        std::vector<ScoreObject> points = curveObjects(st.Nobjec + 1);
        if (st.Nobjec + static_cast<int>(points.size()) <= kMaxEditObjects) {
            ctx.change(StaveScope::stave(s), [&] {
                for (const ScoreObject& o : points) st.Objects[++st.Nobjec] = o;
                if (s >= 1) TidyStave(ctx.score.staves, s, false);
            });
        } else {
            ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TooManyCurvePoints)));
        }
    }
    d.points.clear();
    ctx.setMode(EditMode::Music);
}

void DrawingTools::storeShape(EditContext& ctx) {
    appendDrawn(ctx, shapeObject());
    m_drawing.shapeAnchor.reset();
    ctx.setMode(EditMode::Music);
}

// Keys of the mouse modes: Enter places or finishes, Space and Backspace lengthen the trill.
bool DrawingTools::modeKey(EditContext& ctx, const KeyEvent& e, PagePoint mouse) {
    DrawingState& d = m_drawing;
    switch (ctx.state.Mode) {
    case EditMode::Symbol:
        if (e.key == Key::Enter) {
            placeSymbol(ctx);
        } else if (e.key == Key::Space || e.key == Key::Backspace) {
            d.symbolRepeats = std::clamp(d.symbolRepeats + (e.key == Key::Space ? 1 : -1), 0, 255);
            redrawText(ctx);
        } else {
            return false;
        }
        return true;
    case EditMode::Curve:
        if (e.key == Key::Enter) {
            addCurvePoint(ctx, clampToStave(ctx.state, mouse));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The tools of the drawing modes' tool bars.
void DrawingTools::tool(EditContext& ctx, Tool which, int value) {
    DrawingState& d = m_drawing;
    switch (which) {
    case Tool::TextComplete:
        if (ctx.state.Mode == EditMode::Text) completeText(ctx, false);
        return;
    case Tool::TextAbort:
        if (ctx.state.Mode == EditMode::Text) abandonText(ctx);
        return;
    case Tool::TextCentre:
        if (ctx.state.Mode == EditMode::Text) centreText(ctx);
        return;
    case Tool::Bold:
        d.font.Style ^= fontstyle::Bold;
        break;
    case Tool::Italic:
        d.font.Style ^= fontstyle::Italic;
        break;
    case Tool::Underline:
        d.font.Style ^= fontstyle::Underline;
        break;
    case Tool::Transposable:
        d.flags ^= textflag::Transposable;
        break;
    case Tool::Immobile:
        d.flags ^= textflag::Immobile;
        break;
    case Tool::Boxed:
        d.flags ^= textflag::Boxed;
        break;
    case Tool::Global:
        d.flags ^= textflag::Global;
        break;
    case Tool::FontSize:
        d.font.Size = static_cast<uint16_t>(value >= 1 && value <= 1000 ? value : 12);
        break;
    case Tool::LyricToggle:
        if (ctx.state.Mode == EditMode::Text) {
            m_lyric = !m_lyric;
            if (m_lyric) startLyric(ctx);
        }
        return;
    case Tool::LineThickness:
        d.lineThickness = std::clamp(value, 0, 5);
        applyToFocusLine(ctx);
        return;
    case Tool::LineStyle:
        d.lineStyle = std::clamp(value, 0, 3);
        applyToFocusLine(ctx);
        return;
    case Tool::LineLegs: {
        LineAttributes a;
        a.allowLegChange = true;
        a.legDirection = d.legDirection;
        a.legEnds = d.legEnds;
        a.legLength = d.legLength;
        if (!ctx.ports.dialogs.line(a)) return;
        if (a.legDirection != kNoChange) d.legDirection = std::clamp(a.legDirection, 0, 3);
        if (a.legEnds != kNoChange) d.legEnds = std::clamp(a.legEnds, 0, 3);
        if (a.legLength != kNoChange) d.legLength = std::clamp(a.legLength, 1, 50);
        applyToFocusLine(ctx);
        return;
    }
    case Tool::DotSpacing:
        d.dotSpacing = std::clamp(value, 3, 50);
        return;
    case Tool::CurveThickness:
        d.curveThickness = std::clamp(value, 0, 5);
        return;
    case Tool::CurveSolid:
        d.curveStyle &= ~1;
        return;
    case Tool::CurveDotted:
        d.curveStyle |= 1;
        return;
    case Tool::CurveEditorial:
        d.curveStyle ^= 2;
        return;
    case Tool::CurveEnd:
        if (ctx.state.Mode == EditMode::Curve) storeCurve(ctx);
        return;
    case Tool::HairpinThickness:
        d.hairpinThickness = std::clamp(value, 0, 3);
        return;
    case Tool::EndMode:
        if (ctx.state.Mode != EditMode::Music) ctx.setMode(EditMode::Music);
        return;
    }
    redrawText(ctx);
}

void DrawingTools::setFont(EditContext& ctx, const FontRecord& font) {
    m_drawing.font = font;
    m_drawing.fontChosen = true;
    redrawText(ctx);
}

// A style or leg change with a line in focus changes that line too.
void DrawingTools::applyToFocusLine(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || f->Type != ObjectType::Line) return;
    const DrawingState& d = m_drawing;
    ctx.changeFocus([&](ScoreObject& o) {
        o.line.Thickness = static_cast<uint8_t>(d.lineThickness);
        o.line.Style = static_cast<uint8_t>(d.lineStyle);
        // Dashed lines take dashes of 5; a line with a break one gap of 20.
        if (d.lineStyle == 1) o.line.Dash = o.line.Gap = 5;
        if (d.lineStyle == 3) o.line.Dash = o.line.Gap = 20;
        o.line.LegLength = static_cast<uint8_t>(d.legLength);
        o.line.LegDirection = static_cast<uint8_t>(d.legEnds ? d.legDirection + 1 : 0);
        static constexpr uint8_t ends[] = {0, 3, 1, 2};
        o.line.Legs = ends[std::clamp(d.legEnds, 0, 3)];
    });
}

// What is being made, to be drawn grey: objects as they would be stored after the stave's
// last one.
std::vector<ScoreObject> DrawingTools::previewObjects(const Score* score, const EditorState& state,
                                                      int& stave) const {
    stave = state.CurrentStave;
    std::vector<ScoreObject> out;
    if (!score || stave < 0 || stave > score->Nstaves()) return out;
    int next = score->staves[stave].Nobjec + 1;
    const DrawingState& d = m_drawing;
    switch (state.Mode) {
    case EditMode::Text:
        if (!m_typedText.empty()) {
            std::string text = m_typedText;
            for (char& c : text)
                if (c == kHardSpace) c = kHardSpace;
            PagePoint at = d.origin;
            if (m_lyric) at.x -= measure(d.font, m_typedText).width / 2;
            out = textPieces(text, at, 0, ObjectType::Text, next);
        }
        break;
    case EditMode::Symbol:
        if (m_symbol) out.push_back(symbolObject());
        break;
    case EditMode::Line:
        if (d.dragging) out.push_back(lineObject());
        break;
    case EditMode::Hairpin:
        if (d.dragging) out.push_back(hairpinObject());
        break;
    case EditMode::Curve:
        out = curveObjects(next);
        break;
    case EditMode::Drawing:
        if (d.shapeAnchor) out.push_back(shapeObject());
        break;
    default:
        break;
    }
    return out;
}

} // namespace nv::editcore

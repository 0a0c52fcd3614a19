/*
 * Works out what the inspect views draw: the preview's page pairs, scale and sheet areas, the
 * ruler ticks, and for one page the attachment lines, note-position columns and bar fill
 * percentages. Every function reads the score or page setup and returns plain values without
 * changing the score. The per-page views share systemsOnPage, and BarFillPercentages merges object
 * spans through CoveredPercent.
 */
#include "editcore/inspect/views.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/extent.h"
#include "model/score.h"

namespace nv::editcore {

// Rounds down to even so pairs run (0,1), (2,3), (4,5): page 1 stands alone on the right and every
// even page starts a pair. Example: 5 and 4 both give 4.
int PreviewLeftFor(int page) {
    return page < 1 ? 0 : page - page % 2;
}

PreviewPair PreviewPages(int pageCount, int leftPage) {
    if (pageCount <= 0) return {};
    // A single page sits on the left, unlike the pair rule, which would put it to the right of an
    // empty left page.
    if (pageCount == 1) return {1, 0};
    leftPage = std::clamp(PreviewLeftFor(leftPage), 0, pageCount);
    PreviewPair pair;
    pair.left = leftPage;
    pair.right = leftPage + 1 <= pageCount ? leftPage + 1 : 0;
    return pair;
}

bool PreviewCanPrevious(int leftPage) {
    return leftPage > 1;
}

bool PreviewCanNext(int pageCount, int leftPage) {
    // Example: with 4 pages, left 2 can go on (3 < 4) to the pair starting at 4; with 3 pages it
    // cannot.
    return leftPage + 1 < pageCount;
}

std::string PreviewLabel(const PreviewPair& pair) {
    if (pair.left > 0 && pair.right > 0)
        return "Pages " + std::to_string(pair.left) + " - " + std::to_string(pair.right);
    return "Page " + std::to_string(pair.left > 0 ? pair.left : pair.right);
}

double PreviewScale(int panelWidth, int panelHeight, double paperWidth, double paperLength, bool pair) {
    if (paperWidth <= 0 || paperLength <= 0) return 1;
    // A pair puts two sheets side by side with 120 pixels spare across, a single sheet keeps 80;
    // the scale never falls below 1. Example: a 1000 by 800 panel with two 8.5 by 11 sheets gives
    // min(880/17, 720/11), about 51.8.
    double across = pair ? (panelWidth - 120) / (2 * paperWidth) : (panelWidth - 80) / paperWidth;
    double down = (panelHeight - 80) / paperLength;
    return std::max(1.0, std::min(across, down));
}

PreviewAreas PreviewSheet(const PageSetup& p, double s, int pageNumber) {
    PreviewAreas a;
    a.width = static_cast<int>(std::lround(p.Width * s));
    a.height = static_cast<int>(std::lround(p.Length * s));
    // On facing layouts even pages are left-hand, so the gutter moves from the left margin to the
    // right one.
    const bool leftHand = p.Facing && pageNumber % 2 == 0;
    const double w = a.width;
    const double h = a.height;
    a.music.left = leftHand ? p.LeftM * s : (p.LeftM + p.GutM) * s;
    a.music.right = leftHand ? w - (p.RightM + p.GutM) * s : w - p.RightM * s;
    a.music.top = (p.TopM + p.Header) * s;
    a.music.bottom = (p.Length - p.BotM - p.Footer) * s;
    a.header = {a.music.left, p.TopM * s, a.music.right, (p.TopM + p.Header) * s};
    a.footer = {a.music.left, a.music.bottom, a.music.right, (p.Length - p.BotM) * s};
    a.margins.push_back({a.music.left, 0, a.music.left, h});
    a.margins.push_back({a.music.right, 0, a.music.right, h});
    a.margins.push_back({0, p.TopM * s, w, p.TopM * s});
    a.margins.push_back({0, h - p.BotM * s, w, h - p.BotM * s});
    if (p.Header > 0)
        a.margins.push_back({a.music.left, (p.TopM + p.Header) * s, a.music.right, (p.TopM + p.Header) * s});
    if (p.Footer > 0)
        a.margins.push_back(
            {a.music.left, h - (p.BotM + p.Footer) * s, a.music.right, h - (p.BotM + p.Footer) * s});
    return a;
}

double RulerPixelsPerUnit(double stvSiz, bool inches) {
    // A stave size of zero or less falls back to 0.25, giving 128 pixels per inch.
    if (stvSiz <= 0) stvSiz = 0.25;
    double perInch = 32.0 / stvSiz;
    return inches ? perInch : perInch / 2.54;
}

std::vector<RulerTick> RulerTicks(double stvSiz, bool inches, int lengthPixels) {
    std::vector<RulerTick> ticks;
    const double step = RulerPixelsPerUnit(stvSiz, inches) / 10;
    for (int k = 0;; ++k) {
        int pos = static_cast<int>(std::lround(k * step));
        if (pos > lengthPixels) break;
        RulerTick t;
        t.pos = pos;
        // Each tick is a tenth of a unit: whole units get length 20 and the unit number, halves
        // 15, the rest 10. Example: stave size 0.25 in inches gives a step of 12.8, so tick 10
        // stands at 128 labelled 1.
        t.length = k % 10 == 0 ? 20 : k % 5 == 0 ? 15 : 10;
        if (k % 10 == 0) t.label = k / 10;
        ticks.push_back(t);
    }
    return ticks;
}

namespace {

int spacingOf(const Stave& st) {
    return st.SizeCode ? 5 : 8;
}

bool attachedKind(ObjectType t) {
    switch (t) {
    case ObjectType::OldText:
    case ObjectType::Line:
    case ObjectType::Curve:
    case ObjectType::Tilde:
    case ObjectType::Other:
    case ObjectType::Text:
    case ObjectType::Hairpin:
    case ObjectType::Drawobject:
    case ObjectType::Slur:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
        return true;
    default:
        return false;
    }
}

// The systems that start on `page`, as stave ranges.
std::vector<StaveTable::Range> systemsOnPage(const Score& score, int page) {
    std::vector<StaveTable::Range> systems;
    const StaveTable& staves = score.staves;
    for (int s = 1; s <= score.Nstaves();) {
        StaveTable::Range r = staves.SystemOf(s);
        if (r.last < s) r.last = s;
        if (staves[r.first].PageNum == page) systems.push_back(r);
        s = r.last + 1;
    }
    return systems;
}

bool alignedNote(const ScoreObject& o) {
    // The notes alignment considers, except that small notes are always kept here.
    return o.Type == ObjectType::Note && !(o.note.Rest && o.note.Duration == 1);
}

} // namespace

std::vector<InspectLine> AttachmentLines(const Score& score, int page, const GlyphMetrics& metrics) {
    std::vector<InspectLine> lines;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!attachedKind(o.Type)) continue;
            if (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)) continue;
            int endY = o.Y;
            if (o.isTextPiece()) {
                const FontRecord& font = score.fonts[o.text.FontNumber];
                // A text's line ends half its measured height past Y rather than at Y.
                endY += metrics.textHeight(font, o.text.Piece.str(), score.unitsPerInch()) / 2;
            }
            // Stepping back by the vertical distance slants the line at 45 degrees unless the
            // clamp into the stave's x range cuts it. Example: X 300, stave y 200, end y 150 on a
            // stave spanning x 250 give a line from (250, 200) to (300, 150).
            int startX = o.X - std::abs(st.Ycoord - endY);
            int lo = std::min<int>(st.LeftX, st.RightX);
            int hi = std::max<int>(st.LeftX, st.RightX);
            startX = std::clamp(startX, lo, hi);
            lines.push_back({startX, st.Ycoord, o.X, endY});
        }
    }
    return lines;
}

std::vector<InspectLine> NotePositionLines(const Score& score, int page) {
    std::vector<InspectLine> lines;
    for (StaveTable::Range r : systemsOnPage(score, page)) {
        // The set drops duplicate x values, so notes already aligned share one line, and it orders
        // them left to right.
        std::set<int> xs;
        for (int s = r.first; s <= r.last; ++s) {
            const Stave& st = score.staves[s];
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
                if (alignedNote(st.Objects[k])) xs.insert(st.Objects[k].X);
        }
        const Stave& top = score.staves[r.first];
        const Stave& bottom = score.staves[r.last];
        int y1 = top.Ycoord - 2 * spacingOf(top);
        int y2 = bottom.Ycoord + 2 * spacingOf(bottom);
        for (int x : xs) lines.push_back({x, y1, x, y2});
    }
    return lines;
}

int CoveredPercent(const std::vector<std::pair<int, int>>& spans, int start, int end) {
    // Spans are clipped to start..end, sorted and swept with reach, so overlapping parts count
    // once. Example: spans (0,10) and (5,20) over 0..40 cover 10 + 10 = 20 columns, 50%.
    if (end <= start) return 0;
    std::vector<std::pair<int, int>> cut;
    for (auto [a, b] : spans) {
        a = std::max(a, start);
        b = std::min(b, end);
        if (a < b) cut.push_back({a, b});
    }
    std::sort(cut.begin(), cut.end());
    long covered = 0;
    int reach = start;
    for (auto [a, b] : cut) {
        a = std::max(a, reach);
        if (b > a) {
            covered += b - a;
            reach = b;
        }
    }
    return static_cast<int>(std::lround(covered * 100.0 / (end - start)));
}

std::vector<FillText> BarFillPercentages(const Score& score, int page, const GlyphMetrics& metrics) {
    std::vector<FillText> texts;
    for (StaveTable::Range r : systemsOnPage(score, page)) {
        const Stave& first = score.staves[r.first];
        // The columns every object of the system covers.
        std::vector<std::pair<int, int>> spans;
        for (int s = r.first; s <= r.last; ++s) {
            const Stave& st = score.staves[s];
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (o.Type == ObjectType::Barline || o.Type == ObjectType::Nothing) continue;
                int left = o.X;
                int right = o.X + 1;
                if (o.Type == ObjectType::Keysig) {
                    right = o.X + 8 * std::max(1, std::abs(o.keysig.Key));
                } else if (o.Glyph != kNoGlyph) {
                    bool small = st.isSmall() || (o.Type == ObjectType::Note && o.note.Size == 1);
                    right = o.X + metrics.inkRight(o.Glyph, small);
                    // Glyph objects cover their glyph width ending at inkRight; small staves and
                    // small notes use the small metrics.
                    left = right - std::max(1, metrics.glyphWidth(o.Glyph, small));
                } else {
                    continue; // lines, texts and shapes lie over the music, not in it
                }
                spans.push_back({left, right});
            }
        }
        // The opening clef, key and time signatures of the first stave.
        int start = first.LeftX;
        std::vector<int> barlines;
        bool opening = true;
        for (int k = 1; k <= first.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = first.Objects[k];
            bool signature = o.Type == ObjectType::Clef || o.Type == ObjectType::Keysig ||
                             o.Type == ObjectType::Timesig || o.Type == ObjectType::CommonTime;
            // Clefs, keys and time signatures before the first note or barline of the first stave
            // push the start past the spans containing them; later ones count as music.
            if (opening && signature) {
                for (auto [a, b] : spans)
                    if (a <= o.X && o.X < b) start = std::max(start, b);
                continue;
            }
            if (o.Type == ObjectType::Note || o.Type == ObjectType::Barline) opening = false;
            if (o.Type == ObjectType::Barline) barlines.push_back(o.X);
        }
        std::sort(barlines.begin(), barlines.end());
        const int above = first.Ycoord - 2 * spacingOf(first) - 14;
        const size_t systemStart = texts.size();
        int barStart = start;
        for (int b : barlines) {
            // A barline at or before the bar's start opens no bar, so doubled barlines give no
            // empty bar.
            if (b <= barStart) {
                barStart = b + 1;
                continue;
            }
            // Example: start 100 and barlines 200 and 300 give bars 100..200 and 201..300, each
            // labelled near its middle.
            texts.push_back({(barStart + b) / 2 - 8, above, CoveredPercent(spans, barStart, b)});
            barStart = b + 1;
        }
        const int end = barlines.empty() ? first.RightX : barlines.back();
        // The whole-system figure goes before that system's bar figures, one row higher, and runs
        // from the start to the last barline, or to RightX when there is none.
        texts.insert(texts.begin() + static_cast<long>(systemStart),
                     FillText{first.LeftX, above - 14, CoveredPercent(spans, start, end)});
        if (!barlines.empty() && first.RightX - barlines.back() > 20)
            texts.push_back({(barlines.back() + first.RightX) / 2 - 8, above,
                             CoveredPercent(spans, barlines.back() + 1, first.RightX)});
    }
    return texts;
}

} // namespace nv::editcore

// First- and second-time bars: a bracket over the bars of an ending with its number by its left
// leg, on the top stave of the system, made as the importers make them so that playback, the
// MIDI file and the exports read them as endings.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "editcore/commands/commands.h"
#include "editcore/commands/endings.h"
#include "editcore/edit_context.h"
#include "editcore/edit_mode.h"
#include "model/fonts.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/repeats.h"

namespace nv::editcore {

namespace {

constexpr int kBracketRise = 40;  // the bracket's least height above the stave's centre line
constexpr int kClearance = 6;     // between the bracket and the highest ink of its bars
constexpr int kTouching = 12;     // brackets whose ends are this close are one row
constexpr int kPageTop = 2;       // a bracket stays on the page
constexpr int kNumberDrop = 3;    // the number's top below the bracket, inside its leg
constexpr int kStem = 28;         // a stem's length: three and a half line spaces
constexpr int kNumberHeight = 16; // the number's line, under the bracket
constexpr int kNumberIndent = 4;  // the number's left edge right of the leg
constexpr int kLegLength = 15;
constexpr int kBarGap = 2;    // between a barline and the bracket's ends
constexpr int kLeadIn = 8;    // before the first note of a bar with no barline before it
constexpr int kShortest = 16; // a shorter bracket has no bar under it

bool repeatStart(int style) {
    return style == 2 || style == 4;
}

} // namespace

EndingPlan PlanEnding(const Score& score, int stave, int fromX, int toX, bool wholeBars) {
    EndingPlan plan;
    if (stave < 1 || stave > score.Nstaves()) return plan;
    const int top = score.staves.SystemOf(stave).first;
    const Stave& st = score.staves[top];
    // The barlines of the system, which stand on its top stave.
    int before = INT_MIN, after = INT_MAX, afterStyle = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Barline) continue;
        if (o.X <= fromX + kBarGap && o.X > before) before = o.X;
        if (o.X > std::max(fromX + kBarGap, toX - (wholeBars ? 0 : kBarGap)) && o.X < after) {
            after = o.X;
            afterStyle = o.barline.Style;
        }
    }
    // A cursor on the first note of its bar (nothing timed between the barline and it) means the
    // whole bar; further on, the bracket starts at the cursor.
    bool barStart = true;
    const auto sys = score.staves.SystemOf(stave);
    for (int s = sys.first; s <= sys.last && barStart && !wholeBars; ++s) {
        const Stave& t = score.staves[s];
        for (int k = 1; k <= t.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = t.Objects[k];
            if (o.Type == ObjectType::Note && o.X > before && o.X < fromX) barStart = false;
        }
    }
    int left = fromX;
    if (wholeBars || barStart) left = before != INT_MIN ? before + kBarGap : fromX - kLeadIn;
    left = std::max<int>(left, st.LeftX);
    int right = after != INT_MAX ? after - kBarGap : st.RightX;
    if (right - left < kShortest) return plan;
    plan.stave = top;
    plan.left = left;
    plan.right = right;
    // High above the stave, and above the notes and stems of its bars with room for the number
    // under the bracket.
    plan.y = st.Ycoord - kBracketRise;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Note || o.X < left || o.X > right) continue;
        NoteData n = o.note;
        ResolveStem(n);
        const int ink = o.Y - (!n.Rest && n.Stem == 0 && n.Duration >= 2 ? kStem : kClearance / 2);
        plan.y = std::min(plan.y, ink - kClearance - kNumberHeight);
    }
    // A bracket whose bar ends with a repeat closes with a leg, as a first ending does.
    plan.closed = after != INT_MAX && (afterStyle == 3 || afterStyle == 4);
    // Its number: one more than the brackets since the last repeat start, in reading order.
    int count = 0;
    for (int s = 1; s <= top; s = score.staves.SystemOf(s).last + 1) {
        const Stave& t = score.staves[s];
        // Barlines and brackets of the system in the order of x.
        std::vector<std::pair<int, int>> marks; // (x, 0 repeat start / 1 bracket)
        for (int k = 1; k <= t.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = t.Objects[k];
            if (s == top && o.X >= left) continue;
            if (o.Type == ObjectType::Barline && repeatStart(o.barline.Style)) marks.push_back({int(o.X), 0});
            if (o.Type == ObjectType::Line && IsVoltaLine(o.line)) marks.push_back({int(o.X), 1});
        }
        std::sort(marks.begin(), marks.end());
        for (auto [x, kind] : marks) count = kind == 0 ? 0 : count + 1;
    }
    plan.number = count + 1;
    return plan;
}

bool MakeEnding(Score& score, const EndingPlan& plan, UserDialogs& ui) {
    if (!plan.stave) return false;
    Stave& st = score.staves[plan.stave];
    if (st.Nobjec + 2 > kMaxEditObjects) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
        return false;
    }
    ScoreObject line = EmptyObject();
    line.Type = ObjectType::Line;
    line.Glyph = kNoGlyph;
    line.X = static_cast<int16_t>(plan.left);
    line.Y = static_cast<int16_t>(plan.y);
    line.line.Dx = static_cast<int16_t>(plan.right - plan.left);
    line.line.Dy = 0;
    line.line.Thickness = 1;
    line.line.Style = 0;
    line.line.Dash = line.line.Gap = 5;
    line.line.LegLength = kLegLength;
    line.line.LegDirection = 1; // down
    line.line.Legs = plan.closed ? 3 : 1;
    const int font = score.fonts.AddFont(DefaultFont(), ui);
    score.fonts.setUsed(font);
    ScoreObject number = EmptyObject();
    number.Type = ObjectType::Text;
    number.Glyph = kNoGlyph;
    number.X = static_cast<int16_t>(plan.left + kNumberIndent);
    number.Y = static_cast<int16_t>(line.Y + kNumberDrop);
    number.text.FontNumber = static_cast<uint8_t>(font);
    number.text.Piece.set(std::to_string(plan.number) + ".");
    // Brackets that meet (the first ending and the second) stand level, at the height of the
    // higher: each raised with its number.
    int y = std::max(plan.y, kPageTop);
    std::vector<int> row;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Line || !IsVoltaLine(o.line)) continue;
        const int l = std::min<int>(o.X, o.X + o.line.Dx), r = std::max<int>(o.X, o.X + o.line.Dx);
        if (std::abs(r - plan.left) > kTouching && std::abs(l - plan.right) > kTouching) continue;
        row.push_back(k);
        y = std::min<int>(y, o.Y);
    }
    for (int k : row) {
        const int label = VoltaLabel(st, k);
        const int dy = y - st.Objects[k].Y;
        st.Objects[k].Y = static_cast<int16_t>(y);
        if (label) st.Objects[label].Y = static_cast<int16_t>(st.Objects[label].Y + dy);
    }
    line.Y = static_cast<int16_t>(y);
    number.Y = static_cast<int16_t>(y + kNumberDrop);
    st.Objects[++st.Nobjec] = line;
    st.Objects[++st.Nobjec] = number;
    TidyStave(score.staves, plan.stave, false);
    return true;
}

// Add > First/second-time bar: over the bars of the objects selected, or from the cursor to the
// next barline of the current system.
void cmd::addEnding(EditContext& ctx) {
    const bool selecting = ctx.state.Mode == EditMode::Selecting && !ctx.selection.empty();
    if (!selecting && ctx.state.Mode != EditMode::Music) return;
    if (ctx.refuseWhilePending()) return;
    EndingPlan plan;
    if (selecting) {
        const int first = ctx.selection.front().first;
        const auto sys = ctx.score.staves.SystemOf(std::max(1, first));
        int lo = INT_MAX, hi = INT_MIN;
        for (auto [s, k] : ctx.selection) {
            if (s < sys.first || s > sys.last) continue;
            const int x = ctx.score.staves[s].Objects[k].X;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (lo != INT_MAX) plan = PlanEnding(ctx.score, sys.first, lo, hi, true);
    } else if (ctx.state.CurrentStave >= 1) {
        plan = PlanEnding(ctx.score, ctx.state.CurrentStave, ctx.state.CursorX, ctx.state.CursorX, false);
    }
    if (!plan.stave) {
        ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::EndingNoRoom)));
        return;
    }
    bool made = false;
    ctx.change(StaveScope::stave(plan.stave), [&] { made = MakeEnding(ctx.score, plan, ctx.ports.ui); });
    if (!made) return;
    if (selecting) ctx.endSelecting();
    const auto sys = ctx.score.staves.SystemOf(plan.stave);
    ctx.redrawStaves(sys.first, sys.last);
}

} // namespace nv::editcore

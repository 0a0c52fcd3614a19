// The popup menus of the focus object, the stave and the page, and the attribute dialogs that
// Properties (and the ? key) open for the pending or focus object.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "editcore/commands/blocks.h"
#include "editcore/commands/note_entry.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/popups.h"
#include "editcore/commands/properties.h"
#include "editcore/commands/structure.h"
#include "editcore/edit_context.h"
#include "editcore/entry_rules.h"
#include "layout/bars.h"
#include "model/encoding.h"
#include "model/fonts.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// Popup item ids: the common ones, then one range per menu.
enum : int {
    // The first four ids are shared by every menu and handled alike whatever the object; the
    // numbered ranges below are decoded in focusMenuChoice by subtracting each range's start, so
    // each range is spaced wider than the offsets added to it.
    kProperties = 1,
    kVisible,
    kDelete,
    kGuide,
    kBeamPrevious = 100,
    kUnbeam,
    kFlatBeam,
    kReverseStem,
    kTripletise,
    kClefType = 200,   // + type 0..3
    kClefSize = 210,   // + 0 normal, 1 small
    kClefOctave = 220, // + 0 none, 1 down, 2 up
    // Accidental kinds -2..2 become ids 300..304: a flat, -1, is 301, and focusMenuChoice turns it
    // back with 301 - 300 - 2 = -1.
    kAccValue = 300,   // + value + 2
    kAccNormal = 310,
    kAccCourtesy,
    kAccSmall,
    // Key counts -7..7 become ids 400..414: three flats, -3, is id 404, and C major is 407.
    kKeyCount = 400, // + count + 7
    kBarStyle = 500, // + style
    kBarIndependent = 520,
    kBarSystem,
    kLineStyle = 600,     // + 0 normal, 1 dashed, 2 wavy, 3 legs, 4 with break
    kLineThickness = 620, // + 0..5
    kCurveStyle = 700,    // + 0 normal, 1 dotted, 2 editorial
    kCurveThickness = 720,
    kCurveDeletePoint = 730,
    kHairpinThickness = 800,
    kTextBold = 900,
    kTextItalic,
    kTextUnderline,
    kShapeKind = 1000, // + 0 square, 1 rectangle, 2 circle, 3 ellipse
    kShapeSolid = 1010,
    kShapeOutline,
    kShapeWhite,
    kShapeNormal,
    kArpUp = 1100,
    kArpDown,
    kStaveSize = 1200,
    kStaveBrace,
    kStaveJoin,
    kStaveProperties,
    kPagePrev = 1300,
    kPageNext,
    kMultiRestValue = 1400,
    kBarForceNumber,
    // RightClick treats any chosen id at or above this as this base plus an Act and runs that Act
    // through the context.
    kActBase = 5000, // + an Act: the window's own command
};

// Builds one popup entry. A separator draws a dividing line before the entry, which the menus use
// to group each kind's choices.
MenuItem item(int id, std::string caption, bool checked = false, bool enabled = true,
              bool separator = false) {
    MenuItem m;
    m.id = id;
    m.caption = std::move(caption);
    m.checked = checked;
    m.enabled = enabled;
    m.separatorBefore = separator;
    return m;
}

// The caption and hint of "Make invisible" follow the object.
MenuItem visibilityItem(const ScoreObject& o) {
    MenuItem m =
        item(kVisible,
             std::string(MessageText(o.Invisible ? msg::CaptionMakeVisible : msg::CaptionMakeInvisible)));
    m.hint = std::string(MessageText(o.Invisible ? msg::HintMakeVisible : msg::HintMakeInvisible));
    return m;
}

std::vector<MenuItem> focusMenu(EditContext& ctx);
std::vector<MenuItem> staveMenu(const Score& score, int stave, const UiSnapshot& snap);
std::vector<MenuItem> pageMenu(const UiSnapshot& snap);
void focusMenuChoice(EditContext& ctx, int id);
void applyFocusBuffer(EditContext& ctx, const ScoreObject& buffer);
void setCurve(EditContext& ctx, int s, int slot, int thickness, int style);
void setTextFont(EditContext& ctx, int s, int slot, const FontRecord& font);

} // namespace

namespace {

// Lists the items for the focus object's kind. Each item is checked when it matches the object's
// current value and disabled where the choice cannot apply, and every list ends with the Notation
// Guide. focusMenuChoice decodes the ids returned.
std::vector<MenuItem> focusMenu(EditContext& ctx) {
    const Score& score = ctx.score;
    // RightClick calls this only after focusObject() found an object, and the reference reads it
    // at the focus stave and index.
    const ScoreObject& o = ctx.score.staves[ctx.state.FocusStave].Objects[ctx.state.FocusIndex];
    std::vector<MenuItem> items;
    // Properties, the visibility toggle and a Delete caption for the kind, in that order, head the
    // menus of several kinds.
    auto common = [&](const char* del) {
        items.push_back(item(kProperties, "Properties"));
        items.push_back(visibilityItem(o));
        items.push_back(item(kDelete, del));
    };
    switch (o.Type) {
    case ObjectType::Note: {
        const NoteData& n = o.note;
        if (!n.Rest) {
            // Only durations of 4 and above can be beamed, so shorter notes get the beam items
            // greyed out. Beam to previous is also off when the note already beams back, and
            // Unbeam and Flat beam need an existing beam on either side.
            bool beamable = n.Duration >= 4;
            items.push_back(item(kBeamPrevious, "Beam to previous", false, beamable && !n.BeamBack));
            items.push_back(item(kUnbeam, "Unbeam", false, beamable && (n.BeamBack || n.BeamOn)));
            items.push_back(item(kFlatBeam, "Flat beam", n.Flat != 0, beamable && (n.BeamBack || n.BeamOn)));
            // Reversing is offered only for stem values 0 and 1.
            items.push_back(item(kReverseStem, "Reverse Stem", false, n.Stem == 0 || n.Stem == 1));
            // For notes that are not rests, Properties moves below the note's own items, behind a
            // separator.
            items.push_back(item(kProperties, "Properties", false, true, true));
        } else {
            items.push_back(item(kProperties, "Properties"));
        }
        items.push_back(visibilityItem(o));
        items.push_back(item(kDelete, "Delete note"));
        break;
    }
    case ObjectType::Clef: {
        common("Delete clef");
        const char* types[] = {"Treble", "Bass", "Alto", "Tenor"};
        for (int t = 0; t < 4; ++t)
            items.push_back(item(kClefType + t, types[t], o.clef.Clef == t, true, t == 0));
        items.push_back(item(kClefSize, "Normal size", o.clef.Small == 0, true, true));
        items.push_back(item(kClefSize + 1, "Small", o.clef.Small != 0));
        // Octave down wins when both flags are set, giving 1. Up alone gives 2 and neither gives
        // 0, matching the kClefOctave offsets.
        int octave = o.clef.OctaveDown ? 1 : o.clef.OctaveUp ? 2 : 0;
        items.push_back(item(kClefOctave, "No octave sign", octave == 0, true, true));
        items.push_back(item(kClefOctave + 1, "With octave down sign", octave == 1));
        items.push_back(item(kClefOctave + 2, "With octave up sign", octave == 2));
        break;
    }
    case ObjectType::Accidental: {
        common("Delete accidental");
        int v = o.accidental.Kind;
        const std::pair<int, const char*> values[] = {
            {2, "Double sharp"}, {1, "Sharp"}, {0, "Natural"}, {-1, "Flat"}, {-2, "Double Flat"}};
        bool first = true;
        for (auto [value, name] : values) {
            // Only the first value gets the separator, so the five kinds form one group from
            // double sharp down to double flat.
            items.push_back(item(kAccValue + value + 2, name, v == value, true, first));
            first = false;
        }
        items.push_back(item(kAccNormal, "Normal", o.accidental.Courtesy == 0, true, true));
        items.push_back(item(kAccCourtesy, "Courtesy", o.accidental.Courtesy != 0));
        // Small is a toggle of its own, apart from the Normal/Courtesy pair.
        items.push_back(item(kAccSmall, "Small", o.accidental.Small != 0, true, true));
        break;
    }
    case ObjectType::Keysig: {
        items.push_back(item(kProperties, "Properties"));
        items.push_back(item(kDelete, "Delete key signature"));
        items.push_back(visibilityItem(o));
        int count = o.keysig.Key;
        // Fifteen entries from seven sharps down to seven flats, with the separator before the
        // first.
        for (int c = 7; c >= -7; --c) {
            std::string name = c > 1     ? std::to_string(c) + " sharps"
                               : c == 1  ? "1 sharp"
                               : c == 0  ? "C major"
                               : c == -1 ? "1 flat"
                                         : std::to_string(-c) + " flats";
            items.push_back(item(kKeyCount + c + 7, name, count == c, true, c == 7));
        }
        break;
    }
    case ObjectType::Timesig:
        common("Delete time signature");
        break;
    case ObjectType::Barline: {
        // Listed in display order, not style order. Each id is 500 plus the style, so style 5 gets
        // no item, and the separator before Repeat start splits plain barlines from repeats.
        const std::pair<int, const char*> styles[] = {
            {0, "Normal"}, {1, "Double"},       {6, "Dotted"},     {7, "Double Dotted"},
            {8, "Half"},   {2, "Repeat start"}, {3, "Repeat end"}, {4, "Repeat both"}};
        for (auto [style, name] : styles)
            items.push_back(item(kBarStyle + style, name, o.barline.Style == style, true, style == 2));
        items.push_back(visibilityItem(o));
        items.back().separatorBefore = true;
        items.push_back(item(kDelete, "Delete barline"));
        // The Independent/System pair is enabled only when the focus stave is 1 or above and is
        // joined to the stave below.
        bool joined = ctx.state.FocusStave >= 1 && score.staves[ctx.state.FocusStave].JoinNext;
        items.push_back(item(kBarIndependent, "Independent", o.barline.Independent != 0, joined, true));
        items.push_back(item(kBarSystem, "System barline", o.barline.Independent == 0, joined));
        items.push_back(item(kBarForceNumber, "Force bar number to be...", false, true, true));
        break;
    }
    case ObjectType::Line: {
        common("Delete line");
        const char* styles[] = {"Normal", "Dashed", "Wavy", "Legs", "With break"};
        int style = o.line.Style;
        for (int k = 0; k < 5; ++k) {
            // Legs is checked by its own flag rather than by Style, and With break is checked when
            // Style is 3, so two entries can be checked at once.
            bool on = k == 3 ? o.line.LegDirection != 0 : k == 4 ? style == 3 : style == k;
            items.push_back(item(kLineStyle + k, styles[k], on, true, k == 0));
        }
        for (int t = 0; t <= 5; ++t)
            items.push_back(item(kLineThickness + t, "Line thickness " + std::to_string(t),
                                 o.line.Thickness == t, true, t == 0));
        break;
    }
    case ObjectType::Curve: {
        items.push_back(item(kProperties, "Properties"));
        items.push_back(visibilityItem(o));
        items.push_back(item(kCurveDeletePoint, "Delete anchor point"));
        int style = o.curve.Style;
        // Style keeps dotted in bit 0 and editorial in bit 1. Normal is checked only when both
        // bits are clear, and style 3 checks both Dotted and Editorial.
        items.push_back(item(kCurveStyle, "Normal", (style & 3) == 0, true, true));
        items.push_back(item(kCurveStyle + 1, "Dotted", (style & 1) != 0));
        items.push_back(item(kCurveStyle + 2, "Editorial", (style & 2) != 0));
        for (int t = 0; t <= 5; ++t)
            items.push_back(item(kCurveThickness + t, "Thickness " + std::to_string(t),
                                 o.curve.Thickness == t, true, t == 0));
        break;
    }
    case ObjectType::Hairpin:
        common("Delete hairpin");
        for (int t = 0; t <= 3; ++t)
            items.push_back(item(kHairpinThickness + t, "Thickness " + std::to_string(t),
                                 o.hairpin.Width == t, true, t == 0));
        break;
    case ObjectType::Text:
    case ObjectType::OldText:
    case ObjectType::Headertext:
    case ObjectType::Footertext: {
        items.push_back(item(kProperties, "Properties"));
        // The style checks come from the font-table entry this text uses, so they describe that
        // font number, not the text alone.
        const FontRecord& f = score.fonts[o.text.FontNumber];
        items.push_back(item(kTextBold, "Bold", (f.Style & fontstyle::Bold) != 0, true, true));
        items.push_back(item(kTextItalic, "Italic", (f.Style & fontstyle::Italic) != 0));
        items.push_back(item(kTextUnderline, "Underline", (f.Style & fontstyle::Underline) != 0));
        items.push_back(visibilityItem(o));
        items.back().separatorBefore = true;
        items.push_back(item(kDelete, "Delete text"));
        break;
    }
    case ObjectType::Drawobject: {
        int kind = o.shape.Kind;
        const std::pair<int, const char*> kinds[] = {
            {1, "Square"}, {2, "Rectangle"}, {0, "Circle"}, {3, "Ellipse"}};
        // Items are numbered by position, 1000 to 1003, while the check compares Kind: Square is
        // Kind 1 but id 1000. focusMenuChoice maps the position back through the same order.
        int n = 0;
        for (auto [k, name] : kinds) items.push_back(item(kShapeKind + n++, name, kind == k));
        // Solid is checked only for a filled shape that is not white, since choosing White also
        // sets Filled.
        items.push_back(item(kShapeSolid, "Solid", o.shape.Filled != 0 && !o.shape.White, true, true));
        items.push_back(item(kShapeOutline, "Outline", o.shape.Filled == 0));
        items.push_back(item(kShapeWhite, "White", o.shape.White != 0, true, true));
        items.push_back(item(kShapeNormal, "Normal", o.shape.White == 0));
        items.push_back(item(kDelete, "Delete shape", false, true, true));
        items.push_back(visibilityItem(o));
        break;
    }
    // These objects are read through their arpeggio fields, and the two arrows are separate
    // toggles.
    case ObjectType::Other:
        items.push_back(item(kProperties, "Properties"));
        items.push_back(item(kDelete, "Delete"));
        items.push_back(item(kArpUp, "Up arrow", o.arpeggio.ArrowUp != 0, true, true));
        items.push_back(item(kArpDown, "Down arrow", o.arpeggio.ArrowDown != 0));
        break;
    default:
        common("Delete");
        // Kinds without their own items get only the common three, plus a rest-value item for a
        // multi-bar rest.
        if (IsMultiBarRest(o))
            items.push_back(item(kMultiRestValue, "Change multi-bar rest value", false, true, true));
        break;
    }
    // Every focus menu ends with the guide after a separator.
    items.push_back(item(kGuide, "Notation Guide", false, true, true));
    return items;
}

// The stave menu (a right click on a stave) and the page menu (on empty paper): the window's
// own commands, enabled as its menus are.
std::vector<MenuItem> staveMenu(const Score& score, int stave, const UiSnapshot& snap) {
    // Each window command becomes id kActBase plus its Act. It is enabled only when both the
    // snapshot entry and the command's info allow it.
    std::vector<MenuItem> items;
    auto act = [&](Act a, std::string caption, bool separator = false) {
        items.push_back(item(kActBase + static_cast<int>(a), std::move(caption), false,
                             snap[a].enabled && InfoOf(a).ready, separator));
    };
    const Stave& st = score.staves[stave];
    // The caption offers the opposite of the stave's current size.
    items.push_back(item(kStaveSize, st.isSmall() ? "Make stave normal size" : "Make stave small size"));
    act(Act::Play, "Play this stave only", true);
    // Brace and join concern the stave below, so they are disabled when stave equals Nstaves.
    items.push_back(item(kStaveBrace, st.BraceNext ? "No brace below" : "Brace below", false,
                         stave < score.Nstaves(), true));
    items.push_back(item(kStaveJoin, st.JoinNext ? "Separate from stave below" : "Join to stave below", false,
                         stave < score.Nstaves()));
    act(Act::StaveAttributes, "Properties", true);
    act(Act::DeleteStave, "Delete this stave");
    act(Act::NewStaveAbove, "Add new stave above");
    act(Act::NewStaveBelow, "Add new stave below");
    act(Act::CutLeft, "Make start of stave here", true);
    act(Act::CutRight, "Make end of stave here");
    act(Act::MoveLastDown, "Move last bar down");
    act(Act::MoveFirstUp, "Move first bar up");
    act(Act::NeatenSystem, "Neaten notes in this system", true);
    act(Act::Transpose, "Transpose/change clef...");
    act(Act::OptimiseStems, "Optimise note stems");
    items.push_back(item(kGuide, "Notation Guide", false, true, true));
    return items;
}

// Uses the same scheme as the stave menu, with page-level commands only.
std::vector<MenuItem> pageMenu(const UiSnapshot& snap) {
    std::vector<MenuItem> items;
    auto act = [&](Act a, std::string caption, bool separator = false) {
        items.push_back(item(kActBase + static_cast<int>(a), std::move(caption), false,
                             snap[a].enabled && InfoOf(a).ready, separator));
    };
    act(Act::Preview, "Preview");
    act(Act::Print, "Print");
    act(Act::PrevPage, "Previous page", true);
    act(Act::NextPage, "Next page");
    act(Act::ScoreInfo, "Information", true);
    act(Act::PagePicture, "Page to picture file");
    act(Act::Play, "Play this page", true);
    act(Act::NeatenScore, "&Neaten whole score", true);
    items.push_back(item(kGuide, "Notation Guide", false, true, true));
    return items;
}

// Opens the guide through the dialogs port. When that returns false, the user is told the guide is
// missing.
void notationGuide(EditContext& ctx) {
    if (ctx.ports.dialogs.notationGuide()) return;
    ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::NotationGuideMissing)));
}

// The focus object takes the values its popup item changed in a copy of it.
void applyFocusBuffer(EditContext& ctx, const ScoreObject& buffer) {
    // Nothing is written when there is no focus object.
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    int s = ctx.state.FocusStave;
    // The copy replaces the object inside one change of the focus stave, so the edit and its
    // tidying form a single Undo step. Tidying is skipped for stave 0.
    ctx.change(StaveScope::stave(s), [&] {
        *f = buffer;
        if (s >= 1) TidyStave(ctx.score.staves, s, false);
    });
    // A stave from 1 up redraws every stave of its system, from SystemOf's first to last. Stave 0
    // redraws the page instead.
    if (s >= 1) {
        auto sys = ctx.score.staves.SystemOf(s);
        ctx.redrawStaves(sys.first, sys.last);
    } else {
        ctx.redrawPage();
    }
}

// Acts on a focusMenu id. Ids that map to window commands run them and return, and curve and text
// choices go through their own helpers. The rest edit a copy, b, of the focus object, which
// applyFocusBuffer then writes back. An id matching no branch leaves the score untouched.
void focusMenuChoice(EditContext& ctx, int id) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    // The object itself stays unchanged until applyFocusBuffer writes the copy inside one change.
    ScoreObject b = *f;
    switch (id) {
    case kProperties:
        ctx.execute(Act::Properties);
        return;
    case kVisible:
        ctx.execute(Act::ToggleVisible);
        return;
    case kDelete:
        ctx.execute(Act::DeleteFocusObject);
        return;
    case kGuide:
        notationGuide(ctx);
        return;
    case kMultiRestValue:
        ctx.execute(Act::MultiRestValue);
        return;
    case kBarForceNumber:
        ctx.execute(Act::ForcedBarNumber);
        return;
    case kBeamPrevious:
        ctx.execute(Act::BeamToPrevious);
        return;
    case kUnbeam:
        ctx.execute(Act::Unbeam);
        return;
    case kFlatBeam:
        ctx.execute(Act::FlatBeam);
        return;
    case kReverseStem:
        ctx.execute(Act::ReverseStem);
        return;
    case kTripletise:
        ctx.execute(Act::Tripletise);
        return;
    // Normal and Courtesy set the flag outright, matching their paired check marks in the menu.
    case kAccNormal:
        b.accidental.Courtesy = 0;
        break;
    case kAccCourtesy:
        b.accidental.Courtesy = 1;
        break;
    case kAccSmall:
        // Small toggles, and the glyph is recomputed because it depends on both the kind and the
        // size.
        b.accidental.Small = b.accidental.Small ? 0 : 1;
        b.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(b.accidental.Kind, b.accidental.Small != 0));
        break;
    case kBarIndependent:
        b.barline.Independent = 1;
        break;
    case kBarSystem:
        b.barline.Independent = 0;
        break;
    // Deleting an anchor point runs the same command as Delete.
    case kCurveDeletePoint:
        ctx.execute(Act::DeleteFocusObject);
        return;
    case kTextBold:
    case kTextItalic:
    case kTextUnderline: {
        // The font record is copied and only the chosen style bit is flipped with XOR, so choosing
        // Bold on a bold font turns bold off. setTextFont then stores the result in the font
        // table.
        FontRecord font = ctx.score.fonts[b.text.FontNumber];
        uint8_t bit = id == kTextBold     ? fontstyle::Bold
                      : id == kTextItalic ? fontstyle::Italic
                                          : fontstyle::Underline;
        font.Style = static_cast<uint8_t>(font.Style ^ bit);
        setTextFont(ctx, s, slot, font);
        return;
    }
    // Solid and Outline both clear White. Normal clears White but keeps Filled, so a white shape
    // set back to Normal stays solid.
    case kShapeSolid:
        b.shape.Filled = 1;
        b.shape.White = 0;
        break;
    case kShapeOutline:
        b.shape.Filled = 0;
        b.shape.White = 0;
        break;
    case kShapeWhite:
        // A white shape is filled, erasing what lies under it.
        b.shape.Filled = 1;
        b.shape.White = 1;
        break;
    case kShapeNormal:
        b.shape.White = 0;
        break;
    case kArpUp:
        // Each arrow toggles on its own, so both can be on.
        b.arpeggio.ArrowUp = b.arpeggio.ArrowUp ? 0 : 1;
        break;
    case kArpDown:
        b.arpeggio.ArrowDown = b.arpeggio.ArrowDown ? 0 : 1;
        break;
    default:
        // Ranged ids are decoded by their offset from the range start. For example, 202 sets clef
        // type 2 and recomputes the glyph from type and size.
        if (id >= kClefType && id < kClefType + 4) {
            b.clef.Clef = static_cast<uint8_t>(id - kClefType);
            b.Glyph = static_cast<uint8_t>(ClefGlyphCode(b.clef.Clef, b.clef.Small != 0));
        } else if (id >= kClefSize && id < kClefSize + 2) {
            b.clef.Small = static_cast<uint8_t>(id - kClefSize);
            b.Glyph = static_cast<uint8_t>(ClefGlyphCode(b.clef.Clef, b.clef.Small != 0));
        } else if (id >= kClefOctave && id < kClefOctave + 3) {
            // At most one octave flag ends up set: 221 sets down only, 222 sets up only, and 220
            // clears both.
            b.clef.OctaveUp = id - kClefOctave == 2 ? 1 : 0;
            b.clef.OctaveDown = id - kClefOctave == 1 ? 1 : 0;
        } else if (id >= kAccValue && id < kAccValue + 5) {
            // This inverts the menu's encoding: 301 gives 301 - 300 - 2 = -1.
            int v = id - kAccValue - 2;
            b.accidental.Kind = static_cast<int8_t>(v);
            b.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(v, b.accidental.Small != 0));
        } else if (id >= kKeyCount && id <= kKeyCount + 14) {
            // The bound is inclusive: 400..414 become -7..7, so 404 sets three flats.
            b.keysig.Key = static_cast<int8_t>(id - kKeyCount - 7);
        } else if (id >= kBarStyle && id < kBarStyle + 9) {
            // Ids 500..508 give styles 0..8, and the glyph follows the style.
            b.barline.Style = static_cast<uint8_t>(id - kBarStyle);
            b.Glyph = static_cast<uint8_t>(BarlineGlyphCode(b.barline.Style));
        } else if (id >= kLineStyle && id < kLineStyle + 5) {
            int k = id - kLineStyle;
            // Entry 3 toggles the leg direction. Turning legs on gives a line with no legs the
            // value 3, and a zero leg length becomes 10. Entry 4, With break, stores style 3.
            if (k == 3) {
                b.line.LegDirection = b.line.LegDirection ? 0 : 1;
                if (b.line.LegDirection && !b.line.Legs) b.line.Legs = 3;
                if (b.line.LegLength == 0) b.line.LegLength = 10;
            } else {
                b.line.Style = static_cast<uint8_t>(k == 4 ? 3 : k);
            }
        } else if (id >= kLineThickness && id <= kLineThickness + 5) {
            b.line.Thickness = static_cast<uint8_t>(id - kLineThickness);
        } else if (id >= kCurveStyle && id < kCurveStyle + 3) {
            int k = id - kCurveStyle;
            // Normal clears both bits, while Dotted or Editorial flips its own bit in the current
            // style: editorial (2) plus Dotted gives (2 ^ 1) & 3 = 3. Curves skip the copy because
            // every point of the curve takes the value.
            int style = k == 0 ? 0 : (b.curve.Style ^ (k == 1 ? 1 : 2)) & 3;
            setCurve(ctx, s, slot, -1, style);
            return;
        } else if (id >= kCurveThickness && id <= kCurveThickness + 5) {
            setCurve(ctx, s, slot, id - kCurveThickness, -1);
            return;
        } else if (id >= kHairpinThickness && id <= kHairpinThickness + 3) {
            b.hairpin.Width = static_cast<uint8_t>(id - kHairpinThickness);
        } else if (id >= kShapeKind && id < kShapeKind + 4) {
            // Maps menu positions back to Kind values, in the same order as focusMenu's list:
            // position 2, Circle, is Kind 0.
            static constexpr int kinds[] = {1, 2, 0, 3};
            ChangeShapeKind(b, kinds[id - kShapeKind]);
        } else {
            // An id from no known range changes nothing.
            return;
        }
        break;
    }
    applyFocusBuffer(ctx, b);
}

// Every point of a curve takes the thickness or style (-1: unchanged).
void setCurve(EditContext& ctx, int s, int slot, int thickness, int style) {
    Stave& st = ctx.score.staves[s];
    // All points change inside one change of stave s, which makes a single Undo step. Only that
    // stave is then redrawn.
    ctx.change(StaveScope::stave(s), [&] {
        for (int k : CurvePoints(st, slot)) {
            if (thickness >= 0) st.Objects[k].curve.Thickness = static_cast<uint8_t>(thickness);
            if (style >= 0) st.Objects[k].curve.Style = static_cast<uint8_t>(style);
        }
    });
    ctx.redrawStaves(s, s);
}

// A text's pieces take another font of the score's table.
void setTextFont(EditContext& ctx, int s, int slot, const FontRecord& font) {
    Stave& st = ctx.score.staves[s];
    ctx.change(StaveScope::stave(s), [&] {
        // The font is added to the score's table inside the change, so the new entry and the
        // pieces' new number undo together. The number AddFont returns goes into every piece of
        // the text.
        int number = ctx.score.fonts.AddFont(font, ctx.ports.ui);
        for (int k : TextPieceSlots(st, slot)) st.Objects[k].text.FontNumber = static_cast<uint8_t>(number);
    });
    ctx.redrawStaves(s, s);
}

} // namespace

// A right click: the focus object's menu, the selection's, the stave's or the page's.
void RightClick(EditContext& ctx, int staveUnder, const std::function<UiSnapshot()>& snapshot) {
    std::vector<MenuItem> items;
    int stave = 0;
    // Selecting mode takes precedence over any focus. Its menu holds only Properties, Delete and
    // the guide, and they apply to the whole selection.
    if (ctx.state.Mode == EditMode::Selecting) {
        items = {item(kProperties, "Properties"), item(kDelete, "Delete object"),
                 item(kGuide, "Notation Guide", false, true, true)};
    } else if (ctx.focusObject()) {
        items = focusMenu(ctx);
    } else if ((stave = staveUnder) > 0) {
        // The snapshot callback is called only for the stave and page menus, which need the
        // window's command states.
        items = staveMenu(ctx.score, stave, snapshot());
    } else {
        items = pageMenu(snapshot());
    }
    std::optional<int> chosen = ctx.ports.dialogs.popup(items);
    // A dismissed menu leaves everything as it was.
    if (!chosen) return;
    if (ctx.state.Mode == EditMode::Selecting) {
        if (*chosen == kDelete)
            DeleteSelection(ctx);
        else if (*chosen == kGuide)
            notationGuide(ctx);
        else if (*chosen == kProperties)
            SelectionProperties(ctx);
        return;
    }
    // Window commands run with the clicked stave made current first, so the command sees that
    // stave as current. From the page menu the current stave is left alone.
    if (*chosen >= kActBase) {
        if (stave) ctx.setCurrentStave(stave);
        ctx.execute(static_cast<Act>(*chosen - kActBase));
        return;
    }
    // These are the stave menu's own ids: each stave item makes the clicked stave current before
    // running its key command. From the page menu only the guide reaches this switch.
    if (stave || !ctx.focusObject()) {
        switch (*chosen) {
        case kStaveSize: {
            ctx.setCurrentStave(stave);
            ToggleStaveSize(ctx);
            break;
        }
        case kStaveBrace: {
            ctx.setCurrentStave(stave);
            BraceKey(ctx, true);
            break;
        }
        case kStaveJoin: {
            ctx.setCurrentStave(stave);
            JoinKey(ctx);
            break;
        }
        case kGuide:
            notationGuide(ctx);
            break;
        default:
            break;
        }
        return;
    }
    // Only focus-menu ids reach this call.
    focusMenuChoice(ctx, *chosen);
}

} // namespace nv::editcore

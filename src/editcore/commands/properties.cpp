// Properties: the attribute dialog of the pending object, of the focus object, or of every
// selected object at once, and how each dialog's answer is written into the objects.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "editcore/commands/beaming.h"
#include "editcore/commands/commands.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/properties.h"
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

// A field shared by every object keeps its value; fields that differ show "no change".
void merge(int& into, int value, bool first) {
    // For example, durations 4, 4, 5 over three notes give 4, then 4, then kNoChange.
    if (first)
        into = value;
    else if (into != value)
        into = kNoChange;
}

void set(uint8_t& field, int value, int lo, int hi) {
    if (value != kNoChange) field = static_cast<uint8_t>(std::clamp(value, lo, hi));
}

// The beams (or flags) of a note and the tremolo strokes on its stem.
int StemStrokes(const NoteData& n) {
    if (n.Rest) return 0;
    // Durations from 4 up carry Duration - 3 strokes, so 5 gives 2. Tremolo bars count only when
    // one of the two tremolo flags is set.
    int strokes = n.Duration >= 4 ? n.Duration - 3 : 0;
    if (n.BeamStemA || n.BeamStemB) strokes += n.Tremulobars;
    return strokes;
}

// A standard stem holds two strokes; each further one asks a space (two steps) more.
bool LengthenStemForStrokes(NoteData& n) {
    // Rests and stem value 2 are left alone, and the length is only ever raised. With 5 strokes,
    // needed is (5 - 2) * 2 = 6, so a LengthIncr below 6 becomes 6 and Validated is cleared.
    // Returns true only when the note changed, which EditAttributes counts.
    if (n.Rest || n.Stem == 2) return false;
    const int needed = std::max(0, StemStrokes(n) - 2) * 2;
    if (n.LengthIncr >= needed) return false;
    n.LengthIncr = static_cast<int8_t>(needed);
    n.Validated = 0;
    return true;
}

// Seeds the note dialog from every given note with merge: fields shared by all notes show their
// value and the rest show no change. rest is true only when every note is a rest.
NoteAttributes noteAttributesOf(const std::vector<const ScoreObject*>& notes) {
    NoteAttributes a;
    bool first = true;
    a.rest = true;
    for (const ScoreObject* o : notes) {
        const NoteData& n = o->note;
        if (!n.Rest) a.rest = false;
        merge(a.duration, n.Duration, first);
        // Stem values above 2 show no change.
        merge(a.stem, n.Stem > 2 ? kNoChange : n.Stem, first);
        merge(a.dots, n.Dots, first);
        // A TieLeft of 0 or 255 counts as no tie. Otherwise TieOver gives 1 and its absence gives
        // 2.
        merge(a.tie, n.TieLeft && n.TieLeft != 255 ? (n.TieOver ? 1 : 2) : 0, first);
        // Stored sizes 5 and 1 become dialog sizes 2 and 1, and anything else becomes 0.
        // ApplyNoteAttributes maps them back.
        merge(a.size, n.Size == 5 ? 2 : n.Size == 1 ? 1 : 0, first);
        // A zero numerator or denominator is shown as 1, so an unmodified note reads 1/1.
        merge(a.durModNum, n.DurModNum ? n.DurModNum : 1, first);
        merge(a.durModDen, n.DurModDen ? n.DurModDen : 1, first);
        merge(a.flatBeam, n.Flat ? 1 : 0, first);
        merge(a.singleBeam, n.SingleBeam ? 1 : 0, first);
        merge(a.emphasis, n.Emphasis, first);
        merge(a.staccato, n.Stacc, first);
        merge(a.lengthIncr, n.LengthIncr, first);
        merge(a.noShorten, n.NoShorten ? 1 : 0, first);
        merge(a.head, n.Head, first);
        merge(a.headColour, n.WhiteHead ? 1 : 0, first);
        // Single tremolo reads the bar count from notes with BeamStemB, and beam tremolo from
        // notes with BeamStemA. A note with neither flag gives 0 for both.
        merge(a.singleTremolo, n.BeamStemB ? n.Tremulobars : 0, first);
        merge(a.beamTremolo, n.BeamStemA ? n.Tremulobars : 0, first);
        first = false;
    }
    return a;
}

} // namespace

// Writes the note dialog's answer into one note; false when the duration modification is out
// of range (the caller says so once).
void ApplyNoteAttributes(EditContext& ctx, int stave, int slot, const NoteAttributes& a) {
    Stave& st = ctx.score.staves[stave];
    ScoreObject& o = st.Objects[slot];
    NoteData& n = o.note;
    // Kept to tell below whether the duration changed.
    int oldDuration = n.Duration;
    set(n.Duration, a.duration, 0, 7);
    if (a.stem != kNoChange) n.Stem = static_cast<uint8_t>(std::clamp(a.stem, 0, 2));
    set(n.Dots, a.dots, 0, 3);
    // Dialog size 2 stores 5 and 1 stores 1, the inverse of noteAttributesOf.
    if (a.size != kNoChange) n.Size = static_cast<uint8_t>(a.size == 2 ? 5 : a.size == 1 ? 1 : 0);
    // The ratio changes only when both parts were given, and 1/1 is stored as 0/0, the unmodified
    // form.
    if (a.durModNum != kNoChange && a.durModDen != kNoChange) {
        bool identity = a.durModNum == 1 && a.durModDen == 1;
        n.DurModNum = static_cast<uint8_t>(identity ? 0 : a.durModNum);
        n.DurModDen = static_cast<uint8_t>(identity ? 0 : a.durModDen);
    }
    set(n.Flat, a.flatBeam, 0, 1);
    set(n.SingleBeam, a.singleBeam, 0, 1);
    set(n.Emphasis, a.emphasis, 0, 6);
    set(n.Stacc, a.staccato, 0, 4);
    if (a.lengthIncr != kNoChange) n.LengthIncr = static_cast<int8_t>(std::clamp(a.lengthIncr, -20, 40));
    set(n.NoShorten, a.noShorten, 0, 1);
    set(n.Head, a.head, 0, 10);
    set(n.WhiteHead, a.headColour, 0, 1);
    // Single tremolo takes precedence over beam tremolo, and each clears the other's flag. Both at
    // 0 remove the tremolo, while a 0 beside a no-change value leaves the tremolo as it was. Bar
    // counts are clamped to 1..4.
    if (a.singleTremolo != kNoChange && a.singleTremolo > 0) {
        n.Tremulobars = static_cast<uint8_t>(std::clamp(a.singleTremolo, 1, 4));
        n.BeamStemB = 1;
        n.BeamStemA = 0;
    } else if (a.beamTremolo != kNoChange && a.beamTremolo > 0) {
        n.Tremulobars = static_cast<uint8_t>(std::clamp(a.beamTremolo, 1, 4));
        n.BeamStemA = 1;
        n.BeamStemB = 0;
    } else if (a.singleTremolo == 0 && a.beamTremolo == 0) {
        n.Tremulobars = n.BeamStemA = n.BeamStemB = 0;
    }
    // A note whose duration changed to 3 or less is unbeamed, matching the popup's rule that
    // beaming needs 4 and up.
    if (!n.Rest && oldDuration != n.Duration && n.Duration <= 3) UnbeamNote(ctx.score.staves, stave, slot);
    if (!n.Rest) {
        // Tie and slur are handled alike. A given value first removes the existing link; then 1 or
        // 2 relinks, with value 1 passed as true, and 0 leaves the note unlinked.
        for (auto [value, slur] : {std::pair{a.tie, false}, std::pair{a.slur, true}}) {
            if (value == kNoChange) continue;
            UnlinkTie(st, slot);
            if (value) LinkTie(st, slot, value == 1, slur, ctx.state.ProvisionalPending);
        }
    }
    // Notes are placed at their pitch's height on this stave, while rests keep their Y. The glyph
    // is set last, after every field has been written.
    o.Y = static_cast<int16_t>(n.Rest ? o.Y : PitchY(st, n.Pitch));
    n.Validated = 0;
    SetNoteGlyph(o);
}

// The attribute dialog of the objects `targets` (stave, slot), all of one kind, written back
// into each. False when cancelled. The caller takes the undo snapshot.
bool EditAttributes(EditContext& ctx, const std::vector<std::pair<int, int>>& targets) {
    if (targets.empty()) return false;
    auto obj = [&](std::pair<int, int> t) -> ScoreObject& {
        return ctx.score.staves[t.first].Objects[t.second];
    };
    const ScoreObject& o = obj(targets.front());
    switch (o.Type) {
    // The dialog kind comes from the first target, and targets that are not notes are skipped.
    case ObjectType::Note: {
        std::vector<const ScoreObject*> notes;
        for (auto t : targets)
            if (obj(t).Type == ObjectType::Note) notes.push_back(&obj(t));
        NoteAttributes a = noteAttributesOf(notes);
        if (!ctx.ports.dialogs.note(a)) return false;
        // A bad ratio does not abort: the other fields are still written and the ratio is left as
        // it was.
        if (!CheckDurMod(a, ctx.ports.ui)) a.durModNum = a.durModDen = kNoChange;
        std::vector<std::pair<int, int>> noteTargets;
        for (auto t : targets)
            if (obj(t).Type == ObjectType::Note) noteTargets.push_back(t);
        // Both checks run before any note is written, so a refusal leaves every note untouched.
        if (a.beams == 1 && HasDuplicateNotes(ctx.score.staves, noteTargets)) {
            ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BeamDuplicateNotes)));
            ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BeamFixDuplicates)));
            return false;
        }
        if (a.singleBeam == 1 && !PrincipalBeamEligible(ctx.score.staves, noteTargets)) {
            ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::PrincipalNotEligible)));
            ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::PrincipalRule)));
            return false;
        }
        // Attributes are written first, then beaming, then stem lengthening, which reads the
        // durations and tremolo written here.
        for (auto t : noteTargets) ApplyNoteAttributes(ctx, t.first, t.second, a);
        if (a.beams == 0)
            for (auto t : noteTargets) UnbeamNote(ctx.score.staves, t.first, t.second);
        else if (a.beams == 1)
            BeamTogether(ctx.score.staves, noteTargets);
        int lengthened = 0;
        for (auto t : noteTargets) lengthened += LengthenStemForStrokes(obj(t).note);
        // One notice, worded for one note or for several.
        if (lengthened)
            ctx.ports.ui.suppressible(lengthened == 1 ? msg::StemIncrementOne : msg::StemIncrementSome, 4,
                                      false, true);
        return true;
    }
    case ObjectType::Clef: {
        ClefAttributes a;
        bool first = true;
        for (auto t : targets) {
            const ScoreObject& c = obj(t);
            merge(a.type, c.clef.Clef, first);
            merge(a.size, c.clef.Small ? 1 : 0, first);
            merge(a.octave, c.clef.OctaveDown ? 1 : c.clef.OctaveUp ? 2 : 0, first);
            first = false;
        }
        if (!ctx.ports.dialogs.clef(a)) return false;
        for (auto t : targets) ApplyClefAttributes(obj(t), a);
        return true;
    }
    case ObjectType::Keysig: {
        KeysigAttributes a;
        // Only the first target seeds the dialog: -3 shows sharps off and number 3.
        int count = o.keysig.Key;
        a.sharps = count >= 0;
        a.number = std::abs(count);
        a.naturals = o.keysig.Naturals != 0;
        if (!ctx.ports.dialogs.keySignature(a)) return false;
        // The count is clamped to 0..7 and given its sign by the sharps choice.
        int n = std::clamp(a.number, 0, 7);
        for (auto t : targets) {
            obj(t).keysig.Key = static_cast<int8_t>(a.sharps ? n : -n);
            obj(t).keysig.Naturals = a.naturals ? 1 : 0;
        }
        return true;
    }
    case ObjectType::Timesig: {
        TimesigAttributes a;
        a.kind = o.timesig.Display ? o.timesig.Display : (o.timesig.SingleNumber ? 3 : 0);
        a.upper = o.timesig.Numerator;
        a.lower = std::to_string(o.timesig.Denominator);
        if (!ctx.ports.dialogs.timeSignature(a)) return false;
        bool ok = true;
        // The call sits left of && so every target is still written after one fails. The result is
        // false if any target failed.
        for (auto t : targets) ok = ApplyTimesigAttributes(obj(t), a, ctx.ports.ui) && ok;
        return ok;
    }
    case ObjectType::Accidental: {
        AccidentalAttributes a;
        bool first = true;
        for (auto t : targets) {
            merge(a.type, obj(t).accidental.Kind, first);
            merge(a.size, obj(t).accidental.Small ? 1 : 0, first);
            merge(a.courtesy, obj(t).accidental.Courtesy ? 1 : 0, first);
            first = false;
        }
        if (!ctx.ports.dialogs.accidental(a)) return false;
        for (auto t : targets) {
            ScoreObject& c = obj(t);
            if (a.type != kNoChange) c.accidental.Kind = static_cast<int8_t>(std::clamp(a.type, -2, 2));
            set(c.accidental.Small, a.size, 0, 1);
            set(c.accidental.Courtesy, a.courtesy, 0, 1);
            c.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(c.accidental.Kind, c.accidental.Small != 0));
        }
        return true;
    }
    case ObjectType::Line: {
        LineAttributes a;
        bool first = true;
        for (auto t : targets) {
            const ScoreObject& l = obj(t);
            merge(a.thickness, l.line.Thickness, first);
            merge(a.style, l.line.Style, first);
            merge(a.dash, l.line.Dash, first);
            merge(a.gap, l.line.Gap, first);
            // LegDirection is stored 1-based, with 0 meaning no legs. The dialog sees 0-based
            // directions, and a line without legs shows no change.
            merge(a.legDirection, l.line.LegDirection ? l.line.LegDirection - 1 : kNoChange, first);
            // The low two bits of Legs pick the ends: 3 shows as 1, 1 as 2, 2 as 3, and no legs or
            // bits 0 show as 0.
            int ends = l.line.Legs & 3;
            merge(a.legEnds,
                  l.line.LegDirection == 0 ? 0
                  : ends == 3              ? 1
                  : ends == 1              ? 2
                  : ends == 2              ? 3
                                           : 0,
                  first);
            merge(a.legLength, l.line.LegLength ? l.line.LegLength : 10, first);
            first = false;
        }
        // Legs can be changed only when a single line is edited.
        a.allowLegChange = targets.size() == 1;
        if (!ctx.ports.dialogs.line(a)) return false;
        for (auto t : targets) {
            ScoreObject& l = obj(t);
            set(l.line.Thickness, a.thickness, 0, 5);
            set(l.line.Style, a.style, 0, 3);
            set(l.line.Dash, a.dash, 1, 100);
            set(l.line.Gap, a.gap, 1, 100);
            if (a.allowLegChange) {
                if (a.legEnds == 0) {
                    l.line.LegDirection = 0;
                    l.line.Legs = 0;
                } else if (a.legEnds != kNoChange) {
                    // This is the inverse of the mapping above: dialog 1 stores 3, 2 stores 1, and
                    // 3 stores 2.
                    static constexpr uint8_t bits[] = {0, 3, 1, 2};
                    l.line.Legs = bits[std::clamp(a.legEnds, 0, 3)];
                    if (a.legDirection != kNoChange)
                        l.line.LegDirection = static_cast<uint8_t>(std::clamp(a.legDirection, 0, 3) + 1);
                    // Lines given legs always get a direction, so a missing one becomes 1.
                    if (l.line.LegDirection == 0) l.line.LegDirection = 1;
                }
                set(l.line.LegLength, a.legLength, 1, 50);
            }
        }
        return true;
    }
    case ObjectType::Curve: {
        CurveAttributes a;
        // Only the first target seeds the dialog; dotted is bit 0 of Style and editorial is bit 1.
        a.thickness = o.curve.Thickness;
        a.dotted = o.curve.Style & 1;
        a.editorial = (o.curve.Style >> 1) & 1;
        if (!ctx.ports.dialogs.curve(a)) return false;
        for (auto t : targets) {
            Stave& st = ctx.score.staves[t.first];
            // Every point of each target curve is changed. Each bit is written on its own, so a
            // bit left at no change keeps its value.
            for (int k : CurvePoints(st, t.second)) {
                ScoreObject& c = st.Objects[k];
                set(c.curve.Thickness, a.thickness, 0, 5);
                if (a.dotted != kNoChange)
                    c.curve.Style = static_cast<uint8_t>((c.curve.Style & ~1) | (a.dotted ? 1 : 0));
                if (a.editorial != kNoChange)
                    c.curve.Style = static_cast<uint8_t>((c.curve.Style & ~2) | (a.editorial ? 2 : 0));
            }
        }
        return true;
    }
    case ObjectType::Other: {
        ArpeggiandoAttributes a;
        a.bends = o.arpeggio.Bends;
        a.upArrow = o.arpeggio.ArrowUp ? 1 : 0;
        a.downArrow = o.arpeggio.ArrowDown ? 1 : 0;
        if (!ctx.ports.dialogs.arpeggiando(a)) return false;
        for (auto t : targets) {
            set(obj(t).arpeggio.Bends, a.bends, 1, 99);
            set(obj(t).arpeggio.ArrowUp, a.upArrow, 0, 1);
            set(obj(t).arpeggio.ArrowDown, a.downArrow, 0, 1);
        }
        return true;
    }
    case ObjectType::Hairpin: {
        HairpinAttributes a;
        a.thickness = o.hairpin.Width;
        if (!ctx.ports.dialogs.hairpin(a)) return false;
        for (auto t : targets) set(obj(t).hairpin.Width, a.thickness, 0, 5);
        return true;
    }
    case ObjectType::Text:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
        return EditTextAttributes(ctx, targets);
    default:
        return false;
    }
}

// Seeds the text dialog from the first target, then writes flags, font and, for a single text, the
// new words into every piece of each target.
bool EditTextAttributes(EditContext& ctx, const std::vector<std::pair<int, int>>& targets) {
    TextAttributes a;
    auto [s0, k0] = targets.front();
    const Stave& st0 = ctx.score.staves[s0];
    const ScoreObject& o = st0.Objects[k0];
    // Words can be edited only with one target; with several, a notice is shown in their place.
    a.textEditable = targets.size() == 1;
    a.text = a.textEditable ? Cp1252ToUtf8(JoinTextPieces(st0, k0))
                            : std::string(MessageText(msg::SeveralTextsSelected));
    const FontRecord& f = ctx.score.fonts[o.text.FontNumber];
    FontChoice font;
    font.face = Cp1252ToUtf8(f.Name);
    font.size = f.Size;
    font.bold = f.Style & fontstyle::Bold;
    font.italic = f.Style & fontstyle::Italic;
    font.underline = f.Style & fontstyle::Underline;
    a.font = font;
    a.transposable = (o.text.TextFlags & textflag::Transposable) ? 1 : 0;
    a.immobile = (o.text.TextFlags & textflag::Immobile) ? 1 : 0;
    a.boxed = (o.text.TextFlags & textflag::Boxed) ? 1 : 0;
    a.global = (o.text.TextFlags & textflag::Global) ? 1 : 0;
    std::string before = a.text;
    if (!ctx.ports.dialogs.text(a)) return false;
    std::string bytes;
    // The encoding is checked before anything is written, so a character outside the set aborts
    // with nothing changed and the offending characters shown.
    if (a.textEditable && a.text != before) {
        std::string bad;
        if (!Utf8ToCp1252(a.text, bytes, &bad)) {
            ctx.ports.ui.show(MsgKind::Error, Message(msg::TextNotInCharacterSet, bad));
            return false;
        }
    }
    int fontNumber = -1;
    // A changed font starts from the first target's record, so its other fields carry over. Name,
    // size (clamped to 1..1000) and style come from the dialog, and the table returns the number
    // to use. A fontNumber of -1 keeps each piece's own font.
    if (a.fontChanged && a.font) {
        FontRecord r = f;
        r.Name = Utf8ToCp1252Lossy(a.font->face);
        r.Size = static_cast<uint16_t>(std::clamp(a.font->size, 1, 1000));
        r.Style = static_cast<uint8_t>((a.font->bold ? fontstyle::Bold : 0) |
                                       (a.font->italic ? fontstyle::Italic : 0) |
                                       (a.font->underline ? fontstyle::Underline : 0));
        fontNumber = ctx.score.fonts.AddFont(r, ctx.ports.ui);
    }
    for (auto [s, k] : targets) {
        Stave& st = ctx.score.staves[s];
        for (int p : TextPieceSlots(st, k)) {
            uint8_t& flags = st.Objects[p].text.TextFlags;
            auto flag = [&](int value, uint8_t bit) {
                if (value == kNoChange) return;
                flags = static_cast<uint8_t>(value ? flags | bit : flags & ~bit);
            };
            flag(a.transposable, textflag::Transposable);
            flag(a.immobile, textflag::Immobile);
            flag(a.boxed, textflag::Boxed);
            flag(a.global, textflag::Global);
            if (fontNumber >= 0) st.Objects[p].text.FontNumber = static_cast<uint8_t>(fontNumber);
        }
        // The words are replaced only when they changed.
        if (a.textEditable && a.text != before) ReplaceText(ctx.score.staves[s], k, bytes, ctx.ports.ui);
    }
    return true;
}

void cmd::properties(EditContext& ctx) {
    // Properties does nothing outside Music mode.
    if (ctx.state.Mode != EditMode::Music) return;
    Score& score = ctx.score;
    if (const int p = ctx.provisionalStave()) {
        // The grey object is edited in place and stays pending.
        EditAttributes(ctx, {{p, score.staves[p].Nobjec}});
        ctx.redrawStaves(p, p);
        return;
    }
    // A note is edited over its linked staves' range, so the Undo step and the tidying cover every
    // stave that LinkedStaves returns.
    if (ctx.focusObject()) {
        int s = ctx.state.FocusStave;
        int slot = ctx.state.FocusIndex;
        int first = s;
        int last = s;
        if (score.staves[s].Objects[slot].Type == ObjectType::Note)
            std::tie(first, last) = LinkedStaves(score.staves, s, slot);
        ctx.change(StaveScope::range(first, last), [&] {
            // Only an accepted edit on a stave from 1 up tidies the range and then clears the
            // focus.
            if (EditAttributes(ctx, {{s, slot}}) && s >= 1) {
                for (int t = first; t <= last; ++t) TidyStave(score.staves, t, false);
                ctx.state.FocusStave = -1;
                ctx.state.FocusIndex = -1;
            }
        });
        // The redraw starts no lower than stave 0.
        ctx.redrawStaves(std::max(first, 0), last);
        return;
    }
    // Neither: the stave's own attributes.
    cmd::staveAttributes(ctx);
}

// Properties in Selecting mode: the dialog of the selected objects' kind edits every one of
// that kind.
void SelectionProperties(EditContext& ctx) {
    const Selection& selection = ctx.selection;
    if (selection.empty()) return;
    Score& score = ctx.score;
    // The first selected object's kind decides the dialog, and selected objects of other kinds are
    // left alone.
    ObjectType kind = score.staves[selection.front().first].Objects[selection.front().second].Type;
    std::vector<std::pair<int, int>> targets;
    // Starting from these extremes, the loop narrows the range to the lowest and highest staves
    // holding a target.
    int first = kMaxStaves;
    int last = 0;
    for (auto t : selection)
        if (score.staves[t.first].Objects[t.second].Type == kind) {
            targets.push_back(t);
            first = std::min(first, t.first);
            last = std::max(last, t.first);
        }
    // One change over that range makes the edit a single Undo step, and stave 0 is never tidied.
    ctx.change(StaveScope::range(first, last), [&] {
        if (EditAttributes(ctx, targets))
            for (int t = first; t <= last; ++t)
                if (t >= 1) TidyStave(score.staves, t, false);
    });
    // Selecting ends whether the dialog was accepted or cancelled.
    ctx.endSelecting();
}

} // namespace nv::editcore

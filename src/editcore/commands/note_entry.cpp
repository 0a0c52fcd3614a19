// Note entry: the keys of Music mode making and changing the provisional (grey) object at the
// stave cursor, or the focus object when editing is released, and the Add menu's clef, key and
// time signatures.
#include <algorithm>
#include <cstdlib>

#include "editcore/commands/beaming.h"
#include "editcore/commands/commands.h"
#include "editcore/commands/note_entry.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/structure.h"
#include "editcore/edit_context.h"
#include "editcore/entry_rules.h"
#include "editcore/keymap.h"
#include "layout/spacing.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

constexpr int kSignatureNear = 15; // a signature this close on another stave counts as there
constexpr int kAlwaysShown = 5;    // a suppressible warning shown at every user level

// A duration code of 4 or more can take a beam. DurationKey unbeams a pending note below 4, and
// FocusDuration unbeams a focused non-rest at 3 or less, so both keep to the same threshold.
bool beamable(const NoteData& n) {
    return n.Duration >= 4;
}

// Where an octave key takes a note: a rest two steps, a note of a one-line stave to the next of
// its three places, any other note an octave.
int OctaveTarget(const Stave& st, const NoteData& n, int direction) {
    // Worked: a rest at pitch 0 with direction +1 goes to 2. A note at 3 on a five-line stave goes
    // to 10. A note at 1 on a one-line stave stays at 1, because the clamp holds it to the range
    // -1..1.
    if (n.Rest) return n.Pitch + 2 * direction;
    if (st.Lines == 1) return std::clamp(n.Pitch + direction, -1, 1);
    return n.Pitch + 7 * direction;
}

// Whether a pitch can be written on the stave; the user is told when it cannot.
bool PitchOnPaper(EditContext& ctx, const Stave& st, int pitch) {
    // The range test comes before OffPaper and keeps the result within int8_t for the casts the
    // callers make. -128 is left out as well. On refusal the warning is shown and the caller
    // leaves the object untouched.
    if (pitch >= -127 && pitch <= 127 && !OffPaper(ctx.score, st, pitch)) return true;
    ctx.ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
    return false;
}

} // namespace

// The provisional object lives in the last used slot of its own stave, Objects[Nobjec], which need
// not be the current stave. Null means either no provisional object or an empty stave, and every
// key handler below treats null as nothing pending.
ScoreObject* Pending(EditContext& ctx) {
    const ProvisionalObject* p = ctx.provisional();
    if (!p) return nullptr;
    Stave& st = ctx.score.staves[p->stave];
    if (st.Nobjec < 1) return nullptr;
    return &st.Objects[st.Nobjec];
}

// Indexes with CurrentStave without a bounds check. The Add menu commands test CurrentStave >= 1
// before they reach it.
Stave& CurrentStaveOf(EditContext& ctx) {
    return ctx.score.staves[ctx.state.CurrentStave];
}

// Returns true, after a warning at level 3, when the current stave is small. The caller must then
// stop. `signature` picks the cue-stave message for key and time signatures and the no-notes
// message for the rest.
bool RefuseSmallStave(EditContext& ctx, bool signature) {
    if (!CurrentStaveOf(ctx).isSmall()) return false;
    ctx.ports.ui.suppressible(signature ? msg::CueStaveLocked : msg::NoNotesOnSmallStave, 3, false, false);
    return true;
}

// A provisional object made at the cursor of the current stave: false when the stave is full.
ScoreObject* MakePending(EditContext& ctx, int kind, ObjectType type, int y, int glyph) {
    // X comes from the stave cursor and Y and the glyph from the caller. The type-specific data
    // (note, accidental, keysig...) is filled in by the caller afterwards through the returned
    // pointer, which is the slot Pending finds.
    ScoreObject o = EmptyObject();
    o.Type = type;
    o.X = static_cast<int16_t>(ctx.state.CursorX);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = static_cast<uint8_t>(glyph);
    // When beginProvisional refuses, nothing is made and null is returned, so every caller must
    // check before writing to the object.
    if (!ctx.beginProvisional(kind, o)) return nullptr;
    return Pending(ctx);
}

// Only the provisional object's own stave is redrawn. With nothing pending this does nothing.
void RedrawPending(EditContext& ctx) {
    if (ctx.provisional()) ctx.redrawStaves(ctx.provisional()->stave, ctx.provisional()->stave);
}

// The dot cycles use MaxDots + 1 as their modulus, so they run 0..3 with the threeDot option and
// 0..1 without it.
int MaxDots(EditContext& ctx) {
    return ctx.options.threeDot ? 3 : 1;
}

// Three cases in order. A pending accidental is moved to the letter. A pending note is re-pitched,
// or its duration is cycled when the letter gives back the same pitch. Otherwise a new pending
// note is made, joining any chord at the cursor.
void LetterKey(EditContext& ctx, char letter, bool shift, bool focus) {
    if (focus) {
        FocusLetter(ctx, letter);
        return;
    }
    Stave& st = CurrentStaveOf(ctx);
    if (RefuseSmallStave(ctx, false)) return;
    ScoreObject* p = Pending(ctx);
    int clef = ClefInForce(st, ctx.state.CursorX);
    bool oneLine = st.Lines == 1;
    if (p && p->Type == ObjectType::Accidental) {
        // The accidental's own step is the reference PitchOfLetter works from. A one-line stave
        // always uses pitch 0.
        int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, p->accidental.Step);
        p->accidental.Step = static_cast<int8_t>(pitch);
        p->Y = static_cast<int16_t>(PitchY(st, pitch));
        RedrawPending(ctx);
        return;
    }
    if (p && p->Type == ObjectType::Note) {
        NoteData& n = p->note;
        int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, n.Pitch);
        // A rest always turns into a note at the letter's pitch, even when the pitch is unchanged.
        if (pitch != n.Pitch || n.Rest) {
            n.Rest = 0;
            n.Pitch = static_cast<int8_t>(pitch);
            // A stem code of 2, which RestKey gives every rest, is replaced by the default stem,
            // unless the default is 2 as well.
            if (n.Stem == 2 && ctx.state.noteDefaults.stem != 2)
                n.Stem = static_cast<uint8_t>(ctx.state.noteDefaults.stem);
        } else {
            // Same letter, same pitch: the duration steps only when NotesAt finds no notes at this
            // x with the resolved stem. Worked: without shift, 7 goes to 0. With shift, (0 + 7) %
            // 8 gives 7, so it steps back. The new duration also becomes the default.
            NoteData probe = n;
            ResolveStem(probe);
            if (NotesAt(ctx.score.staves[ctx.provisional()->stave], p->X, probe.Stem, st.Nobjec).empty()) {
                n.Duration = static_cast<uint8_t>(shift ? (n.Duration + 7) % 8 : (n.Duration + 1) % 8);
                ctx.state.noteDefaults.duration = n.Duration;
            }
        }
        p->Y = static_cast<int16_t>(PitchY(st, n.Pitch));
        SetNoteGlyph(*p);
        // LastPitch is stored as uint8_t and read back through int8_t below, so a negative pitch
        // survives the round trip and becomes the reference for the next letter.
        st.LastPitch = static_cast<uint8_t>(n.Pitch);
        RedrawPending(ctx);
        return;
    }
    // Any other pending object (rest, accidental, clef...) is abandoned before the new note is
    // made. It is not completed.
    if (p) ctx.abandonProvisional();
    int reference = static_cast<int8_t>(st.LastPitch);
    int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, reference);
    NoteData n{};
    const NoteDefaults& d = ctx.state.noteDefaults;
    // Shift makes the note one code below the default, not below 0, and leaves the default itself
    // unchanged.
    n.Duration = static_cast<uint8_t>(shift ? std::max(0, d.duration - 1) : d.duration);
    n.Stem = static_cast<uint8_t>(d.stem);
    n.Size = static_cast<uint8_t>(d.style);
    n.Pitch = static_cast<int8_t>(pitch);
    // A note at a place where notes already stand joins their chord and takes its values.
    NoteData probe = n;
    // A copy with its stem resolved is used only for the chord lookup. The note keeps its own Stem
    // code.
    ResolveStem(probe);
    // With default stem code 3 the lookup gets -1 in place of the resolved stem. That is the same
    // value the clash loop below passes.
    std::vector<int> chord = NotesAt(ctx.score.staves[ctx.state.CurrentStave], ctx.state.CursorX,
                                     d.stem == 3 ? -1 : probe.Stem, 0);
    if (!chord.empty()) {
        // Pitch, Rest, Stacc and Head are not copied, so the typed pitch stays and the note takes
        // every other listed value from the chord's first note.
        const NoteData& c = st.Objects[chord.front()].note;
        n.Duration = c.Duration;
        n.Size = c.Size;
        n.Stem = c.Stem;
        n.Dots = c.Dots;
        n.Emphasis = c.Emphasis;
        n.Tremulobars = c.Tremulobars;
        n.BeamStemA = c.BeamStemA;
        n.BeamStemB = c.BeamStemB;
        n.Flat = c.Flat;
        n.SingleBeam = c.SingleBeam;
        n.LengthIncr = c.LengthIncr;
    }
    // Never twice the same head: an octave away from a note already there.
    for (int guard = 0; guard < 20; ++guard) {
        // At most 20 octave shifts are tried: down by 7 for stem code 0, up by 7 otherwise.
        // Worked: with a note at 4 already there with the same resolved stem, a typed 4 with stem
        // 1 becomes 11. A one-line stave breaks at once, even on a clash.
        NoteData r = n;
        ResolveStem(r);
        bool clash = false;
        for (int k : NotesAt(ctx.score.staves[ctx.state.CurrentStave], ctx.state.CursorX, -1, 0))
            if (st.Objects[k].note.Pitch == n.Pitch && st.Objects[k].note.Stem == r.Stem) clash = true;
        if (!clash || oneLine) break;
        n.Pitch = static_cast<int8_t>(n.Pitch + (n.Stem == 0 ? -7 : 7));
    }
    // The pitch is checked only after the octave shifts. When it is off the paper, the earlier
    // pending object has already been abandoned and no new note is made.
    if (OffPaper(ctx.score, st, n.Pitch)) {
        ctx.ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
        return;
    }
    // The glyph is set by SetNoteGlyph once the note data is filled in, since it depends on those
    // values.
    ScoreObject* made = MakePending(ctx, provisional::Note, ObjectType::Note, PitchY(st, n.Pitch), 0);
    if (!made) return;
    made->note = n;
    SetNoteGlyph(*made);
    st.LastPitch = static_cast<uint8_t>(n.Pitch);
}

// The default duration changes even when nothing is pending. A pending object that is not a note
// is left as it is.
void DurationKey(EditContext& ctx, int duration, bool focus) {
    if (focus) {
        FocusDuration(ctx, duration);
        return;
    }
    ctx.state.noteDefaults.duration = duration;
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Note) {
        p->note.Duration = static_cast<uint8_t>(duration);
        if (!beamable(p->note)) UnbeamPending(ctx);
        SetNoteGlyph(*p);
        RedrawPending(ctx);
    }
}

// A pending rest cycles its duration like a repeated letter (7 goes to 0, or with shift 0 goes to
// 7). A pending note that is not a rest is abandoned and replaced by a rest.
void RestKey(EditContext& ctx, bool shift) {
    if (RefuseSmallStave(ctx, false)) return;
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Note && p->note.Rest) {
        p->note.Duration =
            static_cast<uint8_t>(shift ? (p->note.Duration + 7) % 8 : (p->note.Duration + 1) % 8);
        SetNoteGlyph(*p);
        RedrawPending(ctx);
        return;
    }
    if (p) ctx.abandonProvisional();
    Stave& st = CurrentStaveOf(ctx);
    // The new rest sits on the stave's own Ycoord with stem code 2, which LetterKey later replaces
    // with the default stem when the rest becomes a note.
    ScoreObject* made = MakePending(ctx, provisional::Note, ObjectType::Note, st.Ycoord, 0);
    if (!made) return;
    made->note.Rest = 1;
    made->note.Stem = 2;
    int d = ctx.state.noteDefaults.duration;
    made->note.Duration = static_cast<uint8_t>(shift ? std::max(0, d - 1) : d);
    // Only default style 1 carries over. Any other style gives a rest of size 0.
    made->note.Size = static_cast<uint8_t>(ctx.state.noteDefaults.style == 1 ? 1 : 0);
    SetNoteGlyph(*made);
}

// Moves whatever is pending up or down. An arpeggio-like Other object moves 1 unit of Y against
// the direction, an accidental a full 7 steps, and a note by OctaveTarget. Nothing is done when
// nothing is pending or the object is of another type.
void OctaveKey(EditContext& ctx, int direction) {
    ScoreObject* p = Pending(ctx);
    if (!p) return;
    Stave& st = ctx.score.staves[ctx.provisional()->stave];
    if (p->Type == ObjectType::Other) {
        p->Y = static_cast<int16_t>(p->Y - direction);
        RedrawPending(ctx);
        return;
    }
    if (p->Type == ObjectType::Accidental) {
        int pitch = p->accidental.Step + 7 * direction;
        if (!PitchOnPaper(ctx, st, pitch)) return;
        p->accidental.Step = static_cast<int8_t>(pitch);
        p->Y = static_cast<int16_t>(PitchY(st, pitch));
        RedrawPending(ctx);
        return;
    }
    if (p->Type != ObjectType::Note) return;
    NoteData& n = p->note;
    const int pitch = OctaveTarget(st, n, direction);
    if (!PitchOnPaper(ctx, st, pitch)) return;
    n.Pitch = static_cast<int8_t>(pitch);
    p->Y = static_cast<int16_t>(PitchY(st, pitch));
    // Only a sounding note sets LastPitch, so a rest moved by octave keys does not change the
    // reference for the next letter.
    if (!n.Rest) st.LastPitch = static_cast<uint8_t>(n.Pitch);
    SetNoteGlyph(*p);
    RedrawPending(ctx);
}

// A repeated sharp (1 on 1) gives 2 and a repeated flat (-1 on -1) gives -2. A third press gives
// back 1 or -1, since the test is only on an old value of ±1.
void AccidentalKey(EditContext& ctx, int value, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Accidental) return;
        int old = f->accidental.Kind;
        if (value == 1 && old == 1) value = 2;
        if (value == -1 && old == -1) value = -2;
        ctx.changeFocus([&](ScoreObject& o) {
            o.accidental.Kind = static_cast<int8_t>(value);
            o.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, o.accidental.Small != 0));
        });
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Accidental) {
        int old = p->accidental.Kind;
        if (value == 1 && old == 1) value = 2;
        if (value == -1 && old == -1) value = -2;
        p->accidental.Kind = static_cast<int8_t>(value);
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, p->accidental.Small != 0));
        RedrawPending(ctx);
        return;
    }
    // On a one-line stave the key does nothing when anything is pending. With nothing pending, an
    // accidental is made.
    if (CurrentStaveOf(ctx).Lines == 1 && p) return;
    int pitch = 0;
    bool small = false;
    int x = ctx.state.CursorX;
    // A pending note turns into an accidental at the note's pitch and x, small when the note's
    // Size is 1 or 5. A pending rest or any other object makes the key do nothing.
    if (p && p->Type == ObjectType::Note && !p->note.Rest) {
        pitch = p->note.Pitch;
        small = p->note.Size == 1 || p->note.Size == 5;
        x = p->X;
        ctx.abandonProvisional();
    } else if (p) {
        return;
    }
    if (RefuseSmallStave(ctx, false)) return;
    // MakePending takes X from CursorX, so the cursor is moved to the note's x for the call and
    // then put back, whether or not the object was made.
    int saved = ctx.state.CursorX;
    ctx.state.CursorX = x;
    ScoreObject* made = MakePending(ctx, provisional::Accidental, ObjectType::Accidental,
                                    PitchY(CurrentStaveOf(ctx), pitch), AccidentalGlyphCode(value, small));
    ctx.state.CursorX = saved;
    if (!made) return;
    made->accidental.Step = static_cast<int8_t>(pitch);
    made->accidental.Kind = static_cast<int8_t>(value);
    made->accidental.Small = small ? 1 : 0;
}

// Focus and pending use separate cycles (NextHashFocus, NextHashPending). With no pending
// accidental the key acts as a plain sharp through AccidentalKey.
void HashKey(EditContext& ctx, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Accidental) return;
        int value = NextHashFocus(f->accidental.Kind);
        ctx.changeFocus([&](ScoreObject& o) {
            o.accidental.Kind = static_cast<int8_t>(value);
            o.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, o.accidental.Small != 0));
        });
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Accidental) {
        int value = NextHashPending(p->accidental.Kind);
        p->accidental.Kind = static_cast<int8_t>(value);
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, p->accidental.Small != 0));
        RedrawPending(ctx);
        return;
    }
    AccidentalKey(ctx, 1, false);
}

// The note a key without focus changes: the pending note that carries its chord's marks.
ScoreObject* PendingNote(EditContext& ctx, bool articulation) {
    // With `articulation`, the note is refused when NotesAt finds notes at its x, so accents and
    // staccato are typed only on a note with no chord partners there.
    ScoreObject* p = Pending(ctx);
    if (!p || p->Type != ObjectType::Note) return nullptr;
    if (articulation &&
        !NotesAt(ctx.score.staves[ctx.provisional()->stave], p->X, -1, CurrentStaveOf(ctx).Nobjec).empty())
        return nullptr;
    return p;
}

// With focus the dots cycle 0..MaxDots on the object. Without focus the count of dots typed on
// this provisional object decides.
void DotKey(EditContext& ctx, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Note) return;
        ctx.changeFocus([&](ScoreObject& o) {
            o.note.Dots = static_cast<uint8_t>((o.note.Dots + 1) % (MaxDots(ctx) + 1));
        });
        return;
    }
    ScoreObject* p = PendingNote(ctx, false);
    if (!p) return;
    // A note shows the dots typed on it, counted from none: one that joined a dotted chord
    // shows the chord's dot until a dot is typed, so a dot typed on every note of the chord
    // leaves each with one, not one more than the note before.
    const int typed = ++ctx.provisional()->dotsTyped;
    // Worked: with MaxDots 1 the first dot typed gives 1 and the second 0. With MaxDots 3 the
    // count runs 1, 2, 3, 0.
    p->note.Dots = static_cast<uint8_t>(typed % (MaxDots(ctx) + 1));
    RedrawPending(ctx);
}

// With focus every key cycles Emphasis through 0..6. Without focus '>' and the other key each
// follow their own cycle, and a rest is refused.
void EmphasisKey(EditContext& ctx, char key, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || !f->isNote()) return;
        ctx.changeFocus(
            [&](ScoreObject& o) { o.note.Emphasis = static_cast<uint8_t>((o.note.Emphasis + 1) % 7); });
        return;
    }
    ScoreObject* p = PendingNote(ctx, true);
    if (!p || p->note.Rest) return;
    p->note.Emphasis = static_cast<uint8_t>(key == '>' ? NextEmphasisGreater(p->note.Emphasis)
                                                       : NextEmphasisBar(p->note.Emphasis));
    RedrawPending(ctx);
}

// With focus Stacc cycles through 0..4. Pending notes go through NextStaccato instead.
void StaccatoKey(EditContext& ctx, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || !f->isNote()) return;
        ctx.changeFocus([&](ScoreObject& o) { o.note.Stacc = static_cast<uint8_t>((o.note.Stacc + 1) % 5); });
        return;
    }
    ScoreObject* p = PendingNote(ctx, true);
    if (!p || p->note.Rest) return;
    p->note.Stacc = static_cast<uint8_t>(NextStaccato(p->note.Stacc));
    RedrawPending(ctx);
}

// Size 5 toggles back to 0, even when the note had Size 1 before. Entering Size 5 also forces
// Duration 4.
void GraceKey(EditContext& ctx, bool focus) {
    auto toggle = [](ScoreObject& o) {
        if (o.note.Size == 5) {
            o.note.Size = 0;
        } else {
            o.note.Size = 5;
            o.note.Duration = 4;
        }
    };
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || !f->isNote()) return;
        ctx.changeFocus([&](ScoreObject& o) {
            toggle(o);
            SetNoteGlyph(o);
        });
        return;
    }
    ScoreObject* p = PendingNote(ctx, false);
    if (!p || p->note.Rest) return;
    toggle(*p);
    SetNoteGlyph(*p);
    RedrawPending(ctx);
}

// Without focus the default stem is set first, so the code sticks even when no note is pending.
// With focus the default is left alone.
void StemKey(EditContext& ctx, int code, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || !f->isNote()) return;
        ctx.changeFocus([&](ScoreObject& o) {
            o.note.Stem = static_cast<uint8_t>(code);
            SetNoteGlyph(o);
        });
        return;
    }
    ctx.state.noteDefaults.stem = code;
    ScoreObject* p = PendingNote(ctx, false);
    if (!p || p->note.Rest) return;
    p->note.Stem = static_cast<uint8_t>(code);
    SetNoteGlyph(*p);
    RedrawPending(ctx);
}

// A note with TieLeft set is untied. Otherwise a tie or slur is linked. With focus the case is
// inverted, and the change runs inside ctx.change for the focus stave. The pending note's slot is
// its stave's last, Nobjec.
void TieKey(EditContext& ctx, bool upperCase, bool slur, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || !f->isNote()) return;
        int slot = ctx.state.FocusIndex;
        int stave = ctx.state.FocusStave;
        Stave& st = ctx.score.staves[stave];
        ctx.change(StaveScope::stave(stave), [&] {
            if (st.Objects[slot].note.TieLeft) {
                UnlinkTie(st, slot);
            } else {
                // With the focus the other case gives the other side.
                LinkTie(st, slot, !upperCase, slur, ctx.state.ProvisionalPending);
            }
        });
        ctx.redrawStaves(stave, stave);
        return;
    }
    ScoreObject* p = PendingNote(ctx, false);
    if (!p || p->note.Rest) return;
    Stave& st = ctx.score.staves[ctx.provisional()->stave];
    if (p->note.TieLeft)
        UnlinkTie(st, st.Nobjec);
    else
        LinkTie(st, st.Nobjec, upperCase, slur, ctx.state.ProvisionalPending);
    RedrawPending(ctx);
}

// Clefs and accidentals flip Small and take a new glyph. Notes swap Size 1 and 0, and any other
// Size, such as grace 5, becomes 1. With nothing pending the default style is toggled instead.
void SmallKey(EditContext& ctx, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f) return;
        if (f->Type == ObjectType::Clef || f->Type == ObjectType::Accidental) {
            ctx.changeFocus([&](ScoreObject& o) {
                if (o.Type == ObjectType::Clef) {
                    o.clef.Small = o.clef.Small ? 0 : 1;
                    o.Glyph = static_cast<uint8_t>(ClefGlyphCode(o.clef.Clef, o.clef.Small != 0));
                } else {
                    o.accidental.Small = o.accidental.Small ? 0 : 1;
                    o.Glyph =
                        static_cast<uint8_t>(AccidentalGlyphCode(o.accidental.Kind, o.accidental.Small != 0));
                }
            });
        } else if (f->isNote()) {
            ctx.changeFocus([&](ScoreObject& o) {
                o.note.Size = o.note.Size == 1 ? 0 : 1;
                SetNoteGlyph(o);
            });
        }
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (!p) {
        ctx.state.noteDefaults.style = ctx.state.noteDefaults.style == 1 ? 0 : 1;
        return;
    }
    if (p->Type == ObjectType::Clef) {
        p->clef.Small = p->clef.Small ? 0 : 1;
        p->Glyph = static_cast<uint8_t>(ClefGlyphCode(p->clef.Clef, p->clef.Small != 0));
    } else if (p->Type == ObjectType::Accidental) {
        p->accidental.Small = p->accidental.Small ? 0 : 1;
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(p->accidental.Kind, p->accidental.Small != 0));
    } else if (p->Type == ObjectType::Note) {
        // A beamed pending note keeps its size and shows a warning. Otherwise the default style
        // follows the new size.
        if (p->note.BeamBack || p->note.BeamOn) {
            ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::CannotChangeBeamedType)));
            return;
        }
        p->note.Size = p->note.Size == 1 ? 0 : 1;
        ctx.state.noteDefaults.style = p->note.Size;
        SetNoteGlyph(*p);
    }
    RedrawPending(ctx);
}

// The partner's BeamOn is cleared only when BeamBack is in range and the partner points back at
// this slot. BeamBack itself is always cleared.
void UnbeamPending(EditContext& ctx) {
    ScoreObject* p = Pending(ctx);
    if (!p || p->Type != ObjectType::Note) return;
    Stave& st = ctx.score.staves[ctx.provisional()->stave];
    int back = p->note.BeamBack;
    if (back && back <= st.Nobjec && st.Objects[back].note.BeamOn == st.Nobjec)
        st.Objects[back].note.BeamOn = 0;
    p->note.BeamBack = 0;
}

// With focus and no ctrl, a note beams or unbeams through the menu command and any other object
// goes to ArpeggioKey. Ctrl ignores the pending object, and the cursor steps left unless something
// is still pending.
void BackspaceKey(EditContext& ctx, bool ctrl, bool focus) {
    if (focus && !ctrl) {
        if (ScoreObject* f = ctx.focusObject(); f && f->isNote())
            cmd::beamOrUnbeam(ctx);
        else
            ArpeggioKey(ctx, -1, true);
        return;
    }
    ScoreObject* p = ctrl ? nullptr : Pending(ctx);
    if (p && p->Type == ObjectType::Other) {
        ArpeggioKey(ctx, -1, false);
        return;
    }
    // Beamable sounding notes toggle a beam to the previous partner. beamChosen records the
    // choice. When BeamToPreviousPartner returns 0, nothing is linked.
    if (p && p->Type == ObjectType::Note && !p->note.Rest && beamable(p->note)) {
        ctx.provisional()->beamChosen = true;
        Stave& st = ctx.score.staves[ctx.provisional()->stave];
        if (p->note.BeamBack) {
            UnbeamPending(ctx);
        } else if (int partner = BeamToPreviousPartner(st, st.Nobjec)) {
            p->note.BeamBack = static_cast<uint8_t>(partner);
            st.Objects[partner].note.BeamOn = static_cast<uint8_t>(st.Nobjec);
        }
        RedrawPending(ctx);
        return;
    }
    if (ctx.state.ProvisionalPending) return;
    StepToObject(ctx, -1);
}

// The cursor to the nearest note, rest or clef of the current system to its left or right.
void StepToObject(EditContext& ctx, int direction) {
    // Every stave of the cursor's system is searched. The ±100000 sentinels stand for no candidate
    // yet. Comparisons are strict, so an object exactly at the cursor is skipped. When nothing
    // qualifies, the cursor stays.
    auto sys = ctx.score.staves.SystemOf(ctx.state.CurrentStave);
    int best = direction < 0 ? -100000 : 100000;
    bool found = false;
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = ctx.score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note && o.Type != ObjectType::Clef) continue;
            if (direction < 0 ? (o.X < ctx.state.CursorX && o.X > best)
                              : (o.X > ctx.state.CursorX && o.X < best)) {
                best = o.X;
                found = true;
            }
        }
    }
    if (found) ctx.state.CursorX = best;
}

// The pending object is completed, not abandoned, before the cursor moves.
void TabKey(EditContext& ctx, bool back) {
    if (ctx.state.ProvisionalPending) ctx.completeProvisional(false);
    StepToObject(ctx, back ? -1 : 1);
}

// With focus, bends are clamped to 1..127 and nothing is recorded when the value would not change.
// A pending count that drops to 0 or below abandons the object. Worked: 1 with change -1 is
// abandoned.
void ArpeggioKey(EditContext& ctx, int change, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Other) return;
        int bends = std::clamp(f->arpeggio.Bends + change, 1, 127);
        if (bends == f->arpeggio.Bends) return;
        ctx.changeFocus([&](ScoreObject& o) { o.arpeggio.Bends = static_cast<uint8_t>(bends); });
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Other) {
        int bends = p->arpeggio.Bends + change;
        if (bends <= 0) {
            ctx.abandonProvisional();
            return;
        }
        p->arpeggio.Bends = static_cast<uint8_t>(std::min(bends, 127));
        RedrawPending(ctx);
        return;
    }
    // A negative change never makes a new object. A change of 0 or more replaces any other pending
    // object with one of 1 bend, 8 units below the stave's Ycoord.
    if (change < 0) return;
    if (p) ctx.abandonProvisional();
    ScoreObject* made =
        MakePending(ctx, provisional::Other, ObjectType::Other, CurrentStaveOf(ctx).Ycoord + 8, kNoGlyph);
    if (made) made->arpeggio.Bends = 1;
}

void BarlineKey(EditContext& ctx, bool focus) {
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Barline) return;
        ctx.changeFocus([&](ScoreObject& o) {
            // Styles run 0..5 and 5 wraps to 0. Any value above 5 also resets to 0.
            o.barline.Style = static_cast<uint8_t>(o.barline.Style >= 5 ? 0 : o.barline.Style + 1);
            o.Glyph = static_cast<uint8_t>(BarlineGlyphCode(o.barline.Style));
        });
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Barline) {
        p->barline.Style = static_cast<uint8_t>(p->barline.Style >= 5 ? 0 : p->barline.Style + 1);
        p->Glyph = static_cast<uint8_t>(BarlineGlyphCode(p->barline.Style));
        RedrawPending(ctx);
        return;
    }
    if (p) ctx.abandonProvisional();
    MakePending(ctx, provisional::Barline, ObjectType::Barline, CurrentStaveOf(ctx).Ycoord,
                BarlineGlyphCode(0));
}

void KeysigKey(EditContext& ctx, bool sharp, bool focus) {
    // Counts run -7..7 and wrap at the ends. Worked: a sharp on 7 gives -7, and a flat on -7 gives
    // 7. A new signature starts at 1 or -1, with naturals taken from the option.
    auto step = [sharp](int count) {
        count += sharp ? 1 : -1;
        if (count > 7) count = -7;
        if (count < -7) count = 7;
        return count;
    };
    if (focus) {
        ScoreObject* f = ctx.focusObject();
        if (!f || f->Type != ObjectType::Keysig) return;
        ctx.changeFocus([&](ScoreObject& o) { o.keysig.Key = static_cast<int8_t>(step(o.keysig.Key)); });
        return;
    }
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Keysig) {
        p->keysig.Key = static_cast<int8_t>(step(p->keysig.Key));
        RedrawPending(ctx);
        return;
    }
    if (RefuseSmallStave(ctx, true)) return;
    if (p) ctx.abandonProvisional();
    ScoreObject* made =
        MakePending(ctx, provisional::Keysig, ObjectType::Keysig, CurrentStaveOf(ctx).Ycoord, kNoGlyph);
    if (!made) return;
    made->keysig.Key = static_cast<int8_t>(sharp ? 1 : -1);
    made->keysig.Naturals = ctx.options.naturalsInKeyChange ? 1 : 0;
}

void ClefKey(EditContext& ctx) {
    ScoreObject* p = Pending(ctx);
    if (p && p->Type == ObjectType::Clef) {
        // Clef codes cycle over 2 types, or 4 with the cClef option. Worked: with 2 types, 1 goes
        // to 0.
        int types = ctx.options.cClef ? 4 : 2;
        p->clef.Clef = static_cast<uint8_t>((p->clef.Clef + 1) % types);
        p->Glyph = static_cast<uint8_t>(ClefGlyphCode(p->clef.Clef, p->clef.Small != 0));
        RedrawPending(ctx);
        return;
    }
    if (RefuseSmallStave(ctx, false)) return;
    if (p) ctx.abandonProvisional();
    MakePending(ctx, provisional::Clef, ObjectType::Clef, CurrentStaveOf(ctx).Ycoord,
                ClefGlyphCode(Treble, false));
}

void HeadKey(EditContext& ctx) {
    ScoreObject* p = PendingNote(ctx, false);
    if (!p || p->note.Rest) return;
    // Head toggles between 1 and 0, and any other value becomes 1.
    p->note.Head = p->note.Head == 1 ? 0 : 1;
    RedrawPending(ctx);
}

// Focuses the object of the current stave nearest the cursor in x. Empty slots, continuation text
// pieces and the provisional slot itself are skipped. On a tie the lower slot wins. When an object
// is found, anything pending is abandoned and editing is released.
void AtKey(EditContext& ctx) {
    const Stave& st = CurrentStaveOf(ctx);
    int best = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Nothing || (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)))
            continue;
        if (ctx.state.ProvisionalPending && k == st.Nobjec &&
            ctx.provisional()->stave == ctx.state.CurrentStave)
            continue;
        if (!best || std::abs(o.X - ctx.state.CursorX) < std::abs(st.Objects[best].X - ctx.state.CursorX))
            best = k;
    }
    if (!best) return;
    if (ctx.state.ProvisionalPending) ctx.abandonProvisional();
    ctx.state.EditingReleased = true;
    ctx.setFocus(ctx.state.CurrentStave, best);
}

void BraceKey(EditContext& ctx, bool brace) {
    // Stave 0 or below does nothing. The last stave, or one not joined to the next, gets a warning
    // instead.
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    if (s >= ctx.score.Nstaves() || !ctx.score.staves[s].JoinNext) {
        ctx.ports.ui.suppressible(brace ? msg::BraceNeedsJoin : msg::BracketNeedsJoin, 3, false, false);
        return;
    }
    if (ctx.state.ProvisionalPending) ctx.abandonProvisional();
    auto sys = ctx.score.staves.SystemOf(s);
    Stave& st = CurrentStaveOf(ctx);
    // The change covers the whole system. Turning a bracket on marks both this stave and the next
    // with Bracket, but turning it off leaves both marks set.
    ctx.change(StaveScope::range(sys.first, sys.last), [&] {
        if (brace) {
            st.BraceNext = st.BraceNext ? 0 : 1;
        } else {
            st.BracketNext = st.BracketNext ? 0 : 1;
            if (st.BracketNext) {
                st.Bracket = 1;
                ctx.score.staves[s + 1].Bracket = 1;
            }
        }
    });
    ctx.redrawPage();
}

// Ctrl+[: the join to the next stave toggled, with the system's barlines moved to where the
// barlines of the new systems live.
void JoinKey(EditContext& ctx) {
    // Refused without a message while a provisional object is pending. The join state is then
    // flipped by SetJoinBelow.
    int s = ctx.state.CurrentStave;
    if (s < 1 || ctx.state.ProvisionalPending) return;
    if (s >= ctx.score.Nstaves()) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::JoinLastStave)));
        return;
    }
    SetJoinBelow(ctx, s, !ctx.score.staves[s].JoinNext);
}

// Add menu: the clef, key signature and time signature with their dialogs. The object stays
// pending after the dialog; Enter or the space bar completes it.
void cmd::addClef(EditContext& ctx) {
    // Only in Music mode with a real current stave. ClefKey makes the pending clef, and the dialog
    // is seeded from it, with octave 1 for OctaveDown and 2 for OctaveUp.
    if (ctx.state.Mode != EditMode::Music || ctx.state.CurrentStave < 1) return;
    if (RefuseSmallStave(ctx, false)) return;
    ClefKey(ctx);
    ScoreObject* p = Pending(ctx);
    if (!p || p->Type != ObjectType::Clef) return;
    ClefAttributes a;
    a.type = p->clef.Clef;
    a.size = p->clef.Small ? 1 : 0;
    a.octave = p->clef.OctaveDown ? 1 : p->clef.OctaveUp ? 2 : 0;
    // The dialog's values are applied only when it returns true. The clef is redrawn either way
    // and stays pending.
    if (ctx.ports.dialogs.clef(a)) ApplyClefAttributes(*p, a);
    RedrawPending(ctx);
}

void cmd::addKeysig(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music || ctx.state.CurrentStave < 1) return;
    if (RefuseSmallStave(ctx, true)) return;
    ScoreObject* p = Pending(ctx);
    // A pending keysig is reused. Otherwise KeysigKey makes one at one sharp.
    if (!p || p->Type != ObjectType::Keysig) KeysigKey(ctx, true, false);
    p = Pending(ctx);
    if (!p || p->Type != ObjectType::Keysig) return;
    KeysigAttributes a;
    int count = p->keysig.Key;
    // A count of 0 appears as sharps with number 0. Returned numbers are clamped to 0..7, so flats
    // 9 give Key -7.
    a.sharps = count >= 0;
    a.number = std::abs(count);
    a.naturals = p->keysig.Naturals != 0;
    if (ctx.ports.dialogs.keySignature(a)) {
        int n = std::clamp(a.number, 0, 7);
        p->keysig.Key = static_cast<int8_t>(a.sharps ? n : -n);
        p->keysig.Naturals = a.naturals ? 1 : 0;
    }
    RedrawPending(ctx);
}

void cmd::addTimesig(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music || ctx.state.CurrentStave < 1) return;
    if (RefuseSmallStave(ctx, true)) return;
    ScoreObject* p = Pending(ctx);
    // Any other pending object is abandoned and a 4/4 signature is made.
    if (!p || p->Type != ObjectType::Timesig) {
        if (p) ctx.abandonProvisional();
        p = MakePending(ctx, provisional::Timesig, ObjectType::Timesig, CurrentStaveOf(ctx).Ycoord, kNoGlyph);
        if (!p) return;
        p->timesig.Numerator = 4;
        p->timesig.Denominator = 4;
    }
    TimesigAttributes a;
    // The kind is Display when set, else 3 for a single number, else 0.
    a.kind = p->timesig.Display ? p->timesig.Display : (p->timesig.SingleNumber ? 3 : 0);
    a.upper = p->timesig.Numerator;
    a.lower = std::to_string(p->timesig.Denominator);
    // The dialog reopens with the edited values while ApplyTimesigAttributes rejects them, up to 5
    // times. Cancel stops at once.
    for (int tries = 0; tries < 5; ++tries) {
        if (!ctx.ports.dialogs.timeSignature(a)) break;
        if (ApplyTimesigAttributes(*p, a, ctx.ports.ui)) break;
    }
    RedrawPending(ctx);
}

// Copies a completed key or time signature to the other staves of the system when the user
// wants them there too.
void PropagateSignature(EditContext& ctx, int stave, const ScoreObject& obj) {
    // Two cases. A C major key on stave 1 of a score with 2 or more staves is offered to every
    // later stave with no keysig at all, asking with No as the default. Any other signature is
    // offered to the rest of its own system, with Yes as the default.
    auto sys = ctx.score.staves.SystemOf(stave);
    bool key = obj.Type == ObjectType::Keysig;
    if (key && obj.keysig.Key == 0 && stave == 1 && ctx.score.Nstaves() >= 2) {
        if (ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::PlaceCMajorEverywhere)),
                             Buttons::YesNo, Answer::No) != Answer::Yes)
            return;
        // Every later stave without a key signature of its own gets one, as far from its left end.
        std::vector<int> targets;
        for (int s = 2; s <= ctx.score.Nstaves(); ++s) {
            const Stave& st = ctx.score.staves[s];
            bool has = false;
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
                if (st.Objects[k].Type == ObjectType::Keysig) has = true;
            if (!has && st.Nobjec < kMaxEditObjects) targets.push_back(s);
        }
        if (targets.empty()) return;
        // Copies keep the original's distance from LeftX. Worked: X 130 with LeftX 100 gives an
        // offset of 30, so a stave with LeftX 90 gets X 120.
        const int offset = obj.X - ctx.score.staves[stave].LeftX;
        ctx.change(StaveScope::range(targets.front(), targets.back()), [&] {
            for (int s : targets) {
                Stave& st = ctx.score.staves[s];
                ScoreObject copy = obj;
                copy.X = static_cast<int16_t>(st.LeftX + offset);
                copy.Y = static_cast<int16_t>(st.Ycoord);
                st.Objects[++st.Nobjec] = copy;
                TidyStave(ctx.score.staves, s, false);
            }
        });
        ctx.redrawPage();
        return;
    }
    // A system of one stave has nothing to copy to. The C major case above runs before this check.
    if (sys.first == sys.last) return;
    int question = key ? msg::PlaceKeysigEverywhere : msg::PlaceTimesigEverywhere;
    if (ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(question)), Buttons::YesNo,
                         Answer::Yes) != Answer::Yes)
        return;
    std::string what(MessageText(key ? msg::WordKeySignature : msg::WordTimeSignature));
    std::string What = what;
    // Subtracting 32, the ASCII gap between lower and upper case, makes a lower-case first letter
    // upper case for the message.
    if (!What.empty()) What[0] = static_cast<char>(What[0] - 32);
    ctx.change(StaveScope::range(sys.first, sys.last), [&] {
        for (int s = sys.first; s <= sys.last; ++s) {
            if (s == stave) continue;
            Stave& st = ctx.score.staves[s];
            // A same-type signature within kSignatureNear of the original's x gets a warning
            // naming the stave, and that stave is skipped. Full staves are skipped silently. The
            // copies keep the original's X.
            bool near = false;
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
                if (st.Objects[k].Type == obj.Type && std::abs(st.Objects[k].X - obj.X) <= kSignatureNear)
                    near = true;
            if (near) {
                ctx.ports.ui.show(MsgKind::Warning, Message(msg::SignatureAlreadyThere, s, what, What));
                continue;
            }
            if (st.Nobjec >= kMaxEditObjects) continue;
            ScoreObject copy = obj;
            copy.Y = static_cast<int16_t>(st.Ycoord);
            st.Objects[++st.Nobjec] = copy;
            TidyStave(ctx.score.staves, s, false);
        }
    });
    ctx.redrawStaves(sys.first, sys.last);
}

void FocusLetter(EditContext& ctx, char letter) {
    // Re-pitches the focus note, or moves an accidental's step, by letter. Unlike LetterKey there
    // is no one-line case and no duration cycling. Only notes are checked against the paper.
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    Stave& st = ctx.score.staves[ctx.state.FocusStave];
    if (f->isNote()) {
        int pitch = PitchOfLetter(ClefInForce(st, f->X), letter, f->note.Pitch);
        if (OffPaper(ctx.score, st, pitch)) {
            ctx.ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
            return;
        }
        ctx.changeFocus([&](ScoreObject& o) {
            o.note.Pitch = static_cast<int8_t>(pitch);
            o.Y = static_cast<int16_t>(PitchY(st, pitch));
        });
    } else if (f->Type == ObjectType::Accidental) {
        int pitch = PitchOfLetter(ClefInForce(st, f->X), letter, f->accidental.Step);
        ctx.changeFocus([&](ScoreObject& o) {
            o.accidental.Step = static_cast<int8_t>(pitch);
            o.Y = static_cast<int16_t>(PitchY(st, pitch));
        });
    }
}

void FocusDuration(EditContext& ctx, int duration) {
    ScoreObject* f = ctx.focusObject();
    // Only Note objects with a different duration change. The change spans every stave linked to
    // the note, and a sounding note given duration 3 or less is unbeamed across them.
    if (!f || f->Type != ObjectType::Note || f->note.Duration == duration) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    auto [first, last] = LinkedStaves(ctx.score.staves, s, slot);
    ScoreObject& o = ctx.score.staves[s].Objects[slot];
    ctx.change(StaveScope::range(first, last), [&] {
        o.note.Duration = static_cast<uint8_t>(duration);
        if (!o.note.Rest && duration <= 3) UnbeamNote(ctx.score.staves, s, slot);
        SetNoteGlyph(o);
    });
    ctx.redrawStaves(first, last);
}

// Notes move by OctaveTarget and accidentals by 7 steps. Other objects move 7 units of Y, not the
// single unit OctaveKey uses. Freely placed objects move 1 unit, or 5 with ctrl, together with
// their group mates, collected before the change.
void FocusUpDown(EditContext& ctx, int direction, bool ctrl) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    Stave& st = ctx.score.staves[ctx.state.FocusStave];
    if (f->Type == ObjectType::Note) {
        const int pitch = OctaveTarget(st, f->note, direction);
        if (!PitchOnPaper(ctx, st, pitch)) return;
        ctx.changeFocus([&](ScoreObject& o) {
            o.note.Pitch = static_cast<int8_t>(pitch);
            o.Y = static_cast<int16_t>(PitchY(st, pitch));
            // Ties to and from other systems belong to the old pitch.
            if (o.note.TieLeft == 255) o.note.TieLeft = 0;
            if (o.note.TieRight == 255) o.note.TieRight = 0;
        });
    } else if (f->Type == ObjectType::Accidental) {
        int pitch = f->accidental.Step + 7 * direction;
        if (!PitchOnPaper(ctx, st, pitch)) return;
        ctx.changeFocus([&](ScoreObject& o) {
            o.accidental.Step = static_cast<int8_t>(pitch);
            o.Y = static_cast<int16_t>(PitchY(st, pitch));
        });
    } else if (f->Type == ObjectType::Other) {
        ctx.changeFocus([&](ScoreObject& o) { o.Y = static_cast<int16_t>(o.Y - 7 * direction); });
    } else if (FreelyPlaced(f->Type)) {
        int step = ctrl ? 5 : 1;
        const std::vector<int> mates =
            GroupMates(ctx.score.staves, ctx.state.FocusStave, ctx.state.FocusIndex);
        ctx.changeFocus([&](ScoreObject& o) {
            o.Y = static_cast<int16_t>(o.Y - step * direction);
            MoveMates(ctx.score.staves[ctx.state.FocusStave], mates, 0, -step * direction);
        });
    }
}

// Notes change across their linked staves. X is clamped to ±32000 to fit int16_t, and the mates
// move by the shift actually made. Worked: X 31990 with dx 20 becomes 32000, so the mates move 10.
void NudgeFocus(EditContext& ctx, int dx) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    int s = ctx.state.FocusStave;
    int first = s;
    int last = s;
    if (f->Type == ObjectType::Note)
        std::tie(first, last) = LinkedStaves(ctx.score.staves, s, ctx.state.FocusIndex);
    const std::vector<int> mates = GroupMates(ctx.score.staves, s, ctx.state.FocusIndex);
    ctx.change(StaveScope::range(first, last), [&] {
        // The focus object is fetched again inside the change rather than trusting the pointer
        // taken before it.
        f = ctx.focusObject();
        const int oldX = f->X;
        f->X = static_cast<int16_t>(std::clamp(f->X + dx, -32000, 32000));
        MoveMates(ctx.score.staves[s], mates, f->X - oldX, 0);
        if (f->Type == ObjectType::Note) f->note.Validated = 0;
    });
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
}

// Delete: the object's slot is emptied after its links are mended, then the stave tidied.
void cmd::deleteFocusObject(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    int first = s;
    int last = s;
    if (f->Type == ObjectType::Note) std::tie(first, last) = LinkedStaves(ctx.score.staves, s, slot);
    ctx.change(StaveScope::range(first, last), [&] {
        // ClearSlot adds each stave whose links it mends to `touched`. The set holds each stave
        // once, so each is tidied once after the object and all its mates are cleared.
        std::set<int> touched{s};
        const std::vector<int> mates = GroupMates(ctx.score.staves, s, slot);
        ClearSlot(ctx.score.staves, s, slot, touched);
        for (int k : mates) ClearSlot(ctx.score.staves, s, k, touched);
        for (int t : touched) TidyStave(ctx.score.staves, t, false);
    });
    // The focus is reset after the deletion, since its slot no longer holds the object.
    ctx.state.FocusStave = -1;
    ctx.state.FocusIndex = -1;
    ctx.state.FocusHandle = 0;
    ctx.redrawStaves(first, last);
}

void cmd::toggleVisible(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    // Every point of a curve is given the focus object's new value, so points that differed before
    // all end up the same.
    uint8_t value = f->Invisible ? 0 : 1;
    int s = ctx.state.FocusStave;
    Stave& st = ctx.score.staves[s];
    ctx.change(StaveScope::stave(s), [&] {
        if (f->Type == ObjectType::Curve) {
            for (int k : CurvePoints(st, ctx.state.FocusIndex)) st.Objects[k].Invisible = value;
        } else {
            f->Invisible = value;
        }
    });
    ctx.redrawStaves(s, s);
}

} // namespace nv::editcore

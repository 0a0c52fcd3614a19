// Note entry: the keys of Music mode making and changing the provisional (grey) object at the
// stave cursor, or the focus object when editing is released, and the Add menu's clef, key and
// time signatures.
#include <algorithm>
#include <cstdlib>

#include "editcore/commands/beaming.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/structure.h"
#include "editcore/controller.h"
#include "editcore/entry_rules.h"
#include "editcore/keymap.h"
#include "layout/spacing.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::edit {

namespace {

// A signature of the same type whose X lies within this distance of the copied one, counted
// inclusively (15 apart still counts), makes propagateSignature skip that stave with a warning
// instead of adding a second one.
constexpr int kSignatureNear = 15; // a signature this close on another stave counts as there
// Passed as the level argument of suppressible for the off-paper warning; the small-stave and
// brace refusals pass 3 instead.
constexpr int kAlwaysShown = 5;    // a suppressible warning shown at every user level

// Accepts only a to h, in either case; musicKeyRelease passes the key through upper() first, so in
// practice only the capitals arrive here.
bool isLetter(char32_t c) {
    return (c >= U'a' && c <= U'h') || (c >= U'A' && c <= U'H');
}

// Moves only the ASCII letters a to z down by 32, so U'q' becomes U'Q'; digits, punctuation and
// every character outside a to z come back unchanged.
char32_t upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - 32 : c;
}

// Durations below 4 never take a beam: durationKey drops the pending note's beam link when its
// duration falls below 4, and backspace beams only notes at 4 or more.
bool beamable(const NoteData& n) {
    return n.Duration >= 4;
}

} // namespace

// Character keys map to their upper-case code point, which is below 0x110000, and other keys to
// 0x110000 plus their enum value, so the two ranges never overlap. Ctrl sets the top bit. For
// example, 'a' and 'A' both give 0x41, and Ctrl+a gives 0x80000041; Shift is not part of the
// identity.
uint32_t EditorController::keyIdentity(const KeyEvent& e) {
    uint32_t base = e.key == Key::Character ? static_cast<uint32_t>(upper(e.ch))
                                            : 0x110000u + static_cast<uint32_t>(e.key);
    return base | (e.mods.ctrl ? 0x80000000u : 0);
}

// The provisional object always sits in the last used slot, Nobjec, of the stave recorded in
// m_provisional, which need not be the current stave. Slots count from 1, so an empty stave yields
// null.
ScoreObject* EditorController::pending() {
    if (!m_provisional || !m_score) return nullptr;
    Stave& st = m_score->staves[m_provisional->stave];
    if (st.Nobjec < 1) return nullptr;
    return &st.Objects[st.Nobjec];
}

// Indexes without any check, so callers must already have a score and a valid CurrentStave.
Stave& EditorController::currentStave() {
    return m_score->staves[m_state.CurrentStave];
}

// Yields null when there is no score, no focus (FocusStave below 0), a slot index below 1, or a
// stave or slot beyond the last one. Otherwise slots 1..Nobjec are addressed directly.
ScoreObject* EditorController::focusObject() {
    if (!m_score || m_state.FocusStave < 0 || m_state.FocusIndex < 1) return nullptr;
    if (m_state.FocusStave > m_score->Nstaves()) return nullptr;
    Stave& st = m_score->staves[m_state.FocusStave];
    if (m_state.FocusIndex > st.Nobjec) return nullptr;
    return &st.Objects[m_state.FocusIndex];
}

// On a small stave, shows one of two suppressible messages, chosen by whether a signature was
// being added, and returns true so the caller stops. On any other stave it returns false and shows
// nothing.
bool EditorController::refuseSmallStave(bool signature) {
    if (!currentStave().isSmall()) return false;
    m_ports.ui.suppressible(signature ? msg::CueStaveLocked : msg::NoNotesOnSmallStave, 3, false, false);
    return true;
}

// The music-mode keys acted on when pressed. Answers whether the key was one of them.
bool EditorController::musicKeyPress(const KeyEvent& e) {
    // A pending provisional object takes precedence over the focus: while one is pending, every
    // key below acts on it, even if a focus object is set.
    bool focus = m_state.FocusStave >= 0 && !m_state.ProvisionalPending;
    switch (e.key) {
    case Key::Up:
    case Key::Down:
        // This is a three-way choice. With a focus, Up moves the focus by +1. With a pending
        // object, Up raises it by an octave. Otherwise the cursor changes stave, and here the sign
        // is reversed: Up passes -1 to StaveStep.
        if (focus)
            focusUpDown(e.key == Key::Up ? 1 : -1, e.mods.ctrl);
        else if (m_state.ProvisionalPending)
            octaveKey(e.key == Key::Up ? 1 : -1);
        else
            StaveStep(e.key == Key::Up ? -1 : 1);
        return true;
    case Key::Left:
    case Key::Right: {
        // Moves one unit, or ten with Ctrl; Ctrl+Left gives -10. Alt steps the focus by a single
        // object whatever Ctrl says, and Alt with no focus does nothing, though the key is still
        // consumed.
        int dx = (e.key == Key::Right ? 1 : -1) * (e.mods.ctrl ? 10 : 1);
        if (e.mods.alt) {
            if (focus) focusStep(dx > 0 ? 1 : -1);
        } else if (focus) {
            nudgeFocus(dx);
        } else {
            cursorBy(dx);
        }
        return true;
    }
    case Key::Space:
        if (m_state.ProvisionalPending) {
            CompleteProvisional(true);
        } else {
            // With nothing pending, Space advances the cursor by a step picked by the score's
            // spacing grade, clamped to 1..5. For example, Spacing 3 moves it 27 units and Spacing
            // 0 is treated as 1, giving 12. The cursor never passes the stave's RightX.
            static constexpr int steps[] = {12, 18, 27, 40, 60};
            int grade = std::clamp<int>(m_score->header.Spacing, 1, 5);
            m_state.CursorX =
                std::min(m_state.CursorX + steps[grade - 1], static_cast<int>(currentStave().RightX));
        }
        return true;
    case Key::Character:
        // Character keys go on to the switches below. Any other key returns false, so the caller
        // can handle it.
        break;
    default:
        return false;
    }
    if (e.mods.ctrl) {
        // upper() leaves '[' unchanged, so Ctrl+[ reaches joinKey. Any other Ctrl character is
        // declined here and never reaches the plain-key switch.
        switch (upper(e.ch)) {
        case U'Q':
            clefKey();
            return true;
        case U'[':
            joinKey();
            return true;
        default:
            return false;
        }
    }
    char32_t c = e.ch;
    // Digits 1 to 8 become durations 0 to 7, so '4' gives 3. '9' is not handled, and '0' is
    // handled on release by smallKey.
    if (c >= U'1' && c <= U'8') {
        durationKey(static_cast<int>(c - U'1'), focus);
        return true;
    }
    switch (c) {
    case U'z':
    case U'Z':
        // A rest is made only without a focus, but the key is consumed either way. Capital Z or
        // Shift asks restKey for its shifted form.
        if (!focus) restKey(c == U'Z' || e.mods.shift);
        return true;
    case U's':
    case U'S':
        // Each accidental key passes a fixed kind: s 1, v -1, n 0, x 2 and w -2. accidentalKey may
        // still turn a repeated 1 or -1 into 2 or -2.
        accidentalKey(1, focus);
        return true;
    case U'v':
    case U'V':
        accidentalKey(-1, focus);
        return true;
    case U'n':
    case U'N':
        accidentalKey(0, focus);
        return true;
    case U'x':
    case U'X':
        accidentalKey(2, focus);
        return true;
    case U'w':
    case U'W':
        accidentalKey(-2, focus);
        return true;
    case U'#':
        hashKey(focus);
        return true;
    case U'.':
        dotKey(focus);
        return true;
    case U'-':
    case U'=':
    case U'>':
        // All three keys share one handler, which receives the character; only '>' is treated
        // differently, and only when no focus is set.
        emphasisKey(static_cast<char>(c), focus);
        return true;
    case U'\'':
        staccatoKey(focus);
        return true;
    case U'%':
        graceKey(focus);
        return true;
    case U'j':
    case U'J':
        stemKey(0, focus);
        return true;
    case U'p':
    case U'P':
        stemKey(1, focus);
        return true;
    case U'o':
    case U'O':
        stemKey(2, focus);
        return true;
    case U'i':
    case U'I':
        // Stem code 3 exists only for new notes. In letterKey it makes the chord search look at
        // notes with any stem.
        if (!focus) stemKey(3, false);
        return true;
    case U'T':
    case U't':
        // Capital T or U goes in as the upperCase flag; the lower-case forms pass false. The U
        // keys differ from the T keys only in asking for a slur.
        tieKey(c == U'T', false, focus);
        return true;
    case U'U':
    case U'u':
        tieKey(c == U'U', true, focus);
        return true;
    case U'~':
        arpeggioKey(1, focus);
        return true;
    case U'/':
    case U'\\':
    case U'|':
        // All three barline characters behave the same.
        barlineKey(focus);
        return true;
    case U'?':
        Execute(Act::Properties);
        return true;
    case U'@':
        atKey();
        return true;
    case U'*':
        // Cycles the cursor type through 0, 1 and 2.
        m_options.cursorType = (m_options.cursorType + 1) % 3;
        return true;
    case U'+': {
        EditContext ctx = context();
        ToggleStaveSize(ctx);
        return true;
    }
    case U'{':
        braceKey(true);
        return true;
    case U'[':
        braceKey(false);
        return true;
    case U'"':
        RequestMode(EditMode::Text);
        return true;
    default:
        return false;
    }
}

// The music-mode keys acted on when released.
void EditorController::musicKeyRelease(const KeyEvent& e) {
    // The focus is worked out the same way as on key press. These keys act when they are released
    // rather than pressed.
    bool focus = m_state.FocusStave >= 0 && !m_state.ProvisionalPending;
    switch (e.key) {
    case Key::Backspace:
        backspaceKey(e.mods.ctrl, focus);
        return;
    case Key::Tab:
        tabKey(e.mods.shift);
        return;
    case Key::Home:
        // Home and End move the cursor only when there is no focus; Delete acts only when there is
        // one.
        if (!focus) cursorHome(e.mods.ctrl);
        return;
    case Key::End:
        if (!focus) cursorEnd(e.mods.ctrl);
        return;
    case Key::Delete:
        if (focus) acDelFocusobjectExecute();
        return;
    case Key::Character:
        break;
    default:
        return;
    }
    // Upper-casing lets the letters a to h and k act in either case. Shift travels separately in
    // e.mods, so the case itself carries no meaning here.
    char32_t c = upper(e.ch);
    if (e.mods.ctrl) {
        // Ctrl+X and Ctrl+Shift+M are the only Ctrl combinations used on release. Any Ctrl
        // character returns before the letter keys, so a Ctrl letter never enters a note.
        if (c == U'X') headKey();
        if (c == U'M' && e.mods.shift) Execute(Act::RandomTune);
        return;
    }
    // The letters A to H enter or change notes; K adds a key signature, sharpward unless Shift is
    // held; '0' toggles smallness.
    if (isLetter(c)) {
        letterKey(static_cast<char>(c), e.mods.shift, focus);
    } else if (c == U'K') {
        keysigKey(e.mods.shift, focus);
    } else if (c == U'0') {
        smallKey(focus);
    }
}

// A provisional object made at the cursor of the current stave: false when the stave is full.
ScoreObject* EditorController::makePending(int kind, ObjectType type, int y, int glyph) {
    // The new object starts from EmptyObject with only type, position and glyph filled in.
    // BeginProvisional decides whether it may be added, and the object is read back through
    // pending(), from the last slot of the provisional stave.
    ScoreObject o = EmptyObject();
    o.Type = type;
    o.X = static_cast<int16_t>(m_state.CursorX);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = static_cast<uint8_t>(glyph);
    if (!BeginProvisional(kind, o)) return nullptr;
    return pending();
}

void EditorController::redrawPending() {
    // Only the provisional object's own stave is redrawn.
    if (m_provisional) requestRedrawStaves(m_provisional->stave, m_provisional->stave);
}

int EditorController::maxDots() const {
    // Dot counts cycle modulo maxDots()+1: 0,1,0 normally, or 0,1,2,3,0 with the threeDot option.
    return m_options.threeDot ? 3 : 1;
}

void EditorController::letterKey(char letter, bool shift, bool focus) {
    if (focus) {
        focusLetter(letter);
        return;
    }
    Stave& st = currentStave();
    if (refuseSmallStave(false)) return;
    ScoreObject* p = pending();
    // The clef in force at the cursor fixes which pitch a letter names. On a one-line stave every
    // letter gives pitch 0.
    int clef = ClefInForce(st, m_state.CursorX);
    bool oneLine = st.Lines == 1;
    // A pending accidental moves to the letter's pitch, measured from its own current step, so the
    // next note can be entered under it.
    if (p && p->Type == ObjectType::Accidental) {
        int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, p->accidental.Step);
        p->accidental.Step = static_cast<int8_t>(pitch);
        p->Y = static_cast<int16_t>(PitchY(st, pitch));
        redrawPending();
        return;
    }
    // On a pending note, a new letter, or any letter on a rest, sets the pitch and turns a rest
    // into a note. Stem 2, which restKey gives to rests, is replaced by the default stem unless
    // the default is also 2. The same letter again cycles the duration: forward 3→4, or back 0→7
    // with Shift.
    if (p && p->Type == ObjectType::Note) {
        NoteData& n = p->note;
        int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, n.Pitch);
        if (pitch != n.Pitch || n.Rest) {
            n.Rest = 0;
            n.Pitch = static_cast<int8_t>(pitch);
            if (n.Stem == 2 && m_state.noteDefaults.stem != 2)
                n.Stem = static_cast<uint8_t>(m_state.noteDefaults.stem);
        } else {
            NoteData probe = n;
            ResolveStem(probe);
            // The duration cycles only when NotesAt, given the pending slot, finds no notes at
            // that X and resolved stem. A note that joined a chord therefore keeps the chord's
            // duration, and the default duration follows every change made here.
            if (NotesAt(m_score->staves[m_provisional->stave], p->X, probe.Stem, st.Nobjec).empty()) {
                n.Duration = static_cast<uint8_t>(shift ? (n.Duration + 7) % 8 : (n.Duration + 1) % 8);
                m_state.noteDefaults.duration = n.Duration;
            }
        }
        // LastPitch is updated so that the next letter is measured from this note.
        p->Y = static_cast<int16_t>(PitchY(st, n.Pitch));
        SetNoteGlyph(*p);
        st.LastPitch = static_cast<uint8_t>(n.Pitch);
        redrawPending();
        return;
    }
    // Any other kind of pending object is abandoned before a new note is started.
    if (p) AbandonProvisional();
    // LastPitch is stored as uint8_t but read back as int8_t, so negative pitches survive the
    // round trip: -3 is stored as 253 and read back as -3.
    int reference = static_cast<int8_t>(st.LastPitch);
    int pitch = oneLine ? 0 : PitchOfLetter(clef, letter, reference);
    NoteData n{};
    const NoteDefaults& d = m_state.noteDefaults;
    // Shift takes one less than the default duration, but never less than 0; a default of 3 gives
    // 2, and a default of 0 stays 0.
    n.Duration = static_cast<uint8_t>(shift ? std::max(0, d.duration - 1) : d.duration);
    n.Stem = static_cast<uint8_t>(d.stem);
    n.Size = static_cast<uint8_t>(d.style);
    n.Pitch = static_cast<int8_t>(pitch);
    // A note at a place where notes already stand joins their chord and takes its values.
    NoteData probe = n;
    ResolveStem(probe);
    // Default stem code 3 makes NotesAt look at every stem (-1). Any other default looks only at
    // the stem this note would resolve to.
    std::vector<int> chord =
        NotesAt(m_score->staves[m_state.CurrentStave], m_state.CursorX, d.stem == 3 ? -1 : probe.Stem, 0);
    // Joining a chord copies every rhythmic, beam and mark field from the chord's first note. Only
    // the pitch typed stays the note's own.
    if (!chord.empty()) {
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
        NoteData r = n;
        ResolveStem(r);
        bool clash = false;
        for (int k : NotesAt(m_score->staves[m_state.CurrentStave], m_state.CursorX, -1, 0))
            if (st.Objects[k].note.Pitch == n.Pitch && st.Objects[k].note.Stem == r.Stem) clash = true;
        if (!clash || oneLine) break;
        n.Pitch = static_cast<int8_t>(n.Pitch + (n.Stem == 0 ? -7 : 7));
    }
    // A note that would fall off the paper is refused with a warning, and nothing pending is
    // created.
    if (OffPaper(*m_score, st, n.Pitch)) {
        m_ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
        return;
    }
    ScoreObject* made = makePending(provisional::Note, ObjectType::Note, PitchY(st, n.Pitch), 0);
    if (!made) return;
    // The whole NoteData is copied over the empty object's note, and the glyph is chosen only
    // after that, from the copied values.
    made->note = n;
    SetNoteGlyph(*made);
    st.LastPitch = static_cast<uint8_t>(n.Pitch);
}

void EditorController::durationKey(int duration, bool focus) {
    if (focus) {
        focusDuration(duration);
        return;
    }
    // The default duration changes even when nothing is pending, so the next note typed uses it.
    m_state.noteDefaults.duration = duration;
    ScoreObject* p = pending();
    // Pending rests are Note objects too, so this also changes a rest's duration. A note whose
    // duration falls below 4 loses its backward beam link.
    if (p && p->Type == ObjectType::Note) {
        p->note.Duration = static_cast<uint8_t>(duration);
        if (!beamable(p->note)) unbeamPending();
        SetNoteGlyph(*p);
        redrawPending();
    }
}

void EditorController::restKey(bool shift) {
    // Refused on a small stave before anything else, including cycling the duration of a rest that
    // is already pending.
    if (refuseSmallStave(false)) return;
    ScoreObject* p = pending();
    // Repeating the rest key on a pending rest cycles its duration modulo 8, backwards with Shift.
    if (p && p->Type == ObjectType::Note && p->note.Rest) {
        p->note.Duration =
            static_cast<uint8_t>(shift ? (p->note.Duration + 7) % 8 : (p->note.Duration + 1) % 8);
        SetNoteGlyph(*p);
        redrawPending();
        return;
    }
    if (p) AbandonProvisional();
    Stave& st = currentStave();
    // A new rest sits at the stave's Ycoord with stem code 2. It is small only when the default
    // style is exactly 1; any other style, including 5, gives size 0.
    ScoreObject* made = makePending(provisional::Note, ObjectType::Note, st.Ycoord, 0);
    if (!made) return;
    made->note.Rest = 1;
    made->note.Stem = 2;
    int d = m_state.noteDefaults.duration;
    made->note.Duration = static_cast<uint8_t>(shift ? std::max(0, d - 1) : d);
    made->note.Size = static_cast<uint8_t>(m_state.noteDefaults.style == 1 ? 1 : 0);
    SetNoteGlyph(*made);
}

void EditorController::octaveKey(int direction) {
    ScoreObject* p = pending();
    if (!p) return;
    Stave& st = m_score->staves[m_provisional->stave];
    // An arpeggio moves one unit in Y per press, and Up (+1) lowers Y.
    if (p->Type == ObjectType::Other) {
        p->Y = static_cast<int16_t>(p->Y - direction);
        redrawPending();
        return;
    }
    if (p->Type == ObjectType::Accidental) {
        // An accidental moves a whole octave, 7 steps. The range check keeps the step inside
        // int8_t before the off-paper test.
        int pitch = p->accidental.Step + 7 * direction;
        if (pitch < -127 || pitch > 127 || OffPaper(*m_score, st, pitch)) {
            m_ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
            return;
        }
        p->accidental.Step = static_cast<int8_t>(pitch);
        p->Y = static_cast<int16_t>(PitchY(st, pitch));
        redrawPending();
        return;
    }
    if (p->Type != ObjectType::Note) return;
    NoteData& n = p->note;
    int pitch = n.Pitch;
    // A rest moves 2 steps per press and a note 7. On a one-line stave the note is clamped to
    // -1..1, so pressing Up twice from 0 gives 1, then 1 again.
    if (n.Rest)
        pitch += 2 * direction;
    else if (st.Lines == 1)
        pitch = std::clamp(pitch + direction, -1, 1);
    else
        pitch += 7 * direction;
    if (pitch < -127 || pitch > 127 || OffPaper(*m_score, st, pitch)) {
        m_ports.ui.suppressible(msg::NoteOffPaper, kAlwaysShown, false, false);
        return;
    }
    n.Pitch = static_cast<int8_t>(pitch);
    p->Y = static_cast<int16_t>(PitchY(st, pitch));
    // Rests do not update LastPitch, so letter entry keeps measuring from the last real note.
    if (!n.Rest) st.LastPitch = static_cast<uint8_t>(n.Pitch);
    SetNoteGlyph(*p);
    redrawPending();
}

void EditorController::accidentalKey(int value, bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Accidental) return;
        int old = f->accidental.Kind;
        // Repeating a key doubles the accidental: s on kind 1 gives 2, and s on kind 2 gives 1
        // again. The same holds for -1 and -2. The glyph follows the kind and the small flag.
        if (value == 1 && old == 1) value = 2;
        if (value == -1 && old == -1) value = -2;
        changeFocus([&](ScoreObject& o) {
            o.accidental.Kind = static_cast<int8_t>(value);
            o.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, o.accidental.Small != 0));
        });
        return;
    }
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Accidental) {
        int old = p->accidental.Kind;
        if (value == 1 && old == 1) value = 2;
        if (value == -1 && old == -1) value = -2;
        p->accidental.Kind = static_cast<int8_t>(value);
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, p->accidental.Small != 0));
        redrawPending();
        return;
    }
    // On a one-line stave, any pending object blocks the making of a new accidental.
    if (currentStave().Lines == 1 && p) return;
    int pitch = 0;
    bool small = false;
    int x = m_state.CursorX;
    // A pending pitched note is replaced by an accidental at its pitch and X, small when the
    // note's size is 1 or 5. A pending rest or any other object leaves the key without effect.
    if (p && p->Type == ObjectType::Note && !p->note.Rest) {
        pitch = p->note.Pitch;
        small = p->note.Size == 1 || p->note.Size == 5;
        x = p->X;
        AbandonProvisional();
    } else if (p) {
        return;
    }
    if (refuseSmallStave(false)) return;
    // CursorX is moved for a moment so that makePending places the accidental at the note's X,
    // then restored. With nothing pending, the accidental starts at the cursor with pitch 0.
    int saved = m_state.CursorX;
    m_state.CursorX = x;
    ScoreObject* made = makePending(provisional::Accidental, ObjectType::Accidental,
                                    PitchY(currentStave(), pitch), AccidentalGlyphCode(value, small));
    m_state.CursorX = saved;
    if (!made) return;
    made->accidental.Step = static_cast<int8_t>(pitch);
    made->accidental.Kind = static_cast<int8_t>(value);
    made->accidental.Small = small ? 1 : 0;
}

void EditorController::hashKey(bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Accidental) return;
        // The focus and the pending accidental step through different sequences, NextHashFocus and
        // NextHashPending.
        int value = NextHashFocus(f->accidental.Kind);
        changeFocus([&](ScoreObject& o) {
            o.accidental.Kind = static_cast<int8_t>(value);
            o.Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, o.accidental.Small != 0));
        });
        return;
    }
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Accidental) {
        int value = NextHashPending(p->accidental.Kind);
        p->accidental.Kind = static_cast<int8_t>(value);
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(value, p->accidental.Small != 0));
        redrawPending();
        return;
    }
    // With no pending accidental, '#' acts like the s key, starting an accidental of kind 1.
    accidentalKey(1, false);
}

// The note a key without focus changes: the pending note that carries its chord's marks.
ScoreObject* EditorController::pendingNote(bool articulation) {
    ScoreObject* p = pending();
    if (!p || p->Type != ObjectType::Note) return nullptr;
    // For articulation keys, a pending note that shares its X with other notes is passed over, so
    // emphasis and staccato act only on a note standing alone.
    if (articulation &&
        !NotesAt(m_score->staves[m_provisional->stave], p->X, -1, currentStave().Nobjec).empty())
        return nullptr;
    return p;
}

void EditorController::dotKey(bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Note) return;
        changeFocus(
            [&](ScoreObject& o) { o.note.Dots = static_cast<uint8_t>((o.note.Dots + 1) % (maxDots() + 1)); });
        return;
    }
    ScoreObject* p = pendingNote(false);
    if (!p) return;
    // A note shows the dots typed on it, counted from none: one that joined a dotted chord
    // shows the chord's dot until a dot is typed, so a dot typed on every note of the chord
    // leaves each with one, not one more than the note before.
    const int typed = ++m_provisional->dotsTyped;
    // Counts presses, not stored dots: with the threeDot option the presses give 1, 2, 3, then 0.
    p->note.Dots = static_cast<uint8_t>(typed % (maxDots() + 1));
    redrawPending();
}

void EditorController::emphasisKey(char key, bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || !f->isNote()) return;
        // On the focus, all three emphasis keys cycle Emphasis through 0..6 alike. Only a pending
        // note tells '>' apart from '-' and '='.
        changeFocus(
            [&](ScoreObject& o) { o.note.Emphasis = static_cast<uint8_t>((o.note.Emphasis + 1) % 7); });
        return;
    }
    ScoreObject* p = pendingNote(true);
    if (!p || p->note.Rest) return;
    p->note.Emphasis = static_cast<uint8_t>(key == '>' ? NextEmphasisGreater(p->note.Emphasis)
                                                       : NextEmphasisBar(p->note.Emphasis));
    redrawPending();
}

void EditorController::staccatoKey(bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || !f->isNote()) return;
        // On the focus, Stacc cycles through 0..4; a pending note uses NextStaccato instead.
        changeFocus([&](ScoreObject& o) { o.note.Stacc = static_cast<uint8_t>((o.note.Stacc + 1) % 5); });
        return;
    }
    ScoreObject* p = pendingNote(true);
    if (!p || p->note.Rest) return;
    p->note.Stacc = static_cast<uint8_t>(NextStaccato(p->note.Stacc));
    redrawPending();
}

void EditorController::graceKey(bool focus) {
    auto toggle = [](ScoreObject& o) {
        // Size 5 toggles off to 0, even if the note was size 1 before. Turning it on also forces
        // duration 4.
        if (o.note.Size == 5) {
            o.note.Size = 0;
        } else {
            o.note.Size = 5;
            o.note.Duration = 4;
        }
    };
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || !f->isNote()) return;
        changeFocus([&](ScoreObject& o) {
            toggle(o);
            SetNoteGlyph(o);
        });
        return;
    }
    ScoreObject* p = pendingNote(false);
    if (!p || p->note.Rest) return;
    toggle(*p);
    SetNoteGlyph(*p);
    redrawPending();
}

void EditorController::stemKey(int code, bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || !f->isNote()) return;
        changeFocus([&](ScoreObject& o) {
            o.note.Stem = static_cast<uint8_t>(code);
            SetNoteGlyph(o);
        });
        return;
    }
    // The default stem changes even without a pending note, so later notes take it.
    m_state.noteDefaults.stem = code;
    ScoreObject* p = pendingNote(false);
    if (!p || p->note.Rest) return;
    p->note.Stem = static_cast<uint8_t>(code);
    SetNoteGlyph(*p);
    redrawPending();
}

void EditorController::tieKey(bool upperCase, bool slur, bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || !f->isNote()) return;
        int slot = m_state.FocusIndex;
        int stave = m_state.FocusStave;
        // The focus path records the stave with takeSnapshot and links the tie directly, not
        // through changeFocus. A note that already has TieLeft is untied; otherwise it is tied.
        takeSnapshot(stave, stave);
        Stave& st = m_score->staves[stave];
        if (st.Objects[slot].note.TieLeft) {
            UnlinkTie(st, slot);
        } else {
            // With the focus the other case gives the other side.
            LinkTie(st, slot, !upperCase, slur, m_state.ProvisionalPending);
        }
        requestRedrawStaves(stave, stave);
        return;
    }
    ScoreObject* p = pendingNote(false);
    if (!p || p->note.Rest) return;
    Stave& st = m_score->staves[m_provisional->stave];
    if (p->note.TieLeft)
        UnlinkTie(st, st.Nobjec);
    else
        LinkTie(st, st.Nobjec, upperCase, slur, m_state.ProvisionalPending);
    redrawPending();
}

void EditorController::smallKey(bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f) return;
        // On the focus, clefs and accidentals toggle their small flag and glyph. Notes toggle size
        // between 1 and 0, so a size-5 grace note becomes 1.
        if (f->Type == ObjectType::Clef || f->Type == ObjectType::Accidental) {
            changeFocus([&](ScoreObject& o) {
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
            changeFocus([&](ScoreObject& o) {
                o.note.Size = o.note.Size == 1 ? 0 : 1;
                SetNoteGlyph(o);
            });
        }
        return;
    }
    ScoreObject* p = pending();
    if (!p) {
        // With nothing pending, the key only toggles the default style between 0 and 1.
        m_state.noteDefaults.style = m_state.noteDefaults.style == 1 ? 0 : 1;
        return;
    }
    if (p->Type == ObjectType::Clef) {
        p->clef.Small = p->clef.Small ? 0 : 1;
        p->Glyph = static_cast<uint8_t>(ClefGlyphCode(p->clef.Clef, p->clef.Small != 0));
    } else if (p->Type == ObjectType::Accidental) {
        p->accidental.Small = p->accidental.Small ? 0 : 1;
        p->Glyph = static_cast<uint8_t>(AccidentalGlyphCode(p->accidental.Kind, p->accidental.Small != 0));
    } else if (p->Type == ObjectType::Note) {
        // A pending note linked by a beam in either direction keeps its size, and a warning is
        // shown instead.
        if (p->note.BeamBack || p->note.BeamOn) {
            m_ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::CannotChangeBeamedType)));
            return;
        }
        p->note.Size = p->note.Size == 1 ? 0 : 1;
        m_state.noteDefaults.style = p->note.Size;
        SetNoteGlyph(*p);
    }
    redrawPending();
}

void EditorController::unbeamPending() {
    ScoreObject* p = pending();
    if (!p || p->Type != ObjectType::Note) return;
    Stave& st = m_score->staves[m_provisional->stave];
    // The partner's forward link is cleared only if it points back at this slot, so a partner
    // already beamed onward elsewhere keeps its link. For example, BeamBack 5 with
    // Objects[5].BeamOn equal to Nobjec clears both.
    int back = p->note.BeamBack;
    if (back && back <= st.Nobjec && st.Objects[back].note.BeamOn == st.Nobjec)
        st.Objects[back].note.BeamOn = 0;
    p->note.BeamBack = 0;
}

void EditorController::backspaceKey(bool ctrl, bool focus) {
    // With a focus and no Ctrl, a focused note is beamed or unbeamed through its action; any other
    // focus object has its arpeggio reduced.
    if (focus && !ctrl) {
        if (ScoreObject* f = focusObject(); f && f->isNote())
            Execute(Act::BeamOrUnbeam);
        else
            arpeggioKey(-1, true);
        return;
    }
    // Ctrl ignores the pending object. If one is pending, Ctrl+Backspace then does nothing,
    // because of the ProvisionalPending return below.
    ScoreObject* p = ctrl ? nullptr : pending();
    if (p && p->Type == ObjectType::Other) {
        arpeggioKey(-1, false);
        return;
    }
    // For a pending beamable note, Backspace toggles the beam to the previous partner and sets
    // beamChosen. If BeamToPreviousPartner returns 0, no link is made.
    if (p && p->Type == ObjectType::Note && !p->note.Rest && beamable(p->note)) {
        m_provisional->beamChosen = true;
        Stave& st = m_score->staves[m_provisional->stave];
        if (p->note.BeamBack) {
            unbeamPending();
        } else if (int partner = BeamToPreviousPartner(st, st.Nobjec)) {
            p->note.BeamBack = static_cast<uint8_t>(partner);
            st.Objects[partner].note.BeamOn = static_cast<uint8_t>(st.Nobjec);
        }
        redrawPending();
        return;
    }
    if (m_state.ProvisionalPending) return;
    // With nothing pending, Backspace moves the cursor left to the previous note, rest or clef.
    stepToObject(-1);
}

// The cursor to the nearest note, rest or clef of the current system to its left or right.
void EditorController::stepToObject(int direction) {
    auto sys = m_score->staves.SystemOf(m_state.CurrentStave);
    // These starting values lie outside any int16_t X, so the first candidate found always
    // replaces them.
    int best = direction < 0 ? -100000 : 100000;
    bool found = false;
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = m_score->staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note && o.Type != ObjectType::Clef) continue;
            // An object at exactly the cursor's X does not count. With the cursor at 200 and
            // objects at 150, 190 and 260, a step left picks 190 and a step right picks 260. If
            // none is found, the cursor stays.
            if (direction < 0 ? (o.X < m_state.CursorX && o.X > best)
                              : (o.X > m_state.CursorX && o.X < best)) {
                best = o.X;
                found = true;
            }
        }
    }
    if (found) m_state.CursorX = best;
}

void EditorController::tabKey(bool back) {
    // A pending object is completed with false, unlike Space, which passes true, before the cursor
    // moves.
    if (m_state.ProvisionalPending) CompleteProvisional(false);
    stepToObject(back ? -1 : 1);
}

void EditorController::arpeggioKey(int change, bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Other) return;
        // Bends are clamped to 1..127. At a limit the value does not change, so changeFocus is not
        // called.
        int bends = std::clamp(f->arpeggio.Bends + change, 1, 127);
        if (bends == f->arpeggio.Bends) return;
        changeFocus([&](ScoreObject& o) { o.arpeggio.Bends = static_cast<uint8_t>(bends); });
        return;
    }
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Other) {
        int bends = p->arpeggio.Bends + change;
        // Reducing a pending arpeggio to 0 bends abandons it; growth stops at 127.
        if (bends <= 0) {
            AbandonProvisional();
            return;
        }
        p->arpeggio.Bends = static_cast<uint8_t>(std::min(bends, 127));
        redrawPending();
        return;
    }
    // A negative change never makes a new arpeggio. A new one starts 8 units below the stave's
    // Ycoord with 1 bend.
    if (change < 0) return;
    if (p) AbandonProvisional();
    ScoreObject* made =
        makePending(provisional::Other, ObjectType::Other, currentStave().Ycoord + 8, kNoGlyph);
    if (made) made->arpeggio.Bends = 1;
}

void EditorController::barlineKey(bool focus) {
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Barline) return;
        changeFocus([&](ScoreObject& o) {
            // Barline styles cycle 0..5, then back to 0, and the glyph follows the style.
            o.barline.Style = static_cast<uint8_t>(o.barline.Style >= 5 ? 0 : o.barline.Style + 1);
            o.Glyph = static_cast<uint8_t>(BarlineGlyphCode(o.barline.Style));
        });
        return;
    }
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Barline) {
        p->barline.Style = static_cast<uint8_t>(p->barline.Style >= 5 ? 0 : p->barline.Style + 1);
        p->Glyph = static_cast<uint8_t>(BarlineGlyphCode(p->barline.Style));
        redrawPending();
        return;
    }
    if (p) AbandonProvisional();
    makePending(provisional::Barline, ObjectType::Barline, currentStave().Ycoord, BarlineGlyphCode(0));
}

void EditorController::keysigKey(bool sharp, bool focus) {
    // Key counts wrap at the ends: +1 from 7 gives -7, and -1 from -7 gives 7.
    auto step = [sharp](int count) {
        count += sharp ? 1 : -1;
        if (count > 7) count = -7;
        if (count < -7) count = 7;
        return count;
    };
    if (focus) {
        ScoreObject* f = focusObject();
        if (!f || f->Type != ObjectType::Keysig) return;
        changeFocus([&](ScoreObject& o) { o.keysig.Key = static_cast<int8_t>(step(o.keysig.Key)); });
        return;
    }
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Keysig) {
        p->keysig.Key = static_cast<int8_t>(step(p->keysig.Key));
        redrawPending();
        return;
    }
    if (refuseSmallStave(true)) return;
    if (p) AbandonProvisional();
    ScoreObject* made = makePending(provisional::Keysig, ObjectType::Keysig, currentStave().Ycoord, kNoGlyph);
    if (!made) return;
    // A new key signature starts at one sharp or one flat. Whether it shows naturals comes from
    // the user's option.
    made->keysig.Key = static_cast<int8_t>(sharp ? 1 : -1);
    made->keysig.Naturals = m_options.naturalsInKeyChange ? 1 : 0;
}

void EditorController::clefKey() {
    ScoreObject* p = pending();
    if (p && p->Type == ObjectType::Clef) {
        // Clef types cycle 0..1, or 0..3 with the cClef option. A new clef starts as Treble.
        // Neither path looks at the focus.
        int types = m_options.cClef ? 4 : 2;
        p->clef.Clef = static_cast<uint8_t>((p->clef.Clef + 1) % types);
        p->Glyph = static_cast<uint8_t>(ClefGlyphCode(p->clef.Clef, p->clef.Small != 0));
        redrawPending();
        return;
    }
    if (refuseSmallStave(false)) return;
    if (p) AbandonProvisional();
    makePending(provisional::Clef, ObjectType::Clef, currentStave().Ycoord, ClefGlyphCode(Treble, false));
}

void EditorController::headKey() {
    ScoreObject* p = pendingNote(false);
    if (!p || p->note.Rest) return;
    // Toggles the head between 0 and 1 on a pending pitched note only.
    p->note.Head = p->note.Head == 1 ? 0 : 1;
    redrawPending();
}

void EditorController::atKey() {
    const Stave& st = currentStave();
    int best = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        // Empty slots, continuation text pieces and the provisional object itself are skipped.
        // Ties keep the earlier slot, because the comparison is strict.
        if (o.Type == ObjectType::Nothing || (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)))
            continue;
        if (m_state.ProvisionalPending && k == st.Nobjec && m_provisional->stave == m_state.CurrentStave)
            continue;
        if (!best || std::abs(o.X - m_state.CursorX) < std::abs(st.Objects[best].X - m_state.CursorX))
            best = k;
    }
    if (!best) return;
    // Focusing an object abandons anything pending and releases editing.
    if (m_state.ProvisionalPending) AbandonProvisional();
    m_state.EditingReleased = true;
    setFocus(m_state.CurrentStave, best, 0);
}

void EditorController::braceKey(bool brace) {
    int s = m_state.CurrentStave;
    if (s < 1) return;
    // A brace or bracket needs the stave to be joined to the next one, so the last stave is always
    // refused.
    if (s >= m_score->Nstaves() || !m_score->staves[s].JoinNext) {
        m_ports.ui.suppressible(brace ? msg::BraceNeedsJoin : msg::BracketNeedsJoin, 3, false, false);
        return;
    }
    if (m_state.ProvisionalPending) AbandonProvisional();
    auto sys = m_score->staves.SystemOf(s);
    takeSnapshot(sys.first, sys.last);
    Stave& st = currentStave();
    if (brace) {
        st.BraceNext = st.BraceNext ? 0 : 1;
    } else {
        st.BracketNext = st.BracketNext ? 0 : 1;
        // Turning a bracket on marks both staves with Bracket. Turning it off clears only
        // BracketNext, leaving their Bracket flags set.
        if (st.BracketNext) {
            st.Bracket = 1;
            m_score->staves[s + 1].Bracket = 1;
        }
    }
    requestRedrawPage();
}

// Ctrl+[: the join to the next stave toggled, with the system's barlines moved to where the
// barlines of the new systems live.
void EditorController::joinKey() {
    int s = m_state.CurrentStave;
    // Refused while an object is pending, and on the last stave, where there is no stave below to
    // join.
    if (s < 1 || m_state.ProvisionalPending) return;
    if (s >= m_score->Nstaves()) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::JoinLastStave)));
        return;
    }
    EditContext ctx = context();
    SetJoinBelow(ctx, s, !m_score->staves[s].JoinNext);
}

// Add menu: the clef, key signature and time signature with their dialogs. The object stays
// pending after the dialog; Enter or the space bar completes it.
void EditorController::AddClef() {
    if (m_state.Mode != EditMode::Music || m_state.CurrentStave < 1) return;
    if (refuseSmallStave(false)) return;
    // If a clef is already pending, clefKey first advances its type, and the dialog then opens on
    // the advanced clef.
    clefKey();
    ScoreObject* p = pending();
    if (!p || p->Type != ObjectType::Clef) return;
    ClefAttributes a;
    a.type = p->clef.Clef;
    a.size = p->clef.Small ? 1 : 0;
    // The dialog's octave code is 1 for OctaveDown and 2 for OctaveUp, with OctaveDown checked
    // first. The attributes are applied only when the dialog returns true, but the stave is
    // redrawn either way.
    a.octave = p->clef.OctaveDown ? 1 : p->clef.OctaveUp ? 2 : 0;
    if (m_ports.dialogs.clef(a)) ApplyClefAttributes(*p, a);
    redrawPending();
}

void EditorController::AddKeysig() {
    if (m_state.Mode != EditMode::Music || m_state.CurrentStave < 1) return;
    if (refuseSmallStave(true)) return;
    ScoreObject* p = pending();
    // With no key signature pending, one is made with one sharp, and the dialog opens on it.
    if (!p || p->Type != ObjectType::Keysig) keysigKey(true, false);
    p = pending();
    if (!p || p->Type != ObjectType::Keysig) return;
    KeysigAttributes a;
    int count = p->keysig.Key;
    a.sharps = count >= 0;
    a.number = std::abs(count);
    a.naturals = p->keysig.Naturals != 0;
    if (m_ports.dialogs.keySignature(a)) {
        // The dialog's number is clamped to 0..7 and signed by its sharps flag: 3 with sharps off
        // becomes -3, and 0 gives 0 either way.
        int n = std::clamp(a.number, 0, 7);
        p->keysig.Key = static_cast<int8_t>(a.sharps ? n : -n);
        p->keysig.Naturals = a.naturals ? 1 : 0;
    }
    redrawPending();
}

void EditorController::AddTimesig() {
    if (m_state.Mode != EditMode::Music || m_state.CurrentStave < 1) return;
    if (refuseSmallStave(true)) return;
    ScoreObject* p = pending();
    if (!p || p->Type != ObjectType::Timesig) {
        if (p) AbandonProvisional();
        p = makePending(provisional::Timesig, ObjectType::Timesig, currentStave().Ycoord, kNoGlyph);
        if (!p) return;
        // A new time signature starts at 4/4 before the dialog opens.
        p->timesig.Numerator = 4;
        p->timesig.Denominator = 4;
    }
    TimesigAttributes a;
    // A Display of 0 shows as kind 3 when SingleNumber is set and as 0 otherwise; any other
    // Display is used as the kind.
    a.kind = p->timesig.Display ? p->timesig.Display : (p->timesig.SingleNumber ? 3 : 0);
    a.upper = p->timesig.Numerator;
    a.lower = std::to_string(p->timesig.Denominator);
    // When ApplyTimesigAttributes returns false, the dialog reopens, up to 5 times; cancelling
    // stops at once. After five refusals the object stays pending as it was.
    for (int tries = 0; tries < 5; ++tries) {
        if (!m_ports.dialogs.timeSignature(a)) break;
        if (ApplyTimesigAttributes(*p, a, m_ports.ui)) break;
    }
    redrawPending();
}

// Copies a completed key or time signature to the other staves of the system when the user
// wants them there too.
void EditorController::propagateSignature(int stave, const ScoreObject& obj) {
    auto sys = m_score->staves.SystemOf(stave);
    bool key = obj.Type == ObjectType::Keysig;
    // A key with no sharps or flats on stave 1 of a score with two or more staves takes its own
    // branch, whose question defaults to No. It reaches every later stave of the score, not just
    // this system, and it returns afterwards, so the system-wide copy below never runs for it.
    if (key && obj.keysig.Key == 0 && stave == 1 && m_score->Nstaves() >= 2) {
        if (m_ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::PlaceCMajorEverywhere)),
                           Buttons::YesNo, Answer::No) != Answer::Yes)
            return;
        // Every later stave without a key signature of its own gets one, as far from its left end.
        std::vector<int> targets;
        for (int s = 2; s <= m_score->Nstaves(); ++s) {
            const Stave& st = m_score->staves[s];
            bool has = false;
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
                if (st.Objects[k].Type == ObjectType::Keysig) has = true;
            // Staves already holding any key signature, or full at kMaxEditObjects, are left out.
            if (!has && st.Nobjec < kMaxEditObjects) targets.push_back(s);
        }
        if (targets.empty()) return;
        takeSnapshot(targets.front(), targets.back());
        // Each copy keeps the original's distance from LeftX on its own stave, so staves with
        // different left ends get the signature at the same relative place.
        int offset = obj.X - m_score->staves[stave].LeftX;
        for (int s : targets) {
            Stave& st = m_score->staves[s];
            ScoreObject copy = obj;
            copy.X = static_cast<int16_t>(st.LeftX + offset);
            copy.Y = static_cast<int16_t>(st.Ycoord);
            st.Objects[++st.Nobjec] = copy;
            TidyStave(m_score->staves, s, false);
        }
        requestRedrawPage();
        return;
    }
    // A system of one stave has nothing to copy to, and the question below, unlike the one above,
    // defaults to Yes.
    if (sys.first == sys.last) return;
    int question = key ? msg::PlaceKeysigEverywhere : msg::PlaceTimesigEverywhere;
    if (m_ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(question)), Buttons::YesNo,
                       Answer::Yes) != Answer::Yes)
        return;
    takeSnapshot(sys.first, sys.last);
    std::string what(MessageText(key ? msg::WordKeySignature : msg::WordTimeSignature));
    std::string What = what;
    // The message receives the word both as it is and with its first byte moved down by 32.
    if (!What.empty()) What[0] = static_cast<char>(What[0] - 32);
    for (int s = sys.first; s <= sys.last; ++s) {
        if (s == stave) continue;
        Stave& st = m_score->staves[s];
        bool near = false;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.Objects[k].Type == obj.Type && std::abs(st.Objects[k].X - obj.X) <= kSignatureNear)
                near = true;
        // A signature of the same type within kSignatureNear is reported with the stave's number
        // and skipped. A full stave is skipped without any message.
        if (near) {
            m_ports.ui.show(MsgKind::Warning, Message(msg::SignatureAlreadyThere, s, what, What));
            continue;
        }
        if (st.Nobjec >= kMaxEditObjects) continue;
        ScoreObject copy = obj;
        // Here the copy keeps the original X and only moves Y to the target stave; after each
        // addition, TidyStave runs on that stave.
        copy.Y = static_cast<int16_t>(st.Ycoord);
        st.Objects[++st.Nobjec] = copy;
        TidyStave(m_score->staves, s, false);
    }
    requestRedrawStaves(sys.first, sys.last);
}

} // namespace nv::edit

// The keys of Music mode: each goes to its note-entry function (commands/note_entry.cpp) on the
// grey object or on the focus object, or moves the cursor, the focus or the current stave.
#include <algorithm>

#include "editcore/commands/commands.h"
#include "editcore/commands/navigation.h"
#include "editcore/commands/note_entry.h"
#include "editcore/commands/structure.h"
#include "editcore/controller.h"
#include "model/score.h"

namespace nv::editcore {

namespace {

// These are the note letters a–h, in either case.
bool isLetter(char32_t c) {
    return (c >= U'a' && c <= U'h') || (c >= U'A' && c <= U'H');
}

char32_t upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - 32 : c;
}

} // namespace

// A character is identified by its uppercase code point. Other keys are placed above 0x10FFFF so
// they can't collide with any character. Ctrl sets the top bit, while Shift and Alt are ignored:
// Ctrl+a gives 0x80000041.
uint32_t EditorController::keyIdentity(const KeyEvent& e) {
    uint32_t base = e.key == Key::Character ? static_cast<uint32_t>(upper(e.ch))
                                            : 0x110000u + static_cast<uint32_t>(e.key);
    return base | (e.mods.ctrl ? 0x80000000u : 0);
}

// FocusIndex counts from 1. The result is null with no score, with no focus, or when the stave or
// index lies beyond the score's staves or the stave's objects.
ScoreObject* EditorController::focusObject() {
    if (!m_score || m_state.FocusStave < 0 || m_state.FocusIndex < 1) return nullptr;
    if (m_state.FocusStave > m_score->Nstaves()) return nullptr;
    Stave& st = m_score->staves[m_state.FocusStave];
    if (m_state.FocusIndex > st.Nobjec) return nullptr;
    return &st.Objects[m_state.FocusIndex];
}

// The music-mode keys acted on when pressed. Answers whether the key was one of them.
bool EditorController::musicKeyPress(const KeyEvent& e) {
    EditContext ctx = context();
    // A pending provisional note suppresses focus handling, so keys act on it instead of on the
    // focus object.
    bool focus = m_state.FocusStave >= 0 && !m_state.ProvisionalPending;
    switch (e.key) {
    case Key::Up:
    case Key::Down:
        // Up and Down move the focus, or shift a pending note's octave. Otherwise they change
        // stave, where Up steps to the previous stave (-1).
        if (focus)
            FocusUpDown(ctx, e.key == Key::Up ? 1 : -1, e.mods.ctrl);
        else if (m_state.ProvisionalPending)
            OctaveKey(ctx, e.key == Key::Up ? 1 : -1);
        else
            StaveStep(ctx, e.key == Key::Up ? -1 : 1);
        return true;
    case Key::Left:
    case Key::Right: {
        // Ctrl makes the step 10 instead of 1. Alt moves the focus to a neighbouring object by
        // sign only, and with no focus the key is still consumed but does nothing.
        int dx = (e.key == Key::Right ? 1 : -1) * (e.mods.ctrl ? 10 : 1);
        if (e.mods.alt) {
            if (focus) FocusStep(ctx, dx > 0 ? 1 : -1);
        } else if (focus) {
            NudgeFocus(ctx, dx);
        } else {
            CursorBy(ctx, dx);
        }
        return true;
    }
    case Key::Space:
        if (m_state.ProvisionalPending) {
            CompleteProvisional(true);
        } else {
            // Spacing, clamped to 1..5, picks the step: Spacing 3 advances the cursor 27 units,
            // capped at the current stave's RightX.
            static constexpr int steps[] = {12, 18, 27, 40, 60};
            int grade = std::clamp<int>(m_score->header.Spacing, 1, 5);
            m_state.CursorX = std::min(m_state.CursorX + steps[grade - 1],
                                       static_cast<int>(m_score->staves[m_state.CurrentStave].RightX));
        }
        return true;
    case Key::Character:
        break;
    default:
        return false;
    }
    // Only Ctrl+Q and Ctrl+[ are handled here; any other Ctrl character returns false.
    if (e.mods.ctrl) {
        switch (upper(e.ch)) {
        case U'Q':
            ClefKey(ctx);
            return true;
        case U'[':
            JoinKey(ctx);
            return true;
        default:
            return false;
        }
    }
    char32_t c = e.ch;
    if (c >= U'1' && c <= U'8') {
        // The digits 1–8 become duration indexes 0–7.
        DurationKey(ctx, static_cast<int>(c - U'1'), focus);
        return true;
    }
    switch (c) {
    case U'z':
    case U'Z':
        // Z makes a different rest from z, and Shift+z counts as Z. With focus the key is consumed
        // but does nothing.
        if (!focus) RestKey(ctx, c == U'Z' || e.mods.shift);
        return true;
    case U's':
    case U'S':
        AccidentalKey(ctx, 1, focus);
        return true;
    case U'v':
    case U'V':
        AccidentalKey(ctx, -1, focus);
        return true;
    case U'n':
    case U'N':
        AccidentalKey(ctx, 0, focus);
        return true;
    case U'x':
    case U'X':
        AccidentalKey(ctx, 2, focus);
        return true;
    case U'w':
    case U'W':
        AccidentalKey(ctx, -2, focus);
        return true;
    case U'#':
        HashKey(ctx, focus);
        return true;
    case U'.':
        DotKey(ctx, focus);
        return true;
    case U'-':
    case U'=':
    case U'>':
        EmphasisKey(ctx, static_cast<char>(c), focus);
        return true;
    case U'\'':
        StaccatoKey(ctx, focus);
        return true;
    case U'%':
        GraceKey(ctx, focus);
        return true;
    case U'j':
    case U'J':
        StemKey(ctx, 0, focus);
        return true;
    case U'p':
    case U'P':
        StemKey(ctx, 1, focus);
        return true;
    case U'o':
    case U'O':
        StemKey(ctx, 2, focus);
        return true;
    case U'i':
    case U'I':
        if (!focus) StemKey(ctx, 3, false);
        return true;
    case U'T':
    case U't':
        TieKey(ctx, c == U'T', false, focus);
        return true;
    case U'U':
    case U'u':
        TieKey(ctx, c == U'U', true, focus);
        return true;
    case U'~':
        ArpeggioKey(ctx, 1, focus);
        return true;
    case U'/':
    case U'\\':
    case U'|':
        BarlineKey(ctx, focus);
        return true;
    case U'?':
        Execute(Act::Properties);
        return true;
    case U'@':
        AtKey(ctx);
        return true;
    case U'*':
        // The cursor type cycles through 0, 1 and 2.
        m_options.cursorType = (m_options.cursorType + 1) % 3;
        return true;
    case U'+':
        ToggleStaveSize(ctx);
        return true;
    case U'{':
        BraceKey(ctx, true);
        return true;
    case U'[':
        BraceKey(ctx, false);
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
    EditContext ctx = context();
    bool focus = m_state.FocusStave >= 0 && !m_state.ProvisionalPending;
    switch (e.key) {
    case Key::Backspace:
        BackspaceKey(ctx, e.mods.ctrl, focus);
        return;
    case Key::Tab:
        TabKey(ctx, e.mods.shift);
        return;
    case Key::Home:
        if (!focus) CursorHome(ctx, e.mods.ctrl);
        return;
    case Key::End:
        if (!focus) CursorEnd(ctx, e.mods.ctrl);
        return;
    case Key::Delete:
        if (focus) Execute(Act::DeleteFocusObject);
        return;
    case Key::Character:
        break;
    default:
        return;
    }
    // The letter is uppercased before matching, so Shift reaches the handlers only through the
    // flag passed to them.
    char32_t c = upper(e.ch);
    if (e.mods.ctrl) {
        if (c == U'X') HeadKey(ctx);
        if (c == U'M' && e.mods.shift) Execute(Act::RandomTune);
        return;
    }
    // The note letters go to LetterKey; K and 0 are the only other characters handled on release.
    if (isLetter(c)) {
        LetterKey(ctx, static_cast<char>(c), e.mods.shift, focus);
    } else if (c == U'K') {
        KeysigKey(ctx, e.mods.shift, focus);
    } else if (c == U'0') {
        SmallKey(ctx, focus);
    }
}

} // namespace nv::editcore

/*
 * Holds the stave attributes dialog and the Bar Maintenance dialog as plain values.
 * StaveAttrForm::From reads one stave into a form, and each setter applies one control's change
 * together with what it forces in the other controls. applyTo then writes the form back into a
 * stave, leaving the join itself to the caller. BarMaintenanceForm keeps the chosen operation and
 * answers which fields, labels and operations fit it.
 */
#include "editcore/stave_form.h"

#include <algorithm>

#include "model/stave.h"

namespace nv::editcore {

// lastStave is true for s >= Nstaves. join shows only for a joined stave that is not last. Any
// line count but 1 shows as 5, and Cue wins over SizeCode. position counts from 1 within the
// stave's system, so the second stave of a system gives 2.
StaveAttrForm StaveAttrForm::From(const StaveTable& staves, int s) {
    const Stave& st = staves[s];
    StaveAttrForm f;
    f.lastStave = s >= staves.Nstaves();
    f.joinedAtOpen = st.JoinNext != 0;
    f.join = f.joinedAtOpen && !f.lastStave;
    // An unjoined stave shows none of the flags that only a join gives meaning to.
    f.brace = f.join && st.BraceNext;
    f.barlineThrough = f.join && st.BarlineThrough;
    f.fullEndBar = f.join && st.FullEndBar;
    f.bracketNext = f.join && st.BracketNext;
    f.bracket = st.Bracket != 0;
    f.pageBreak = st.ForcedBk != 0;
    f.invisible = st.Invisible != 0;
    f.lines = st.Lines == 1 ? 1 : 5;
    f.size = st.Cue ? Cue : st.SizeCode ? Small : Normal;
    f.transpose = st.Transpose;
    f.instrumentUp = st.InstrumentUp;
    f.instrumentDown = st.InstrumentDown;
    f.showBarNumbers = st.ShowBarNumbers != 0;
    f.name = st.StaveName.str();
    f.position = s - staves.SystemOf(s).first + 1;
    return f;
}

// Turning join on is ignored while joinEnabled is false. Turning it off clears brace, bracketNext
// and fullEndBar; barlineThrough keeps its value, though applyTo writes it only while joined.
void StaveAttrForm::setJoin(bool on) {
    if (on && !joinEnabled()) return;
    join = on;
    if (!on) {
        bracketNext = false;
        fullEndBar = false;
        brace = false;
    }
}

// Turning bracket on for a joined one-line stave also brackets the next stave.
void StaveAttrForm::setBracket(bool on) {
    bracket = on;
    if (!on)
        bracketNext = false;
    else if (lines == 1 && join)
        bracketNext = true;
}

// Bracket next needs a join and brings the stave's own bracket with it; clearing it on a one-line
// stave clears that bracket too.
void StaveAttrForm::setBracketNext(bool on) {
    if (on && !join) return;
    bracketNext = on;
    if (on)
        bracket = true;
    else if (lines == 1)
        bracket = false;
}

// Any count but 1 becomes 5. One line forces Normal size and removes both brackets.
void StaveAttrForm::setLines(int n) {
    lines = n == 1 ? 1 : 5;
    if (lines == 1) {
        size = Normal;
        bracket = false;
        bracketNext = false;
    }
}

void StaveAttrForm::setTranspose(int semitones) {
    // Example: 30 becomes 24. replicate is set only when the clamped value differs from the
    // current one, and nothing here clears it.
    int t = std::clamp(semitones, -24, 24);
    if (t != transpose) replicate = true;
    transpose = t;
}

void StaveAttrForm::setInstrumentUp(int instrument) {
    // Setting the upper instrument sets the lower one to match; replicate is set if either of them
    // changes.
    if (instrument != instrumentUp || instrument != instrumentDown) replicate = true;
    instrumentUp = instrumentDown = instrument;
}

void StaveAttrForm::setInstrumentDown(int instrument) {
    if (instrument != instrumentDown) replicate = true;
    // Choosing 0 for the lower instrument while an upper one is set stores the upper instrument
    // instead.
    instrumentDown = instrument == 0 && instrumentUp != 0 ? instrumentUp : instrument;
}

void StaveAttrForm::setName(const std::string& text) {
    // Keeps the first 21 bytes of the text.
    name = text.substr(0, 21);
}

// Join-dependent flags are written only for a joined form, and page break and invisible only for
// an unjoined one. Cue stores SizeCode 1 together with the Cue flag; otherwise the size value 0 or
// 1 is stored directly.
void StaveAttrForm::applyTo(Stave& st) const {
    st.BraceNext = join && brace;
    st.BarlineThrough = join && barlineThrough;
    st.FullEndBar = join && fullEndBar;
    st.Bracket = bracket;
    st.BracketNext = join && bracketNext;
    st.ForcedBk = !join && pageBreak;
    st.Invisible = !join && invisible;
    st.Lines = static_cast<uint8_t>(lines);
    if (size == Cue) {
        st.SizeCode = 1;
        st.Cue = 1;
    } else {
        st.SizeCode = static_cast<uint8_t>(size);
        st.Cue = 0;
    }
    st.Transpose = static_cast<int8_t>(transpose);
    st.InstrumentUp = static_cast<uint8_t>(instrumentUp);
    st.InstrumentDown = static_cast<uint8_t>(instrumentDown);
    st.ShowBarNumbers = showBarNumbers;
    st.StaveName.set(name);
}

std::string BarMaintenanceForm::numberLabel() const {
    // Until an operation is chosen the label is plain; after that, GoTo reads "Target Bar &number"
    // and the others "First Bar &number", with Measure when american.
    if (!operationChanged) return word() + " &number";
    return (operation == GoTo ? "Target " : "First ") + word() + " &number";
}

bool BarMaintenanceForm::operationEnabled(int op) const {
    if (op == MoveFirst) return moveFirstEnabled;
    if (op == MoveLast) return moveLastEnabled;
    // GoTo and Refresh are always available; any value outside the four operations is not.
    return op == GoTo || op == Refresh;
}

void BarMaintenanceForm::setOperation(int op) {
    // Disabled or unchanged choices are ignored, so operationChanged becomes true only on a real
    // change and is never cleared here.
    if (!operationEnabled(op) || op == operation) return;
    operation = op;
    operationChanged = true;
}

} // namespace nv::editcore

// The values of the stave attributes dialog and the rules that tie its controls together,
// without the widgets: the dialog shows a form, passes each click to it and shows it again.
#pragma once

#include <string>

namespace nv {
struct Stave;
class StaveTable;
} // namespace nv

namespace nv::edit {

struct StaveAttrForm {
    enum Size { Normal = 0, Small = 1, Cue = -1 }; // Cue: neither choice marked

    // What the dialog edits.
    bool join = false;
    bool brace = false;
    bool barlineThrough = false;
    bool fullEndBar = false;
    bool bracket = false;
    bool bracketNext = false;
    bool pageBreak = false;
    bool invisible = false;
    int lines = 5; // 5 or 1
    int size = Normal;
    int transpose = 0; // -24..24
    int instrumentUp = 0;
    int instrumentDown = 0;
    bool showBarNumbers = false;
    std::string name; // at most 21 characters
    bool replicate = false;

    // What the dialog was opened on.
    bool lastStave = false;
    bool joinedAtOpen = false;
    bool american = false;
    int position = 1; // of the stave in its system, for the proposed name

    static StaveAttrForm From(const StaveTable& staves, int s);

    // Which controls may be used now.
    bool joinEnabled() const { return !lastStave && !pageBreak && !invisible; }
    bool joinedOptionsEnabled() const { return join; } // brace, barline through, full end bar, bracket next
    bool pageBreakEnabled() const { return !join && !joinedAtOpen; }
    bool invisibleEnabled() const { return !join; }
    bool sizeEnabled() const { return lines != 1; }

    // The controls' changes, each with what it brings about in the others.
    void setJoin(bool on);
    void setBracket(bool on);
    void setBracketNext(bool on);
    void setLines(int n);
    void setTranspose(int semitones);
    void setInstrumentUp(int instrument);
    void setInstrumentDown(int instrument);
    void setName(const std::string& text);

    // Writes the form into the stave (the join is changed by the caller, which moves barlines).
    void applyTo(Stave& st) const;
};

} // namespace nv::edit

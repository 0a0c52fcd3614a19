// The values of the stave attributes dialog and the rules that tie its controls together,
// without the widgets: the dialog shows a form, passes each click to it and shows it again.
#pragma once

#include <string>

#include "model/fonts.h"

namespace nv {
struct Stave;
class StaveTable;
} // namespace nv

namespace nv::editcore {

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

// "Random Tune Generator": the clef, the number of quavers and how varied the tune is.
struct RandomTuneChoice {
    bool bass = false;
    int length = 32;    // 5..32
    int complexity = 2; // 0 Simple, 1 Medium, 2 Complex, 3 Hyper
};

// The Bar Maintenance dialog without its widgets: the numbering settings of the score, the number
// to go to or to start from, and the operation, with the rules for what is shown.
struct BarMaintenanceForm {
    enum Operation { GoTo = 0, Refresh = 1, MoveFirst = 2, MoveLast = 3 };

    long long number = 1; // the field takes 1..99999999; numbers are kept in 16 bits
    FontRecord font;
    bool boxed = false;
    int position = 0;  // 0 none, 1 stave upper left, 2 left of stave, 3 above barline
    int frequency = 5; // 1, 2, 5 or 10
    int operation = Refresh;
    bool operationChanged = false;
    bool moveFirstEnabled = false;
    bool moveLastEnabled = false;
    bool american = false;

    std::string word() const { return american ? "Measure" : "Bar"; }
    std::string caption() const { return word() + " Maintenance"; }
    std::string numberLabel() const;
    bool numberShown() const { return operation == GoTo || operation == Refresh; }
    bool positionShown() const { return operation == Refresh; }
    bool frequencyShown() const { return operation == Refresh && position == 3; }
    bool operationEnabled(int op) const;
    void setOperation(int op);
    // The number the field holds, when a bar can have it.
    bool numberValid() const { return number >= 1 && number <= 65535; }
};

} // namespace nv::editcore

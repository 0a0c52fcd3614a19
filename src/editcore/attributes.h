// What the attribute dialogs and popup menus of the score window edit. Every field starts at
// its "no change" value, so that one dialog serves a single object (the fields filled with its
// values) and several selected objects at once (fields they do not share left at "no change").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nv::editcore {

constexpr int kNoChange = -1000;

// "Clef Attributes".
struct ClefAttributes {
    int type = kNoChange;   // 0 treble, 1 bass, 2 alto, 3 tenor
    int size = kNoChange;   // 0 normal, 1 small
    int octave = kNoChange; // 0 none, 1 down, 2 up
};

// "Key Signature".
struct KeysigAttributes {
    bool sharps = true;
    int number = 1; // 0..7
    bool naturals = false;
};

// "Time signature".
struct TimesigAttributes {
    int kind = 0;      // 0 "Normal numbered", 1 "c", 2 cut "c", 3 "Single number"
    int upper = 4;     // 1..999
    std::string lower; // as typed or chosen: "1" .. "64", "X"; checked by the controller
};

// "Note Attributes". Lists are indexed as the dialog shows them.
struct NoteAttributes {
    bool rest = false;             // a rest: only the groups that make sense for rests are offered
    int duration = kNoChange;      // 0 breve .. 7 hemidemisemiquaver
    int stem = kNoChange;          // 0 up, 1 down, 2 none
    int dots = kNoChange;          // 0..3
    int tie = kNoChange;           // tie to previous: 0 none, 1 overhand, 2 underhand
    int slur = kNoChange;          // slur to previous: 0 none, 1 overhand, 2 underhand
    int size = kNoChange;          // 0 normal, 1 small, 2 acciaccatura
    int durModNum = kNoChange;     // "Modify note duration" n:m, 1..63 each (the dialog may return
    int durModDen = kNoChange;     // values out of range: the controller refuses them)
    int beams = kNoChange;         // Beams: 0 not beamed, 1 beamed back/together in order
    int flatBeam = kNoChange;      // Angle of beam: 0 allow angled, 1 force flat
    int singleBeam = kNoChange;    // Beams: one beam only, 0/1
    int emphasis = kNoChange;      // 0 none, 1 tenuto, 2 >, 3 marcato, 4..6 the same at the tail
    int staccato = kNoChange;      // 0 none, 1 dot, 2 ', 3 dot at tail, 4 ' at tail
    int lengthIncr = kNoChange;    // stem length increment, -20..40
    int noShorten = kNoChange;     // 0/1: no automatic stem shortening
    int head = kNoChange;          // 0 normal .. 10 upside-down triangle
    int headColour = kNoChange;    // 0 by note length, 1 always white
    int singleTremolo = kNoChange; // 0 none, 1..4 strokes
    int beamTremolo = kNoChange;   // 0 none, 1..4 beams
};

// "Accidental Attributes".
struct AccidentalAttributes {
    int type = kNoChange;     // -2 double flat .. 2 double sharp
    int size = kNoChange;     // 0 normal, 1 small
    int courtesy = kNoChange; // 0 no, 1 yes
};

// "Line Properties".
struct LineAttributes {
    int thickness = kNoChange; // 0 thinnest .. 5
    int style = kNoChange;     // 0 solid, 1 dash, 2 wiggly, 3 with gap
    int dash = kNoChange;      // 0..100 segment
    int gap = kNoChange;       // 0..100
    bool allowLegChange = false;
    int legDirection = kNoChange; // 0 down, 1 up, 2 left, 3 right (as the dialog lists them)
    int legEnds = kNoChange;      // 0 neither, 1 both, 2 left only, 3 right only
    int legLength = kNoChange;    // 1..50
};

// "Curve Attributes".
struct CurveAttributes {
    int thickness = kNoChange; // 0..5
    int dotted = kNoChange;    // 0/1
    int editorial = kNoChange; // 0/1
};

// "Arpeggiando Attributes".
struct ArpeggiandoAttributes {
    int bends = kNoChange; // 1..99
    int upArrow = kNoChange;
    int downArrow = kNoChange;
};

// A font of the score's font table, as "Change Font" chooses it.
struct FontChoice {
    std::string face;
    int size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// "Text Attributes and font".
struct TextAttributes {
    std::string text;               // UTF-8; editable only when one object is edited
    bool textEditable = true;       // false with several objects selected
    std::optional<FontChoice> font; // the present font; set by the dialog when changed
    bool fontChanged = false;
    int transposable = kNoChange;
    int immobile = kNoChange;
    int boxed = kNoChange;
    int global = kNoChange;
    bool alterFontOnExit = false;
};

// "Hairpin Attributes".
struct HairpinAttributes {
    int thickness = kNoChange; // 0..5
};

// One item of a popup menu: the controller builds the list, the window shows it and answers
// the chosen item's id.
struct MenuItem {
    int id = 0;
    std::string caption; // with its & accelerator
    bool checked = false;
    bool enabled = true;
    bool separatorBefore = false;
    std::string hint;
};

// The attribute dialogs and the popup menu. Each edits its argument in place and answers false
// when cancelled.
class AttributeDialogs {
public:
    virtual ~AttributeDialogs() = default;
    virtual bool clef(ClefAttributes& a) = 0;
    virtual bool keySignature(KeysigAttributes& a) = 0;
    virtual bool timeSignature(TimesigAttributes& a) = 0;
    virtual bool note(NoteAttributes& a) = 0;
    virtual bool accidental(AccidentalAttributes& a) = 0;
    virtual bool line(LineAttributes& a) = 0;
    virtual bool curve(CurveAttributes& a) = 0;
    virtual bool arpeggiando(ArpeggiandoAttributes& a) = 0;
    virtual bool text(TextAttributes& a) = 0;
    virtual bool hairpin(HairpinAttributes& a) = 0;
    // Shows the menu at the pointer; the chosen item's id, or nothing when dismissed.
    virtual std::optional<int> popup(const std::vector<MenuItem>& items) = 0;
};

} // namespace nv::editcore

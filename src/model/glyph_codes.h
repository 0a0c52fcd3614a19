// The glyph codes: one byte per musical picture, as objects store them in Glyph and the drawing
// code, the importers and the exporters name them. Each name is the picture's short name in the
// glyph table; a name beginning with a digit is a note or rest form (value, then U/D for the stem).
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::glyph {

constexpr uint8_t kACLEF = 0;    // alto C clef
constexpr uint8_t kTCLEF = 1;    // tenor C clef
constexpr uint8_t kFCLEF = 2;    // bass F clef
constexpr uint8_t kGCLEF = 3;    // treble G clef
constexpr uint8_t kACLEF2 = 4;   // small mid-stave alto clef
constexpr uint8_t kTCLEF2 = 5;   // small mid-stave tenor clef
constexpr uint8_t kFCLEF2 = 6;   // small mid-stave bass clef
constexpr uint8_t kGCLEF2 = 7;   // small mid-stave treble clef
constexpr uint8_t k0 = 8;        // time-signature numeral 0
constexpr uint8_t k1 = 9;        // time-signature numeral 1
constexpr uint8_t k2 = 10;       // time-signature numeral 2
constexpr uint8_t k3 = 11;       // time-signature numeral 3
constexpr uint8_t k4 = 12;       // time-signature numeral 4
constexpr uint8_t k5 = 13;       // time-signature numeral 5
constexpr uint8_t k6 = 14;       // time-signature numeral 6
constexpr uint8_t k7 = 15;       // time-signature numeral 7
constexpr uint8_t k8 = 16;       // time-signature numeral 8
constexpr uint8_t k9 = 17;       // time-signature numeral 9
constexpr uint8_t k16 = 18;      // time-signature numeral 16
constexpr uint8_t kCOMMON = 19;  // common time
constexpr uint8_t kCOMMON2 = 20; // cut time
constexpr uint8_t kBREVE = 21;   // breve
constexpr uint8_t k1_ = 22;      // open note head: listed as the semibreve, but the note renderer uses it for
                                 // minims and for white-style heads
constexpr uint8_t k2U = 23;      // minim, stem up
constexpr uint8_t k2D = 24;      // minim, stem down
constexpr uint8_t k4_ = 25;      // black note head alone
constexpr uint8_t k4U = 26;      // crotchet, stem up
constexpr uint8_t k4D = 27;      // crotchet, stem down
constexpr uint8_t k8U = 28;      // quaver, stem up, with its flag
constexpr uint8_t k8D = 29;      // quaver, stem down, with its flag
constexpr uint8_t k16U = 30;     // semiquaver, stem up, with its flag
constexpr uint8_t k16D = 31;     // semiquaver, stem down, with its flag
constexpr uint8_t k32U = 32;     // demisemiquaver, stem up, with its flag
constexpr uint8_t k32D = 33;     // demisemiquaver, stem down, with its flag
constexpr uint8_t k64U = 34;     // hemidemisemiquaver, stem up, with its flag
constexpr uint8_t k64D = 35;     // hemidemisemiquaver, stem down, with its flag
constexpr uint8_t kDIAGLINE = 36; // short diagonal stroke; the slash note head
constexpr uint8_t kDOT = 37;      // augmentation dot
constexpr uint8_t kDOT2 = 38;     // two augmentation dots
constexpr uint8_t kBARLINE = 39;  // single barline, one stave high
constexpr uint8_t k2BARLINE = 40; // double barline
constexpr uint8_t k3BARLINE = 41; // final barline
constexpr uint8_t kSTAVE1 = 42;   // top hook of a bracket
constexpr uint8_t kSTAVE2 = 43;   // bottom hook of a bracket
constexpr uint8_t kFLAT = 44;     // flat
constexpr uint8_t k2FLAT = 45;    // double flat
constexpr uint8_t kSHARP = 46;    // sharp
constexpr uint8_t k2SHARP = 47;   // double sharp
constexpr uint8_t kNATURAL = 48;  // natural
constexpr uint8_t k0Z = 49;       // semibreve rest
constexpr uint8_t k1Z = 50;       // breve rest
constexpr uint8_t k2Z = 51;       // minim rest
constexpr uint8_t k4Z = 52;       // crotchet rest
constexpr uint8_t k8Z = 53;       // quaver rest
constexpr uint8_t k16Z = 54;      // semiquaver rest
constexpr uint8_t k32Z = 55;      // demisemiquaver rest
constexpr uint8_t k64Z = 56;      // hemidemisemiquaver rest
constexpr uint8_t k4U2 = 57;      // small (cue) crotchet, stem up
constexpr uint8_t k4D2 = 58;      // small (cue) crotchet, stem down
constexpr uint8_t k8U2 = 59;      // small (cue) quaver, stem up, with its flag
constexpr uint8_t k8D2 = 60;      // small (cue) quaver, stem down, with its flag
constexpr uint8_t k16U2 = 61;     // small (cue) semiquaver, stem up, with its flag
constexpr uint8_t k16D2 = 62;     // small (cue) semiquaver, stem down, with its flag
constexpr uint8_t k32U2 = 63;     // small (cue) demisemiquaver, stem up, with its flag
constexpr uint8_t k32D2 = 64;     // small (cue) demisemiquaver, stem down, with its flag
constexpr uint8_t kHOLDUP = 65;   // pause (fermata) above
constexpr uint8_t kHOLDDN = 66;   // pause (fermata) below
constexpr uint8_t kREPBAR1 = 67;  // start-repeat barline
constexpr uint8_t kREPBAR2 = 68;  // end-repeat barline
constexpr uint8_t kREPBAR3 = 69;  // double-repeat barline
constexpr uint8_t kREPEAT = 70;   // bar-repeat sign
constexpr uint8_t kSTACCUP = 71;  // staccato dot
constexpr uint8_t kFLATREV = 72;  // reversed flat
constexpr uint8_t kSTACCCUP =
    73; // staccatissimo wedge pointing up (the note renderer puts it below the note)
constexpr uint8_t kSTACCCDN = 74; // staccatissimo wedge pointing down (placed above the note)
constexpr uint8_t kHATUP = 75;    // marcato (^), above
constexpr uint8_t kGREATER = 76;  // accent (>)
constexpr uint8_t kLINEUP = 77;   // tenuto above
constexpr uint8_t kLINEDN = 78;   // tenuto below
constexpr uint8_t k2U2 = 79;      // small minim, stem up
constexpr uint8_t k2D2 = 80;      // small minim, stem down
constexpr uint8_t k2U3 = 81;      // minim, stem up, one tremolo stroke
constexpr uint8_t k2D3 = 82;      // minim, stem down, one tremolo stroke
constexpr uint8_t k2U4 = 83;      // minim, stem up, two tremolo strokes
constexpr uint8_t k2D4 = 84;      // minim, stem down, two tremolo strokes
constexpr uint8_t k4U3 = 85;      // crotchet, stem up, one tremolo stroke
constexpr uint8_t k4D3 = 86;      // crotchet, stem down, one tremolo stroke
constexpr uint8_t k4U4 = 87;      // crotchet, stem up, two tremolo strokes
constexpr uint8_t k4D4 = 88;      // crotchet, stem down, two tremolo strokes
constexpr uint8_t k1_2 = 89;  // small open head: listed as the small semibreve; the note renderer uses it for
                              // small minims and longer
constexpr uint8_t k4_2 = 90;  // small black head
constexpr uint8_t k8U3 = 91;  // small quaver, stem up, with a slash (acciaccatura)
constexpr uint8_t k8D3 = 92;  // small quaver, stem down, with a slash
constexpr uint8_t k8U0 = 93;  // quaver with open head, stem up
constexpr uint8_t k8D0 = 94;  // quaver with open head, stem down
constexpr uint8_t k64U2 = 95; // small hemidemisemiquaver, stem up
constexpr uint8_t k64D2 = 96; // small hemidemisemiquaver, stem down
constexpr uint8_t k16U0 = 97; // semiquaver with open head, stem up
constexpr uint8_t k16D0 = 98; // semiquaver with open head, stem down
constexpr uint8_t k32U0 = 99; // demisemiquaver with open head, stem up
constexpr uint8_t k32D0 = 100;       // demisemiquaver with open head, stem down
constexpr uint8_t k64U0 = 101;       // hemidemisemiquaver with open head, stem up
constexpr uint8_t k64D0 = 102;       // hemidemisemiquaver with open head, stem down
constexpr uint8_t k0X = 103;         // cross note head
constexpr uint8_t k1X = 104;         // diamond note head
constexpr uint8_t kTURNROT = 105;    // vertical turn
constexpr uint8_t kTURNINV = 106;    // inverted turn
constexpr uint8_t kUPHOOK = 107;     // upper mordent hook
constexpr uint8_t kLOWHOOK = 108;    // lower mordent hook
constexpr uint8_t k16UX = 109;       // semiquaver with cross head, stem up
constexpr uint8_t kSPIKE = 110;      // spike
constexpr uint8_t kMUFFLE1 = 111;    // muffle mark 1
constexpr uint8_t kMUFFLE2 = 112;    // muffle mark 2
constexpr uint8_t kMUFFLE3 = 113;    // muffle mark 3
constexpr uint8_t kMUFFLE4 = 114;    // muffle mark 4
constexpr uint8_t kSEGNO1 = 115;     // coda sign
constexpr uint8_t kSEGNO2 = 116;     // segno
constexpr uint8_t k1U3 = 117;        // semibreve, one tremolo stroke above
constexpr uint8_t k1D3 = 118;        // semibreve, one tremolo stroke below
constexpr uint8_t k1U4 = 119;        // semibreve, two tremolo strokes above
constexpr uint8_t k1D4 = 120;        // semibreve, two tremolo strokes below
constexpr uint8_t kTINYFLAT = 121;   // small flat (over ornaments, small key signatures and accidentals)
constexpr uint8_t kTINYSHAR = 122;   // small sharp
constexpr uint8_t kTINYNATU = 123;   // small natural
constexpr uint8_t kUSER1 = 124;      // user symbol 1
constexpr uint8_t kUSER2 = 125;      // user symbol 2
constexpr uint8_t kUSER3 = 126;      // user symbol 3
constexpr uint8_t kUSER4 = 127;      // user symbol 4
constexpr uint8_t kUSER5 = 128;      // user symbol 5
constexpr uint8_t kUSER6 = 129;      // user symbol 6
constexpr uint8_t kUSER7 = 130;      // user symbol 7
constexpr uint8_t kUSER8 = 131;      // user symbol 8
constexpr uint8_t kUSER9 = 132;      // user symbol 9
constexpr uint8_t kUSER0 = 133;      // user symbol 0
constexpr uint8_t kPED = 134;        // pedal down
constexpr uint8_t kSTAR = 135;       // pedal up
constexpr uint8_t kTURN = 136;       // turn
constexpr uint8_t kBARSREST = 137;   // multi-bar rest bar
constexpr uint8_t kPP = 138;         // dynamic pp
constexpr uint8_t kP = 139;          // dynamic p
constexpr uint8_t kMP = 140;         // dynamic mp
constexpr uint8_t kMF = 141;         // dynamic mf
constexpr uint8_t kF = 142;          // dynamic f
constexpr uint8_t kFF = 143;         // dynamic ff
constexpr uint8_t kSF = 144;         // dynamic sf
constexpr uint8_t kFZ = 145;         // dynamic fz
constexpr uint8_t k8VA = 146;        // octave sign (8va)
constexpr uint8_t kDIVISI = 147;     // divisi bracket
constexpr uint8_t k8us = 148;        // quaver with slashed stem, stem up (acciaccatura form)
constexpr uint8_t k8ds = 149;        // quaver with slashed stem, stem down (acciaccatura form)
constexpr uint8_t k16us = 150;       // semiquaver with slashed stem, stem up (acciaccatura form)
constexpr uint8_t k16ds = 151;       // semiquaver with slashed stem, stem down (acciaccatura form)
constexpr uint8_t k32us = 152;       // demisemiquaver with slashed stem, stem up (acciaccatura form)
constexpr uint8_t k32ds = 153;       // demisemiquaver with slashed stem, stem down (acciaccatura form)
constexpr uint8_t k64us = 154;       // hemidemisemiquaver with slashed stem, stem up (acciaccatura form)
constexpr uint8_t k64ds = 155;       // hemidemisemiquaver with slashed stem, stem down (acciaccatura form)
constexpr uint8_t kSEMIBREV = 156;   // semibreve (the note renderer's semibreve head)
constexpr uint8_t kTWIDDLE = 157;    // small twiddle: one segment of an arpeggio
constexpr uint8_t kSEGNO3 = 158;     // large sign
constexpr uint8_t kPPP = 159;        // dynamic ppp
constexpr uint8_t kFFF = 160;        // dynamic fff
constexpr uint8_t kMM = 161;         // wavy extension
constexpr uint8_t kSLUR = 162;       // short slur
constexpr uint8_t kCROTEQAL = 163;   // crotchet-equals (metronome mark)
constexpr uint8_t kSLIDE = 164;      // slide
constexpr uint8_t k8VB = 165;        // octave-below sign (8vb)
constexpr uint8_t kTR = 166;         // trill
constexpr uint8_t kSFZ = 167;        // dynamic sfz
constexpr uint8_t kTURNLINE = 168;   // turn with a vertical line
constexpr uint8_t kI0 = 169;         // italic digit 0 (tuplet numbers use 169 + n)
constexpr uint8_t kI1 = 170;         // italic digit 1 (tuplet numbers use 169 + n)
constexpr uint8_t kI2 = 171;         // italic digit 2 (tuplet numbers use 169 + n)
constexpr uint8_t kI3 = 172;         // italic digit 3 (tuplet numbers use 169 + n)
constexpr uint8_t kI4 = 173;         // italic digit 4 (tuplet numbers use 169 + n)
constexpr uint8_t kI5 = 174;         // italic digit 5 (tuplet numbers use 169 + n)
constexpr uint8_t kI6 = 175;         // italic digit 6 (tuplet numbers use 169 + n)
constexpr uint8_t kI7 = 176;         // italic digit 7 (tuplet numbers use 169 + n)
constexpr uint8_t kI8 = 177;         // italic digit 8 (tuplet numbers use 169 + n)
constexpr uint8_t kI9 = 178;         // italic digit 9 (tuplet numbers use 169 + n)
constexpr uint8_t kDOT3 = 179;       // three augmentation dots
constexpr uint8_t khoritwid = 180;   // horizontal twiddle: a wavy-line segment repeated after a trill
constexpr uint8_t kcircle1 = 181;    // circled digit 1 (string number)
constexpr uint8_t kcircle2 = 182;    // circled digit 2 (string number)
constexpr uint8_t kcircle3 = 183;    // circled digit 3 (string number)
constexpr uint8_t kcircle4 = 184;    // circled digit 4 (string number)
constexpr uint8_t kcircle5 = 185;    // circled digit 5 (string number)
constexpr uint8_t kcircle6 = 186;    // circled digit 6 (string number)
constexpr uint8_t kcircle7 = 187;    // circled digit 7 (string number)
constexpr uint8_t kcircle8 = 188;    // circled digit 8 (string number)
constexpr uint8_t kcircle9 = 189;    // circled digit 9 (string number)
constexpr uint8_t kfb0 = 190;        // figured-bass figure 0 (also the time-signature digits of small staves)
constexpr uint8_t kfb1 = 191;        // figured-bass figure 1 (also the time-signature digits of small staves)
constexpr uint8_t kfb2 = 192;        // figured-bass figure 2 (also the time-signature digits of small staves)
constexpr uint8_t kfb3 = 193;        // figured-bass figure 3 (also the time-signature digits of small staves)
constexpr uint8_t kfb4 = 194;        // figured-bass figure 4 (also the time-signature digits of small staves)
constexpr uint8_t kfb5 = 195;        // figured-bass figure 5 (also the time-signature digits of small staves)
constexpr uint8_t kfb6 = 196;        // figured-bass figure 6 (also the time-signature digits of small staves)
constexpr uint8_t kfb7 = 197;        // figured-bass figure 7 (also the time-signature digits of small staves)
constexpr uint8_t kfb8 = 198;        // figured-bass figure 8 (also the time-signature digits of small staves)
constexpr uint8_t kfb9 = 199;        // figured-bass figure 9 (also the time-signature digits of small staves)
constexpr uint8_t kfb2x = 200;       // figure 2 raised (stroked)
constexpr uint8_t kfb4x = 201;       // figure 4 raised (stroked)
constexpr uint8_t kfb5x = 202;       // figure 5 raised (stroked)
constexpr uint8_t kfb6x = 203;       // figure 6 raised (stroked)
constexpr uint8_t kfb7x = 204;       // figure 7 raised (stroked)
constexpr uint8_t kfb42 = 205;       // stacked figures 4 over 2
constexpr uint8_t kfb53 = 206;       // stacked figures 5 over 3
constexpr uint8_t kfb64 = 207;       // stacked figures 6 over 4
constexpr uint8_t kfb63 = 208;       // stacked figures 6 over 3
constexpr uint8_t kfb73 = 209;       // stacked figures 7 over 3
constexpr uint8_t kfb4x2 = 210;      // stacked figures raised 4 over 2
constexpr uint8_t kfb42x = 211;      // stacked figures 4 over raised 2
constexpr uint8_t kfb4x2x = 212;     // stacked figures raised 4 over raised 2
constexpr uint8_t kdc = 213;         // "D.C."
constexpr uint8_t kds = 214;         // "D.S."
constexpr uint8_t kU = 215;          // U-shaped bowing mark
constexpr uint8_t kDiamond = 216;    // small diamond; the head of diamond-style notes
constexpr uint8_t kdownarrow = 217;  // arrow down
constexpr uint8_t kuparrow = 218;    // arrow up
constexpr uint8_t kcombiup = 219;    // diagonal arrow up
constexpr uint8_t kcombidn = 220;    // diagonal arrow down
constexpr uint8_t kV = 221;          // V (marcato below the note)
constexpr uint8_t kVdot = 222;       // V with dot
constexpr uint8_t kinvertvdot = 223; // inverted V with dot
constexpr uint8_t kdottedbarline = 224; // dotted barline
constexpr uint8_t khalfbarline = 225;   // half-height barline
constexpr uint8_t khalfbarline2 = 226;  // double half-height barline
constexpr uint8_t kslash2 = 227;        // double slash (caesura)
constexpr uint8_t kqtrsharp = 228;      // quarter-tone sharp
constexpr uint8_t k3qtrsharp = 229;     // three-quarter-tone sharp
constexpr uint8_t k0Z2 = 230;           // small semibreve rest
constexpr uint8_t k1Z2 = 231;           // small breve rest
constexpr uint8_t k2Z2 = 232;           // small minim rest
constexpr uint8_t k4Z2 = 233;           // small crotchet rest
constexpr uint8_t k8Z2 = 234;           // small quaver rest
constexpr uint8_t k16Z2 = 235;          // small semiquaver rest
constexpr uint8_t k32Z2 = 236;          // small demisemiquaver rest
constexpr uint8_t k64Z2 = 237;          // small hemidemisemiquaver rest
constexpr uint8_t kCOMMONS = 238;       // small common time
constexpr uint8_t kCOMMON2S = 239;      // small cut time
constexpr uint8_t ktwidup = 240;        // arpeggio segment with arrowhead up (top end)
constexpr uint8_t ktwiddn = 241;        // arpeggio segment with arrowhead down (bottom end)
constexpr uint8_t k15MA = 242;          // two-octave sign (15ma)
constexpr uint8_t kNOTHING243 = 243;    // blank
constexpr uint8_t kfinger0 = 244;       // fingering digit 0
constexpr uint8_t kfinger1 = 245;       // fingering digit 1
constexpr uint8_t kfinger2 = 246;       // fingering digit 2
constexpr uint8_t kfinger3 = 247;       // fingering digit 3
constexpr uint8_t kfinger4 = 248;       // fingering digit 4
constexpr uint8_t kfinger5 = 249;       // fingering digit 5
constexpr uint8_t kfinger6 = 250;       // fingering digit 6
constexpr uint8_t kfinger7 = 251;       // fingering digit 7
constexpr uint8_t kfinger8 = 252;       // fingering digit 8
constexpr uint8_t kfinger9 = 253;       // fingering digit 9
constexpr uint8_t kNOTHING = 254;       // blank (also the "no glyph" value of objects drawn geometrically)
constexpr uint8_t ktinyblack = 255;     // tiny black dot

// The dynamics among the glyphs, by the word each one shows. ABC names the first eight as
// decorations; MusicXML and score texts know all of them.
struct DynamicMark {
    std::string_view word;
    uint8_t code;
    bool abcDecoration;
};

inline constexpr DynamicMark kDynamics[] = {
    {"pp", kPP, true},    {"p", kP, true},      {"mp", kMP, true},    {"mf", kMF, true},
    {"f", kF, true},      {"ff", kFF, true},    {"sf", kSF, true},    {"fz", kFZ, true},
    {"ppp", kPPP, false}, {"fff", kFFF, false}, {"sfz", kSFZ, false},
};

// The dynamic a glyph code shows; nullptr for the other glyphs.
constexpr const DynamicMark* DynamicOfGlyph(int code) {
    for (const DynamicMark& d : kDynamics)
        if (d.code == code) return &d;
    return nullptr;
}

// The dynamic glyph showing a word, compared exactly; nullptr for other words.
constexpr const DynamicMark* DynamicOfWord(std::string_view word) {
    for (const DynamicMark& d : kDynamics)
        if (d.word == word) return &d;
    return nullptr;
}

} // namespace nv::glyph

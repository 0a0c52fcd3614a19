// One ABC tune as a new score: one stave per music line, with its notes, rests, accidentals,
// barlines, repeats and endings, ties, tuplets, grace notes, chord symbols, decorations and the
// syllables of its w: lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/fonts.h"
#include "model/header.h"

namespace nv {

struct Score;
class UserDialogs;

namespace abc {

// The choices of the source window.
struct AbcImportOptions {
    bool lowDensity = false;  // 22 page units of room per note instead of 15
    bool tildeIsRoll = false; // "~" is a roll (three tremolo bars), else a turn
    char chordChar = '[';     // '[' or '+': what opens and closes a chord
    char endLineChar = '*';   // '*' or '!': forces a line break when reflowing
    double staveSize = 0.25;  // inches
    PageSetup page;           // the new score's page
    FontRecord titleFont;     // empty name: Times New Roman 24
    FontRecord composerFont;  // empty name: Times New Roman 12
    FontRecord chordFont;     // empty name: Arial 12 bold
    bool keepLines = false;   // each music line of the tune a system of its own, not re-broken
    // One voice of a tune of several, converted on its own: the clef of its staves (a ClefCode),
    // the octave mark under (-1) or over (1) it, and each music line kept on one stave (the
    // voices' staves must hold the same bars), drawn closer together where it is too wide.
    int clef = 0;
    int clefOctave = 0;
    bool wholeLines = false;
};

// Room per note in page units: 15 (high density) or 22 (low).
int RoomPerNote(const AbcImportOptions& options);

// A tuplet of the tune, marked once the score is spaced: its notes as columns of their stave
// (0 for the first x at which notes or rests stand, and so on), and the number it prints.
struct ImportedTuplet {
    int stave = 0;
    std::vector<int> columns;
    int number = 0;
};

struct AbcImportResult {
    std::unique_ptr<Score> score; // null when the tune could not be converted
    std::string error;            // why not (for the log; the user is told "bad format")
    // The tune needs more pages than a score holds: `error` says so to the user, with the stave
    // size that would fit.
    bool tooLong = false;
    int tuneNumber = 0;
    std::string title;                    // UTF-8: the first T:, escapes replaced
    bool voices = false;                  // V: fields (the voices are not separated)
    bool words = false;                   // W: fields (the words after the tune are left out)
    bool lyrics = false;                  // w: lines, set as syllables under their notes
    bool bagpipe = false;                 // K:HP, the highland pipes key
    std::vector<std::string> warnings;    // e.g. "D# : key not supported"
    std::vector<std::string> fieldErrors; // the text of each field that could not be read
    bool linesSplit = false;              // a music line was split at a barline to fit its stave
    std::string partsOrder;               // the header's P: order when the parts were written out in it
    std::vector<ImportedTuplet> tuplets;  // the marks the score is given when it is finished
    int chordFont = 0;                    // the font of chord symbols and annotations
    int tupletsRead = 0;                  // tuplets of notes read (one on two staves is not marked)
    // A tune of several voices set as systems of staves: how many voices, those filled with bar
    // rests to the longest ("V:2 3": three bars), and what of the voices the score does not carry.
    int voiceCount = 0;
    std::vector<std::string> voicesPadded;
    std::vector<std::string> notCarried;
};

// Limits that keep any input within what a score holds.
constexpr int kMaxImportStaves = 2000;
constexpr int kMaxPages = 255;          // a stave's page number is one byte
constexpr int kStaveObjectBudget = 240; // objects per stave before a line is split
// A text of the first stave whose top stands more than this far above the stave's centre line is
// one of the page's words (the title, the composer), not the music's: it keeps its place when the
// music is spaced.
constexpr int kPageWordsAbove = 48;

// One tune as a score, each music line a stave (split at a barline where it does not fit); a tune
// of several voices as systems of a stave per voice (ConvertVoicedTune), its systems breaking
// where the first voice's lines do.
AbcImportResult ConvertAbcTune(const std::vector<std::string>& lines, const AbcImportOptions& options);

// The tune as one voice: V: fields and [V:] markers only mark it (the result's `voices`), its
// music lines following one another.
AbcImportResult ConvertSingleVoice(const std::vector<std::string>& lines, const AbcImportOptions& options);

// The warnings the editor shows after a conversion, in order, as (message number or 0, text):
// unsupported keys, gathered field errors, the parts written out in their order, a split line,
// then 1081 (voices) and 1080 (words), which the user may have silenced.
struct ImportWarning {
    int suppressible = 0; // message number, or 0 for a plain warning
    std::string text;
};
std::vector<ImportWarning> ImportWarnings(const AbcImportResult& result);

// The file name (no folder) the score takes from the tune's title: no folder separators, no
// control characters, no leading dots, at most 80 bytes, ending ".NVL". Without a usable title:
// the ABC file's base name, "-" and the tune number.
std::string ImportFileName(const std::string& title, const std::string& abcPath, int tuneNumber);

// `path` when no file is there; otherwise asks (message 14504): Yes answers `path`, No the first
// free "stem (n).NVL" beside it, Cancel "".
std::string ChooseImportTarget(const std::string& path, UserDialogs& ui);

} // namespace abc
} // namespace nv

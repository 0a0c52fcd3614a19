// Loading score files: the pre-check, reading the records into a Score, repairs and the
// conversion of older versions.
//
// The simple way in, for any code that needs a score from a file:
//
//     nv::Score score;
//     nv::RecordingDialogs ui;                 // or the editor's or the batch tool's dialogs
//     if (!nv::LoadScore(path, score, ui)) ... // the reason has been shown through `ui`
//
// LoadScore pre-checks the file, reads it, repairs and converts what it must, tidies every stave
// and asks the font-size question when the file was saved on a screen of another resolution.
// Every message and question goes through `ui`. On failure the score is left empty (no staves);
// it is never left half-read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/record.h"
#include "model/score.h"

namespace nv {

class GlyphMetrics;
class UserDialogs;

// The most bytes a score file can hold: header, page, three descriptions, 255 font pairs, and
// 10001 staves with all their slots. Anything longer is not a score, and is not read into memory.
inline constexpr size_t kMaxScoreFileBytes =
    (2 + 3 + 2 * 255 + static_cast<size_t>(kMaxStaves + 1) * (1 + kSlots)) * kRecordSize;

struct LoadOptions {
    // Diagnostic switches of the settings file: skip the pre-check (and the identification
    // check that goes with it); ask which object types to drop on which staves; leave the
    // staves untidied.
    bool skipCheck = false;
    bool emergencyRepair = false;
    bool noTidy = false;
    // Pixels per inch of the screen the score is shown on; decides the font-size question.
    int screenPPI = 96;
    // Duration names in the duplicate report: "Quarter note" rather than "Crotchet".
    bool american = false;
    // A template takes its page setup, stave size and spacing from these; the default font seeds
    // the bar number font.
    NewScoreDefaults defaults;
    // Glyph sizes for the stave extents; null means the provisional ones (ProvisionalMetrics).
    const GlyphMetrics* metrics = nullptr;
};

struct LoadResult {
    bool loaded = false;
    double fontScale = 1.0; // how much the text fonts should grow for this screen
    int fontCount = 0;      // NumFonts of the file
    bool isTemplate = false;
};

// Pre-check codes: 0 fine, 1 not found, 2 a directory or other non-file, 3 empty, 4 not a whole
// number of records, 5 (unused) later version, 6 not a score file, 7 cannot be opened or read.
// With `skip` the answer is always 0.
int CheckScoreFile(const std::string& path, bool skip = false);
// The message number for a pre-check code (0 for code 0).
int CheckMessage(int code);

// The file a name means: the name itself when it exists; for a name without an extension that
// does not exist, the same name with ".NW" or ".NVL" (either case) when one of those exists.
// Answers the name unchanged when nothing matches.
std::string ResolveScoreName(const std::string& path);

// Everything LoadScore does except the font-size question, which the caller asks with
// AskFontScale once the window is ready.
LoadResult LoadScoreFile(const std::string& path, Score& score, UserDialogs& ui,
                         const LoadOptions& options = {});

// Reads a score from bytes already in memory; `name` is used in messages and for the extension
// tests. No pre-check is made here: any bytes at all are handled.
LoadResult LoadScoreBytes(const uint8_t* data, size_t size, const std::string& name, Score& score,
                          UserDialogs& ui, const LoadOptions& options = {});

// When the fonts need scaling, asks whether to scale them and does so on Yes; then takes the bar
// number font from font entry 0.
void AskFontScale(Score& score, const LoadResult& result, UserDialogs& ui);

// Loads `path` into `score`, font-size question included. Answers whether the score loaded.
bool LoadScore(const std::string& path, Score& score, UserDialogs& ui, const LoadOptions& options = {});

// Turns curves drawn between two notes of the same pitch into ties (files made by the scan
// import need it); the stave is tidied again when a tie was made.
void AttachCurves(Score& score, int stave, const LoadOptions& options = {});

} // namespace nv

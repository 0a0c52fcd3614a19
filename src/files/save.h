// Writing score files: whole scores, ranges of staves and templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nv {

struct Score;
class UserDialogs;

struct SaveOptions {
    // The staves to write; first 0 and last -1 (or Nstaves) is the whole score with its header
    // stave. Any other range is a partial file of staves first..last (first at least 1).
    int first = 0;
    int last = -1;
    // A template: the description is written, the file is marked as a template. Templates are
    // written as staves 1..Nstaves.
    bool asTemplate = false;
    // Pixels per inch of the saving screen; its low byte is kept in the file.
    int screenPPI = 96;
};

// The bytes of the file SaveScore writes. Renumbers the fonts first (PackFonts), which is why
// the score is not const.
std::vector<uint8_t> ScoreFileBytes(Score& score, const SaveOptions& options = {});

// Writes the score to `path`. The file is written beside the target under a temporary name,
// flushed to disk and only then renamed over the target, so a failed save leaves the old file as
// it was. Failures are told through `ui` and answered false; success shows the status line
// ("Score saved as ..."). The score's data is not changed apart from the font renumbering.
bool SaveScore(const std::string& path, Score& score, UserDialogs& ui, const SaveOptions& options = {});

// The message for an error number (errno) met while creating or writing the file.
std::string SaveErrorMessage(int error, bool whileWriting);

} // namespace nv

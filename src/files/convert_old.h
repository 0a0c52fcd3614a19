// The conversion of score files saved by versions 300..499, and the pieces of loading it shares.
#pragma once

#include <string>

namespace nv {

struct LoadOptions;
struct Score;
struct Stave;
class UserDialogs;

// The extension of a file name in upper case, with its dot (".NVL"), or "" when it has none.
std::string UpperExtension(const std::string& path);

// What every stave gets after loading: tidied, its extent computed, its instruments made
// consistent.
void LoadFixup(Score& score, int stave, const LoadOptions& options);

// Converts a freshly read version 300..499 score: removes duplicated objects (reporting them),
// sorts the header stave's texts into header and footer texts, and brings every object to the
// current meaning of its fields. `name` is the file's name.
void ConvertOldVersion(Score& score, const std::string& name, UserDialogs& ui, const LoadOptions& options);

// The note conversion of one non-rest note at `slot` of a stave in such a file.
void ConvertOldNote(Stave& st, int slot);

} // namespace nv

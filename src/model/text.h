// Texts made of pieces, and the fields that header and footer texts fill in when printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/object.h"

namespace nv {

struct Stave;

// A text is kept in pieces of this many characters, each piece an object of its own.
constexpr int kTextPieceLength = 10;

// The slots of the text whose first piece is at `slot`, first to last: each piece's
// continuation link followed until it is 0, leaves the stave, reaches an object that is no text
// piece, or leads back to a piece already taken.
std::vector<int> TextPieceSlots(const Stave& stave, int slot);

// The whole text whose first piece is at `slot`, its pieces joined. Windows-1252 bytes.
std::string JoinTextPieces(const Stave& stave, int slot);

// The first piece of a text of the given kind at (x, y), before its characters are filled in.
ScoreObject TextHead(ObjectType type, int x, int y, int fontNumber, uint8_t flags = 0);

// A text (Windows-1252 bytes) cut into pieces: `head`, which gives the kind, place, font and
// flags, holding the first characters, then copies of it at (0, 0) marked as continuations
// holding the rest. One piece at least, so an empty text is one empty piece. The pieces are
// not linked yet: their links name slots, which the caller gives them.
std::vector<ScoreObject> SplitTextPieces(const ScoreObject& head, std::string_view text);

// Links pieces standing in `slots`, in order, each to the next and the last to none.
void LinkTextPieces(Stave& stave, const std::vector<int>& slots);

// Stores a text after the stave's last object, its pieces linked in the order they stand, as
// many as fit while the stave holds fewer than `mostObjects` objects. Answers the first
// piece's slot, or 0 when the text is empty or no piece fits.
int AppendTextPieces(Stave& stave, const ScoreObject& head, std::string_view text, int mostObjects);

// Field values for one printed page, each cut to the longest value kept.
struct HeaderFields {
    std::string page;      // @P: the page number as printed
    std::string path;      // @F: the file name with its folder
    std::string name;      // @N: the file name alone
    std::string longDate;  // @D
    std::string shortDate; // @d
    std::string time;      // @T
};

// Page number as printed: page index + first page number - 1.
HeaderFields PrepareHeaderFields(int pageIndex, int page1, const std::string& path,
                                 const std::string& longDate, const std::string& shortDate,
                                 const std::string& time);

// Replaces the first occurrence of each field code, in the order @P @F @N @D @d @T [part];
// @D and @d are matched exactly, the others without regard to case.
std::string SubstituteFields(const std::string& text, const HeaderFields& fields);

} // namespace nv

// Texts made of pieces, and the fields that header and footer texts fill in when printed.
#pragma once

#include <string>

namespace nv {

struct Stave;

// The whole text whose first piece is at `slot`: the pieces joined by following each piece's
// continuation link until it is 0, leaves the stave, or leads back to a piece already taken.
// Windows-1252 bytes.
std::string JoinTextPieces(const Stave& stave, int slot);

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

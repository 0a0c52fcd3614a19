// Page setup and stave size: reading the lengths a user types, the page setup form's rules
// (standard sizes, orientation, the printable area and its warnings), and bringing the open
// score's staves in line after the page or the stave size changed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/header.h"

namespace nv {

struct Score;
class LayoutHooks;
class UserDialogs;

enum class LengthUnit { Inch, Millimetre };

// A length typed in a page setup box, in inches; none for text that is not a number, or a
// negative number.
std::optional<double> ParseLength(const std::string& text, LengthUnit unit);
// A length shown in a box: inches with 3 decimals, millimetres with 1.
std::string FormatLength(double inches, LengthUnit unit);
// The stave size box: a number, or two separated by "/" (the first divided by the second), in
// inches or millimetres; none for anything else, a zero divisor, or a size that is not positive.
std::optional<double> ParseStaveSize(const std::string& text, LengthUnit unit);

// The usable width in page units at stave size s.
int UsableWidth(const PageSetup& page, double s);

struct StandardSize {
    const char* caption; // with its & accelerator
    double width;        // inches, portrait
    double length;
};
// "A&3" .. "US E&xecutive"; "Custom si&ze" is not in the list.
const std::vector<StandardSize>& StandardSizes();
// The index of the standard size the page is (either way round in landscape), or -1 for custom.
int MatchStandardSize(const PageSetup& page);
// Width and length from a standard size, swapped in landscape.
void ApplyStandardSize(PageSetup& page, int index);
// Turns the page: width and length swap and the margins rotate with it.
void SetOrientation(PageSetup& page, bool landscape);

// What the form shows below its boxes.
struct PageSetupCheck {
    double printableWidth = 0; // inches
    double printableHeight = 0;
    std::vector<std::string> warnings; // the "Please fix!" texts
    bool valid = true;
};
PageSetupCheck CheckPageSetup(const PageSetup& page);

// The stave size at which the widest object still lies 5 units inside the usable width.
double LargestStaveSize(const Score& score);

// Widens every real stave by delta units, spreading the objects in proportion when the user
// agrees.
void WidenStaves(Score& score, int delta, UserDialogs& ui);
// Pulls every stave's right end in to newWidth - 5; refused (with the staves named) when an
// object would fall off the paper.
bool ClampStaves(Score& score, int newWidth, UserDialogs& ui);
// Stave numbers as runs: "2,4,5,7-9"; "(None)" for none.
std::string StaveList(const std::vector<int>& staves);

// Rebuilds the page image for the score's page setup and stave size; false when it cannot be
// made (it has told the user why).
using PageImageRebuild = std::function<bool(const Score&)>;

// After the score's page setup changed from `backup` (whose usable width was oldUsable): widens
// or limits the staves, rebuilds the page image and repaginates. False when the old page setup
// was put back.
bool ApplyPageSetup(Score& score, int oldUsable, const PageSetup& backup, UserDialogs& ui, LayoutHooks& hooks,
                    const PageImageRebuild& rebuild);
// After StvSiz changed from oldSize: the same for the stave size, without repaginating. False
// when the old size was put back.
bool ApplyStaveSize(Score& score, double oldSize, UserDialogs& ui, LayoutHooks& hooks,
                    const PageImageRebuild& rebuild);
// With no room for a header (or footer), its texts go from the header stave, which is saved for
// undo first.
void DropUnplacedHeaderTexts(Score& score, LayoutHooks& hooks);

} // namespace nv

// The document: header, page setup and stave size, font table and stave table.
#pragma once

#include <memory>

#include "model/fonts.h"
#include "model/header.h"
#include "model/stave.h"

namespace nv {

class UserDialogs;

struct Score {
    ScoreHeader header;
    PageSetup page;
    double StvSiz = 0.25; // inches: the height of a normal five-line stave
    FontTable fonts;
    StaveTable staves;

    int Nstaves() const { return staves.Nstaves(); }
    double unitsPerInch() const { return 32.0 / StvSiz; }
};

// The values a new score starts from that the settings file supplies.
struct NewScoreDefaults {
    uint8_t spacing = 3;
    bool keysigNaturals = true;
    uint8_t barNumberFrequency = 0;
    uint8_t temperament = 0;
    bool pipeMusic = false;
    PageSetup page;
    double stvSiz = 0.25;
    FontRecord defaultFont = DefaultFont();
    uint8_t screenPPI = 96;
};

// A new score of one empty stave, laid out at the top of page 1 of the default page.
std::unique_ptr<Score> NewScore(const NewScoreDefaults& defaults = {});

// Sets PipeMusic; on gives every stave Transpose 1 and ImpliedKey 2, off clears ImpliedKey.
void SetPipeMusic(Score& score, bool on);

// Page look-ups; they report an inconsistent page table and answer 0.
int FirstStaveOnPage(const StaveTable& staves, int page, UserDialogs& ui);
int LastStaveOnPage(const StaveTable& staves, int page, UserDialogs& ui);
int StavesOnPage(const StaveTable& staves, int page, UserDialogs& ui);

// Capacity: whether one more object may be added by editing, or `count` by a block copy;
// a refusal is told to the user.
bool CanAddObject(const Stave& stave, UserDialogs& ui);
bool CanCopyObjects(const Stave& stave, int count, UserDialogs& ui);

} // namespace nv

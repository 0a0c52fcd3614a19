// A score as an ABC tune: a header of information fields, one line of music per stave in stave
// order, and the creator comment.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/credits.h"

namespace nv {

struct FontRecord;
struct Score;

namespace abc {

// What the export form lets the user choose. Texts are UTF-8.
struct AbcExportOptions {
    int tuneNumber = 0;
    std::string title;          // T:, left out when blank
    std::string composer;       // C:, left out when blank
    std::string keyField = "C"; // the text of K:
    int keySharps = 0;          // the signature an ABC reader takes from keyField
    bool withTempo = true;      // write Q:
    int tempo = 120;            // crotchets per minute
    std::string versionText;    // "Internal version : ..."
};

// The form's starting values: title and composer from the texts of stave 1 (the title in the
// largest font, the composer the other text that ends furthest right), the key of the first key
// signature of stave 1, the score's playback tempo and the program's version text.
AbcExportOptions DefaultAbcOptions(const Score& score, const TextWidthFn& width = EstimatedTextWidth);

// The key of the first key signature of stave 1, in sharps; 0 when there is none.
int FirstKeySignature(const Score& score);

// The default note length of the tune as a denominator: 8 when the first time signature of
// stave 1 is missing, a common- or cut-time sign, or at least 3/4; 16 otherwise.
int DefaultNoteLength(const Score& score);

// The whole ABC text, lines ended by '\n'.
std::string ExportAbc(const Score& score, const AbcExportOptions& options);

} // namespace abc
} // namespace nv

// A tune of several voices (V: fields, [V:...] markers) as a score of systems, one stave a voice,
// the voices' bars together, each stave in its voice's clef and named by its voice.
#pragma once

#include <string>
#include <vector>

#include "abc/abc_import.h"

namespace nv::abc {

// What a voice field says of its stave: "V:T clef=treble-8 name="Tenor" snm="T."".
struct VoiceProps {
    std::string id;
    std::string name;      // UTF-8, shown before the first system's stave
    std::string shortName; // before the later systems' staves
    int clef = 0;          // a ClefCode
    int clefOctave = 0;    // an "8" under (-1) or over (1) the clef
    bool clefGiven = false;
};

// Reads the words of a V: field after its name (or of a K: field): a clef ("clef=bass", "bass",
// "alto", "treble-8", "bass3"), "name=", "nm=", "subname=", "snm=". Words it does not know are
// passed over.
void ReadVoiceProps(const std::string& words, VoiceProps& props);

// A tune of one voice, in the clef its header's key field names ("K:G clef=bass", "K:C bass"),
// else in the bass clef when its notes lie low, as a voice of several naming none.
AbcImportResult ConvertOneVoice(const std::vector<std::string>& tune, const AbcImportOptions& options);

// Whether two or more voices of the tune hold music.
bool HasSeveralVoices(const std::vector<std::string>& tune);

// The tune as systems of one stave per voice. With `reflow` the bars fill each system to the
// width of the page; without, a system ends where the first voice's music line does. Where voices
// carry words (w:), a system ends where their lines do, the words being set under the line they
// follow. A voice with fewer bars than the longest is filled with bar rests, and the result's
// voice notice says so. When the voices cannot be set together the tune is converted as one
// voice (the voices one after another), with the warning of that.
AbcImportResult ConvertVoicedTune(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                  bool reflow);

} // namespace nv::abc

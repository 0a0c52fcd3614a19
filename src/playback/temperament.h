// Temperaments and instruments: the deviations the MIDI writer turns into pitch bends, and the
// General MIDI instrument names.
#pragma once

#include <string>
#include <string_view>

namespace nv {

constexpr int kTemperamentCount = 5; // 0 equal, 1 Pythagorean, 2 just, 3 meantone, 4 Highland bagpipe
constexpr int kSilentInstrument = 129;

// The deviation from equal temperament of pitch class 0 (C) .. 11 (B), in cents divided by 200
// (a pitch bend range of two semitones either way). 0 for equal temperament or any value
// outside the table.
double TemperamentDeviation(int pitchClass, int temperament);

// The pitch bend value 0..16383 that sounds a pitch class in a temperament (8192 = no bend).
int TemperamentPitchBend(int pitchClass, int temperament);

// "Acoustic Grand Piano" for 1 ... "Gunshot" for 128, "Silence" for 129: the name without its
// number; empty outside 1..129.
std::string InstrumentName(int instrument);
// The instrument whose name (without number) this is; 0 for none.
int InstrumentNumber(std::string_view name);

} // namespace nv

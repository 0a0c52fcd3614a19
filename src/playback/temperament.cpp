/*
 * Turns a pitch class and temperament number into its offset from equal temperament and into a
 * MIDI pitch bend, and maps General MIDI instrument numbers to names taken from the message texts
 * and back. TemperamentPitchBend scales TemperamentDeviation; InstrumentNumber searches
 * InstrumentName.
 */
#include "playback/temperament.h"

#include <array>
#include <cmath>

#include "model/strings.h"
#include "playback/perform.h"

namespace nv {

namespace {

// Frequency ratios above C for the historical temperaments.
constexpr std::array<std::array<double, 12>, 3> kRatios = {{
    {1, 2187.0 / 2048, 9.0 / 8, 32.0 / 27, 81.0 / 64, 4.0 / 3, 729.0 / 512, 3.0 / 2, 128.0 / 81, 27.0 / 16,
     16.0 / 9, 243.0 / 128}, // Pythagorean
    {1, 25.0 / 24, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 9.0 / 5,
     15.0 / 8}, // just
    {1.0, 1.044938, 1.11806, 1.196303, 1.25, 1.337464, 1.397566, 1.495453, 1.562475, 1.671817, 1.788706,
     1.869194}, // meantone
}};

// The Great Highland bagpipe's scale, in cents from equal temperament.
constexpr std::array<double, 12> kBagpipeCents = {33.0, 19.3, 52.6, 33.0, 35.0, 33.0,
                                                  17.4, 40.6, 33.0, 33.0, 33.0, 36.9};

} // namespace

// Temperaments 1 to 3 read the ratio table at row temperament - 1; temperament 4 reads the bagpipe
// cents as they stand.
double TemperamentDeviation(int pitchClass, int temperament) {
    if (pitchClass < 0 || pitchClass > 11 || temperament < 1 || temperament >= kTemperamentCount) return 0;
    double cents;
    if (temperament == 4) {
        cents = kBagpipeCents[static_cast<size_t>(pitchClass)];
    } else {
        double ratio = kRatios[static_cast<size_t>(temperament - 1)][static_cast<size_t>(pitchClass)];
        // For just intonation on E (ratio 5/4): 1200 * log2(1.25) is about 386.3, minus 400 gives
        // about -13.7 cents, returned as about -0.0685.
        cents = 1200 * std::log2(ratio) - 100.0 * pitchClass;
    }
    return cents / 200;
}

int TemperamentPitchBend(int pitchClass, int temperament) {
    // Continuing that example, 8192 * -0.0685 rounds to -561, so the bend is 7631.
    return static_cast<int>(8192 + NearestInteger(8192 * TemperamentDeviation(pitchClass, temperament)));
}

std::string InstrumentName(int instrument) {
    if (instrument < 1 || instrument > kSilentInstrument) return {};
    std::string_view text = MessageText(msg::Instrument1 + instrument - 1);
    // Skips the leading digits and spaces so that only the name is returned.
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    return std::string(text.substr(i));
}

int InstrumentNumber(std::string_view name) {
    // The first exact match wins; each candidate name is rebuilt from the messages on every pass.
    for (int k = 1; k <= kSilentInstrument; ++k)
        if (InstrumentName(k) == name) return k;
    return 0;
}

} // namespace nv

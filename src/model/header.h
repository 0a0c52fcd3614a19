// Document-wide settings: the score header and the page setup.
#pragma once

#include <cstdint>
#include <string>

#include "model/fonts.h"

namespace nv {

constexpr uint16_t kFileVersion = 502;

struct ScoreHeader {
    uint8_t Spacing = 3;  // 1 extra narrow .. 5 very wide
    uint8_t Pulse = 3;    // a Duration code 2..7
    uint8_t Beamang = 10; // degrees
    double BeamSlope = 0;
    bool KeysigNaturals = true;
    bool BoxedBarNumbers = false;
    uint8_t BarNumberPosition = 0; // 0 none, 1 upper left, 2 left of stave, 3 above barlines
    uint8_t BarNumberFrequency = 0;
    FontRecord BarNumberFont = DefaultFont();
    uint16_t Tempo = 120;
    uint16_t Page1 = 1;
    uint8_t Granularity = 5;
    bool WithGrace = false;
    uint8_t Temperament = 0;
    bool PipeMusic = false;
    std::string Description; // at most 63 characters
    uint16_t FileVer = kFileVersion;
    uint8_t SavedPPI = 96;
};

// tan(Beamang / 57.3), limited to 0..1; 0.176 if it cannot be computed.
double BeamSlope(int beamang);

struct PageSetup {
    double Width = 8.5; // inches
    double Length = 11.0;
    double TopM = 0.5;
    double BotM = 0.5;
    double RightM = 0.5;
    double LeftM = 0.5;
    double GutM = 0;
    double Header = 0;
    double Footer = 0;
    uint8_t Facing = 0;
    uint8_t Landscape = 0;

    double musicWidth() const { return Width - LeftM - RightM - GutM; }
    double musicHeight() const { return Length - TopM - BotM - Header - Footer; }
};

constexpr double kMinStvSiz = 0.1;
constexpr double kMaxStvSiz = 1.0;
double ClampStvSiz(double inches);

} // namespace nv

#include "render/canvas.h"

namespace nv::render {

namespace {

struct RoleRow {
    const char* key;
    ColourValue value;
};

// In role order; Paper, Invisible and MusicArea have no key.
constexpr RoleRow kRoles[kColourCount] = {
    {nullptr, 16777215},        // Paper: white
    {"Ink", 0},                 // black
    {"Nonprinting", 16711935},  // magenta
    {"Modnote", 32896},         // olive
    {"Putative", 8421504},      // grey
    {"Selecting", 16711680},    // blue
    {"Line", 32768},            // green
    {"Erase", 11196371},        // pale khaki
    {"Anchor", 8421504},        // grey
    {"Edit", 255},              // red
    {"Cursor", 16711680},       // blue
    {"Block", 8453888},         // spring green
    {"Marked", 16711680},       // blue
    {"UniversalText", 8388608}, // navy
    {"Virtualstem", 65280},     // lime
    {"Strings", 16711935},      // magenta
    {"Defaultform", 13172735},  // light yellow
    {"Grid", 65535},            // yellow
    {nullptr, 16711935},        // Invisible: magenta, not a setting
    {nullptr, 12632256},        // MusicArea: silver, not a setting
};

} // namespace

Palette::Palette() {
    for (int i = 0; i < kColourCount; ++i) m_values[static_cast<size_t>(i)] = kRoles[i].value;
}

void Palette::set(Colour c, ColourValue v) {
    if (c == Colour::Paper || c == Colour::Invisible || c == Colour::MusicArea || c >= Colour::Count) return;
    m_values[static_cast<size_t>(c)] = v & 0xFFFFFFu;
}

const char* Palette::settingsKey(Colour c) {
    return c < Colour::Count ? kRoles[static_cast<int>(c)].key : nullptr;
}

ColourValue Palette::defaultValue(Colour c) {
    return c < Colour::Count ? kRoles[static_cast<int>(c)].value : 0;
}

} // namespace nv::render

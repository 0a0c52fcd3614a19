/*
 * Derives the beam slope from its angle and bounds stave sizes to their inch range.
 */
#include "model/header.h"

#include <algorithm>
#include <cmath>

namespace nv {

double BeamSlope(int beamang) {
    double slope = std::tan(beamang / 57.3);
    if (!std::isfinite(slope)) slope = 0.176;
    return std::clamp(slope, 0.0, 1.0);
}

double ClampStvSiz(double inches) {
    // std::clamp would pass NaN straight through, so non-finite input falls to the smallest size.
    if (!std::isfinite(inches)) return kMinStvSiz;
    return std::clamp(inches, kMinStvSiz, kMaxStvSiz);
}

} // namespace nv

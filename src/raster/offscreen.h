// Drawing from programs without a window (the batch tool, tests, benchmarks): makes sure a Qt GUI
// application exists, on the offscreen platform unless one is chosen, so fonts can be used.
#pragma once

namespace nv::raster {

void EnsureGuiApplication();

} // namespace nv::raster

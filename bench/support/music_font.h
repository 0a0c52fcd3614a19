// The benchmarks that lay out or draw pages would time empty pages without the music font: they
// refuse to run instead, saying why.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/smufl.h"

inline bool RequireMusicFont() {
    std::string error;
    if (nv::render::SmuflFont::Shared(&error)) return true;
    std::fprintf(stderr,
                 "error: %s\nThe benchmarks that draw need the music font: run scripts/setup first.\n",
                 error.c_str());
    std::exit(1);
}

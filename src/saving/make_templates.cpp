// Writes the templates that come with the program into a folder (resources/templates in the
// source tree), through the same save the editor uses.
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/save.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "saving/templates.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nv_make_templates FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    nv::RecordingDialogs ui;
    int failed = 0;
    // The shipped templates keep the extents they were first written with, measured with the
    // provisional glyph sizes (a clef two line spaces either side); the editor and the batch tool
    // measure every stave again when they open one, with the font's sizes.
    const nv::ProvisionalMetrics provisional;
    for (nv::ShippedTemplate& t : nv::MakeShippedTemplates(provisional)) {
        nv::SaveOptions options;
        options.asTemplate = true;
        std::string path = (folder / t.file).string();
        if (!nv::SaveScore(path, *t.score, ui, options)) {
            ++failed;
            for (const auto& e : ui.entries()) std::fprintf(stderr, "error: %s\n", e.text.c_str());
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    return failed ? 1 : 0;
}

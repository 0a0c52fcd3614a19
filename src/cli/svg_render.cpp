// `nvl render FILE -o OUT.svg [--page N] [--box X,Y,W,H]` in nvl itself: the printed page drawn on
// the SVG canvas, with the glyph sizes layout uses. Whatever this does not draw exactly as nvl-draw
// would (a usage error, a damaged input, a face or character the font tables do not hold, a date
// or time field in the header) is handed to nvl-draw with the same command line, before anything
// is written or said.
#include "cli/svg_render.h"

#include <cstring>
#include <optional>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "geometry/glyph_ink.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "render/glyph_metrics.h"
#include "render/headers_footers.h"
#include "render/svg_canvas.h"
#include "render/svg_fonts.h"

namespace nv::cli {

namespace {

char** g_argv = nullptr;

int Helper() {
    return ExecSibling("nvl-draw", g_argv);
}

bool EndsWithSvg(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}

int Run(const Args& args) {
    const std::string out = args.value("-o");
    const std::string format = args.value("--format");
    if (args.positional.size() != 1 || out.empty() || out == "-" || !EndsWithSvg(out) ||
        (!format.empty() && format != "svg"))
        return Helper();
    std::optional<render::PictureBox> box;
    if (args.has("--box")) {
        render::PictureBox b;
        if (!BoxFields(args.value("--box"), b.x, b.y, b.width, b.height) || b.width <= 0 || b.height <= 0)
            return Helper();
        box = b;
    }
    int page = 1;
    std::string why;
    if (!args.number("--page", 1, 10000, page, why)) return Helper();
    WriteOptions write;
    write.inputs = {args.positional[0]};
    if (CheckOutputTarget(out, write)) return Helper();
    // Loaded without a word: a score with anything to say about itself goes to nvl-draw, which says it.
    CliDialogs quiet(args, true);
    Score score;
    LoadOptions options;
    options.metrics = &geometry::MusicMetrics();
    const int errors = ErrorsShown();
    if (!LoadInput(args.positional[0], score, quiet, options) || !quiet.entries().empty() ||
        ErrorsShown() != errors || InputWasRepaired() || page > score.staves.NumberOfPages())
        return Helper();
    // The pictures are composed and the outlines measured at build time: the font's metadata is
    // not read. The date and time fields are set in the locale's forms, which nvl-draw knows.
    render::PrintInfo info;
    info.path = args.positional[0];
    info.longDate = info.shortDate = info.time = "\x01";
    render::UseMusicInk(geometry::FontInk());
    bool unsure = false;
    const std::string svg = render::PrintedPageSvg(score, page, box, nullptr, info, &unsure);
    if (unsure) return Helper();
    CliDialogs ui(args);
    if (WriteError e = WriteOutputFile(out, svg, write)) {
        // As nvl-draw says it.
        ui.show(MsgKind::Error,
                std::string(MessageText(msg::PicCannotSave)) + "\n\n" + OutputErrorMessage(out, e));
        return kRefused;
    }
    return kOk;
}

const Register reg({"render",
                    "FILE -o OUT.svg [--page N] [--box X,Y,W,H]",
                    "the printed page as SVG",
                    {"-o", "--page", "--format", "--box"},
                    Run,
                    {"--hires"}});

} // namespace

bool RendersSvgHere(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "render") != 0 || !render::SvgFontTablesBuilt()) return false;
    // A command line nvl-draw would refuse is left to it, to say why.
    for (const Command& c : Registry()) {
        if (c.name != "render") continue;
        Args args;
        std::string error;
        if (!ParseArgs(c, argc - 2, argv + 2, args, error) || args.has("--hires") || args.has("--help"))
            return false;
        const std::string format = args.value("--format");
        return (format.empty() || format == "svg") && EndsWithSvg(args.value("-o"));
    }
    return false;
}

void KeepCommandLine(char** argv) {
    g_argv = argv;
}

} // namespace nv::cli

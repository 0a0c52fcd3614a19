/*
 * Checks the ABC import against arbitrary bytes. CheckAbcImport decodes the bytes, splits them
 * into lines and lists the tunes, then sets the import options from the input's last byte. For
 * each of the first three tunes, it converts both the tune's source and its reflowed lines. Each
 * converted score goes to checkScore, which bounds every stave's position, page order, object
 * count and note links. It then writes the score file and passes those bytes to CheckLoad, so
 * every loader check also applies to imported scores.
 */
#include "abc_import_oracle.h"

#include <string_view>

#include "abc/abc_import.h"
#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "files/save.h"
#include "load_oracle.h"
#include "model/score.h"

namespace nv::fuzz {

namespace {

std::string checkScore(Score& score) {
    // A stave's Ycoord must lie in (0, bottom], where bottom is the page's music height in page
    // units.
    const double bottom = score.page.musicHeight() * score.unitsPerInch();
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        std::string where = "stave " + std::to_string(s) + ": ";
        if (st.Nobjec > kMaxEditObjects) return where + "more objects than editing allows";
        if (st.Ycoord <= 0 || st.Ycoord > bottom) return where + "off its page";
        if (st.PageNum < 1) return where + "no page";
        // Page numbers may stay the same or grow from one stave to the next, but never fall.
        if (s > 1 && st.PageNum < score.staves[s - 1].PageNum) return where + "pages out of order";
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note) continue;
            const NoteData& n = o.note;
            for (int link : {int{n.BeamBack}, int{n.BeamOn}})
                if (link > st.Nobjec) return where + "a beam link outside the stave";
            // A tie link of 255 is exempt: the import writes 255 for a tie that goes on past its
            // stave.
            for (int link : {int{n.TieLeft}, int{n.TieRight}})
                if (link != 255 && link > st.Nobjec) return where + "a tie link outside the stave";
            // These limits are the ranges the import writes: duration codes 0..7 and at most three
            // dots.
            if (n.Duration > 7 || n.Dots > 3) return where + "a note value out of range";
        }
    }
    std::vector<uint8_t> bytes = ScoreFileBytes(score);
    // The written bytes go through the whole load check, including the reload and re-save
    // comparison.
    std::string loaded = CheckLoad(bytes.data(), bytes.size(), "imported.nvl");
    return loaded.empty() ? "" : "the written score: " + loaded;
}

} // namespace

std::string CheckAbcImport(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = abc::SplitLines(abc::DecodeAbcBytes(bytes));
    std::vector<abc::TuneEntry> tunes = abc::ListTunes(lines, "fuzz.abc");
    // ListTunes must give at least one entry for any input, including empty input.
    if (tunes.empty()) return "no entry in the tune list";
    // The last byte picks the source window's options.
    unsigned char pick = size ? data[size - 1] : 0;
    abc::AbcImportOptions options;
    options.chordChar = (pick & 1) ? '+' : '[';
    options.endLineChar = (pick & 2) ? '!' : '*';
    options.tildeIsRoll = (pick & 4) != 0;
    options.lowDensity = (pick & 8) != 0;
    size_t count = 0;
    for (const abc::TuneEntry& tune : tunes) {
        // Only the first three tunes are converted.
        if (++count > 3) break;
        std::vector<std::string> source = abc::TuneSource(lines, tune);
        // The stave size is suggested again for each tune; a NaN also fails this check, since both
        // comparisons come out false.
        options.staveSize = abc::SuggestedStaveSize(source, options);
        if (!(options.staveSize >= 0.1 && options.staveSize <= 1.0)) return "stave size out of range";
        std::vector<std::string> reflowed = abc::ReflowLines(source, options);
        for (const std::vector<std::string>* text : {&source, &reflowed}) {
            abc::AbcImportResult r = abc::ConvertAbcTune(*text, options);
            if (!r.score) {
                if (r.error.empty()) return "a refusal without a reason";
                // A refusal with a reason is allowed; the other text is still tried.
                continue;
            }
            std::string bad = checkScore(*r.score);
            if (!bad.empty()) return "tune " + tune.label() + ": " + bad;
        }
    }
    return "";
}

} // namespace nv::fuzz

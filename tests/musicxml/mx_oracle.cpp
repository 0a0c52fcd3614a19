/*
 * Gives the MusicXML tests their outside checks: note onsets read from a MIDI file through
 * midicsv, a tolerant comparison of two onset lists, shell tools found and run under a time limit,
 * schema validation with xmllint, and the list of sample scores. MidiOnsets feeds CompareOnsets,
 * and SchemaErrors builds on SchemaDir and RunTool.
 */
#include "mx_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "midi_csv.h"

namespace nv::test {

std::vector<Onset> MidiOnsets(const std::string& path, std::string& error) {
    MidiCsv csv = ReadMidi(path);
    std::vector<Onset> out;
    if (csv.exitCode != 0 || csv.division() <= 0) {
        error = "midicsv could not read " + path + ": " + csv.errors;
        return out;
    }
    const double division = csv.division();
    // Ticks over the division give crotchets: with division 480, a note on at tick 720 starts at
    // 1.5.
    for (const SoundedNote& n : csv.notes()) out.push_back({n.on / division, n.key});
    // Sorting by time, then key, puts the notes of a chord in the same order in both lists, so
    // CompareOnsets can pair them by index.
    std::sort(out.begin(), out.end());
    return out;
}

std::string CompareOnsets(const std::vector<Onset>& expected, const std::vector<Onset>& actual) {
    std::ostringstream out;
    if (expected.size() != actual.size())
        out << "expected " << expected.size() << " notes, got " << actual.size() << "\n";
    size_t n = std::min(expected.size(), actual.size()), shown = 0;
    // Differences are counted only over the shorter list, and at most eight are reported.
    for (size_t i = 0; i < n && shown < 8; ++i) {
        // Onsets within a 1/96 crotchet count as equal; the extra 1e-9 absorbs floating rounding
        // at exactly that distance.
        if (std::fabs(expected[i].time - actual[i].time) < 1.0 / 96 + 1e-9 &&
            expected[i].key == actual[i].key)
            continue;
        out << "note " << i << ": expected key " << expected[i].key << " at " << expected[i].time
            << ", got key " << actual[i].key << " at " << actual[i].time << "\n";
        ++shown;
    }
    return out.str();
}

bool HaveTool(const std::string& name) {
    std::string cmd = "command -v '" + name + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int RunTool(const std::string& command, std::string& output, int seconds) {
    // A directory per process id keeps test processes running at once from sharing one log.
    auto dir = std::filesystem::temp_directory_path() / ("nvl-mx-tool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string log = (dir / "log").string();
    std::string cmd =
        "timeout " + std::to_string(seconds) + " sh -c '" + command + "' >'" + log + "' 2>&1 </dev/null";
    int status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    output = ss.str();
    std::filesystem::remove_all(dir);
    // A shell killed by a signal gives -1; a time-out passes through as timeout's own exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SchemaDir() {
    // The schema lives beside the repository's folder, shared by every checkout.
    for (const char* rel : {"/../shared/musicxml-4.0", "/../../shared/musicxml-4.0"}) {
        std::string dir = std::string(NOTAVEL_SOURCE_DIR) + rel;
        if (std::filesystem::exists(dir + "/musicxml.xsd")) return dir;
    }
    // The environment variable is read only when neither folder beside the sources holds
    // musicxml.xsd.
    if (const char* env = std::getenv("MUSICXML_SCHEMA_DIR")) return env;
    return "";
}

std::string SchemaErrors(const std::string& path) {
    std::string dir = SchemaDir();
    std::string out;
    int rc = RunTool("XML_CATALOG_FILES=" + dir + "/catalog.xml xmllint --nonet --noout --schema " + dir +
                         "/musicxml.xsd " + path,
                     out, 120);
    // A failing run with no output still yields a non-empty message, so callers never mistake it
    // for success.
    return rc == 0 ? "" : out.empty() ? "xmllint failed" : out;
}

std::vector<std::string> SampleScores() {
    std::vector<std::string> out;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples"))
        if (e.path().extension() == ".nvl") out.push_back(e.path().string());
    // Directory iteration order is unspecified; sorting gives the tests a fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace nv::test

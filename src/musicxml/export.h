// A score as a MusicXML 4.0 partwise document, plain (.musicxml) or compressed (.mxl).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "musicxml/timeline.h"

namespace nv {
struct Score;
}

namespace nv::musicxml {

// A note the document holds that our own playback leaves silent (a grace note when grace notes
// are not played, a special head in a chord), with its onset in crotchets and its key.
struct SilentNote {
    double onset = 0;
    int key = 0;
    bool grace = false;
};

struct ExportReport {
    std::map<std::string, int> leftOut; // what the document cannot carry, by kind
    std::vector<SilentNote> silent;
    // Tremolos, whose repetitions our playback spaces over the notes' sounding time.
    std::vector<TremoloSpan> tremolos;
    int measures = 0;
    int parts = 0;
};

// Takes the document's text a piece at a time; answering false stops the export.
using TextSink = std::function<bool(std::string_view)>;

// Hands the document's text (UTF-8) to `sink` as it is made, in pieces of about a quarter of a
// megabyte, so that little more than a measure of it is held at once. False when the sink
// stopped it.
bool ExportMusicXml(const Score& score, const TextSink& sink, ExportReport* report = nullptr);

// The document's text (UTF-8) whole.
std::string ExportMusicXml(const Score& score, ExportReport* report = nullptr);

// Whether a file name asks for the compressed form.
bool IsCompressedName(const std::string& path);

// The bytes of the file for `path`: a compressed archive when it ends in .mxl, else the plain
// document. False with the reason in `error` when the archive cannot be made.
bool MusicXmlFileBytes(const std::string& path, const Score& score, std::string& bytes, std::string& error,
                       ExportReport* report = nullptr);

// Writes the score to `path` (.mxl compressed, anything else plain) through the program's safe
// writer: a temporary file beside it, renamed over the target only when complete (the plain
// document is written as it is made, never held whole); `inputs` are
// files the target may not be. On failure answers false with the reason in `error`.
bool WriteMusicXmlFile(const std::string& path, const Score& score, std::string& error,
                       ExportReport* report = nullptr, const std::vector<std::string>& inputs = {});

} // namespace nv::musicxml

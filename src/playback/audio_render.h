// A performance rendered to an audio file through the same synthesiser the editor plays with, as
// fast as the machine allows: WAV, FLAC or Ogg Vorbis by the file's extension.
#pragma once

#include <string>

namespace nv {

struct WriteOptions;

// "wav", "flac" or "oga" for a path ending in .wav, .flac or .ogg (any case); empty otherwise.
std::string AudioFileType(const std::string& path);

struct RenderedAudio {
    double seconds = 0;      // length of the audio written
    double musicSeconds = 0; // of which the music, up to its last event; the rest is the release
};

// Renders a Standard MIDI File's bytes to `path` (through the program's safe writer, with
// `write`'s promises). The last notes ring on until they fall silent (three seconds at most).
// False with `error` set when the sound font, the MIDI data or the file fails.
bool RenderAudio(const std::string& midiBytes, const std::string& soundFont, const std::string& path,
                 const WriteOptions& write, RenderedAudio& result, std::string& error);

} // namespace nv

// What the play window needs from a synthesiser: play the bytes of a MIDI file, stop, and say
// whether it is still playing and where. The real one is Player; tests may put their own.
#pragma once

#include <cstdint>
#include <string>

namespace nv {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts getting ready in the background, so that a play soon after need not wait for all of
    // it; nothing is loaded before this or the first play.
    virtual void prepare() {}
    // Waits until the synthesiser is ready; the message telling why nothing can be heard, else empty.
    virtual std::string waitUntilLoaded() = 0;
    virtual bool play(const std::string& midiBytes, std::string& error) = 0;
    // Cuts every sounding note; with `cut` false the last notes ring out.
    virtual void stop(bool cut = true) = 0;
    virtual bool playing() const = 0;
    // The position in ticks of the file playing, or -1.
    virtual int64_t tick() const = 0;
};

} // namespace nv

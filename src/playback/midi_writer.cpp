#include "playback/midi_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "model/strings.h"
#include "playback/perform.h"
#include "playback/temperament.h"

namespace nv {

namespace {

constexpr uint32_t kVarLenLimit = 1u << 28;

int timeSignatureCode(int denominator) {
    switch (denominator) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    case 32:
        return 5;
    case 64:
        return 6;
    case 128:
        return 7;
    default:
        return 2; // written as for 4
    }
}

} // namespace

void Tmidistream::be16(int v) {
    byte(v >> 8);
    byte(v);
}

void Tmidistream::be32(uint32_t v) {
    byte(static_cast<int>(v >> 24));
    byte(static_cast<int>(v >> 16));
    byte(static_cast<int>(v >> 8));
    byte(static_cast<int>(v));
}

int Tmidistream::MapChannel(int channel) {
    return channel < 9 ? channel : channel + 1;
}

void Tmidistream::WriteHeader(int format, int trackCount, int division) {
    m_bytes.append("MThd");
    be32(6);
    be16(format);
    be16(trackCount);
    be16(division);
    m_division = division;
}

void Tmidistream::StartTrack() {
    m_trackStart = m_bytes.size();
    m_bytes.append("MTrk");
    be32(0);
    m_trackOpen = true;
    m_lastTick = 0;
}

void Tmidistream::FinishTrack() {
    if (!m_trackOpen) return;
    auto length = static_cast<uint32_t>(m_bytes.size() - m_trackStart - 8);
    for (int i = 0; i < 4; ++i)
        m_bytes[m_trackStart + 4 + static_cast<size_t>(i)] =
            static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    m_trackOpen = false;
}

void Tmidistream::CloseOpenTrack() {
    if (m_trackOpen) FinishTrack();
}

void Tmidistream::WriteVarLen(uint32_t value) {
    if (value >= kVarLenLimit) {
        m_overflow = true;
        value = kVarLenLimit - 1;
    }
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) byte(groups[n] | (n > 0 ? 0x80 : 0));
}

void Tmidistream::WriteDelta(double time) {
    int64_t tick = NearestInteger(m_division * time);
    // Times within a track never go back; a time that would is written at the last one.
    if (tick < m_lastTick) tick = m_lastTick;
    int64_t delta = tick - m_lastTick;
    if (delta >= static_cast<int64_t>(kVarLenLimit)) m_overflow = true;
    WriteVarLen(static_cast<uint32_t>(std::min<int64_t>(delta, kVarLenLimit - 1)));
    m_lastTick = tick;
}

void Tmidistream::status(double time, int statusByte) {
    WriteDelta(time);
    byte(statusByte);
}

void Tmidistream::WriteTempo(int rate, double time) {
    if (rate < 1) return;
    WriteDelta(time);
    uint32_t micro = 60000000u / static_cast<uint32_t>(rate);
    byte(0xFF);
    byte(0x51);
    byte(0x03);
    byte(static_cast<int>(micro >> 16));
    byte(static_cast<int>(micro >> 8));
    byte(static_cast<int>(micro));
}

void Tmidistream::WriteText(const std::string& text) {
    WriteDelta(0);
    size_t n = std::min<size_t>(text.size(), 255);
    byte(0xFF);
    byte(0x01);
    byte(static_cast<int>(n));
    m_bytes.append(text.data(), n);
}

void Tmidistream::WriteEndOfTrack(double time) {
    WriteDelta(time);
    byte(0xFF);
    byte(0x2F);
    byte(0x00);
}

void Tmidistream::WriteProgram(int channel, int program, double time) {
    status(time, 0xC0 + MapChannel(channel));
    byte(std::clamp(program, 1, 128) - 1);
}

void Tmidistream::channelEvent(double time, int statusByte, int data1, int data2) {
    channelEventAt(NearestInteger(m_division * time), statusByte, data1, data2);
}

void Tmidistream::channelEventAt(int64_t tick, int statusByte, int data1, int data2) {
    // The delta and the three bytes of the message go in at once: a long file has millions.
    if (tick < m_lastTick) tick = m_lastTick;
    int64_t delta = tick - m_lastTick;
    m_lastTick = tick;
    if (delta >= static_cast<int64_t>(kVarLenLimit)) {
        m_overflow = true;
        delta = kVarLenLimit - 1;
    }
    char out[7];
    int n = 0;
    auto value = static_cast<uint32_t>(delta);
    if (value >= 1u << 21) out[n++] = static_cast<char>(0x80 | (value >> 21));
    if (value >= 1u << 14) out[n++] = static_cast<char>(0x80 | ((value >> 14) & 0x7F));
    if (value >= 1u << 7) out[n++] = static_cast<char>(0x80 | ((value >> 7) & 0x7F));
    out[n++] = static_cast<char>(value & 0x7F);
    out[n++] = static_cast<char>(statusByte);
    out[n++] = static_cast<char>(data1 & 0x7F);
    out[n++] = static_cast<char>(data2 & 0x7F);
    m_bytes.append(out, static_cast<size_t>(n));
}

void Tmidistream::WriteNoteOn(int channel, int note, double time, int velocity) {
    channelEvent(time, 0x90 + MapChannel(channel), note, velocity);
}

void Tmidistream::WriteNoteOff(int channel, int note, double time) {
    channelEvent(time, 0x80 + MapChannel(channel), note, 0);
}

void Tmidistream::WriteNoteOnAt(int channel, int note, int64_t tick, int velocity) {
    channelEventAt(tick, 0x90 + MapChannel(channel), note, velocity);
}

void Tmidistream::WriteNoteOffAt(int channel, int note, int64_t tick) {
    channelEventAt(tick, 0x80 + MapChannel(channel), note, 0);
}

void Tmidistream::WriteKeySignature(int sharps, double time) {
    WriteDelta(time);
    byte(0xFF);
    byte(0x59);
    byte(0x02);
    byte(sharps);
    byte(0); // major
}

void Tmidistream::WriteTimeSignature(int numerator, int denominator, double time) {
    WriteDelta(time);
    byte(0xFF);
    byte(0x58);
    byte(0x04);
    byte(numerator);
    byte(timeSignatureCode(denominator));
    byte(24); // MIDI clocks per metronome click
    byte(8);  // notated 32nd notes per crotchet
}

void Tmidistream::WritePitchBend(int channel, int value, double time) {
    value = std::clamp(value, 0, 16383);
    status(time, 0xE0 + MapChannel(channel));
    byte(value & 127);
    byte((value >> 7) & 127);
}

bool Tmidistream::save(const std::string& path, std::string& error) const {
    if (m_overflow) {
        error = std::string(MessageText(msg::MidiTooLong));
        return false;
    }
    if (WriteError e = WriteOutputFile(path, m_bytes)) {
        error = e.reason();
        return false;
    }
    return true;
}

namespace {

void buildPerformanceFile(const Performance& p, Tmidistream& m) {
    const int count = std::clamp(p.tracks.count, 1, kMaxTracks);
    m.WriteHeader(1, count, kTicksPerCrotchet);

    // Each track's events in their order, as places in the event list (a stable counting sort).
    std::array<uint32_t, kMaxTracks + 2> begin{};
    for (const MidiEvent& e : p.events)
        if (e.Track >= 1 && e.Track <= count) ++begin[static_cast<size_t>(e.Track) + 1];
    for (size_t t = 1; t < begin.size(); ++t) begin[t] += begin[t - 1];
    std::vector<uint32_t> order(begin[static_cast<size_t>(count) + 1]);
    {
        std::array<uint32_t, kMaxTracks + 2> next = begin;
        for (size_t i = 0; i < p.events.size(); ++i) {
            const MidiEvent& e = p.events[i];
            if (e.Track >= 1 && e.Track <= count) order[next[e.Track]++] = static_cast<uint32_t>(i);
        }
    }
    // A note event takes about four bytes; room that is never written costs no memory.
    m.reserve(p.events.size() * 6 + static_cast<size_t>(count) * 64 + 256);

    for (int t = 1; t <= count; ++t) {
        m.StartTrack();
        if (t == 1) {
            m.WriteText(std::string(MessageText(msg::MidiCredit)));
            m.WriteTempo(p.tempo, 0);
        }
        const int channel = t - 2;
        const int program = p.tracks.programs[static_cast<size_t>(t)];
        const bool silent = program > 128; // a silent track has neither program nor notes
        bool firstNoteOn = true;
        double lastTime = 0;
        for (uint32_t k = begin[static_cast<size_t>(t)]; k < begin[static_cast<size_t>(t) + 1]; ++k) {
            const MidiEvent* e = &p.events[order[k]];
            double time = e->time();
            switch (e->Kind) {
            case NoteOn:
                if (firstNoteOn) {
                    firstNoteOn = false;
                    if (!silent) {
                        m.WriteProgram(channel, program, time);
                        if (p.temperament != 0)
                            m.WritePitchBend(channel, TemperamentPitchBend(channel, p.temperament), time);
                    }
                }
                if (silent) continue;
                // An event's tick is its time in the file's division already.
                m.WriteNoteOnAt(channel, e->Data1, e->Tick, e->Data2);
                break;
            case NoteOff:
                if (silent) continue;
                m.WriteNoteOffAt(channel, e->Data1, e->Tick);
                break;
            case KeySignature:
                m.WriteKeySignature(e->Data1, time);
                break;
            case TimeSignature:
                m.WriteTimeSignature(e->Data1, e->Data2, time);
                break;
            case TempoChange: {
                // The mark's tempo, in proportion when the performance is at another tempo.
                const int mark = e->Data1 | (e->Data2 << 8);
                m.WriteTempo(static_cast<int>(std::lround(static_cast<double>(mark) * p.tempo /
                                                          std::max(p.scoreTempo, 1))),
                             time);
                break;
            }
            default:
                continue;
            }
            lastTime = std::max(lastTime, time);
        }
        m.WriteEndOfTrack(lastTime);
        m.FinishTrack();
    }
    m.CloseOpenTrack();
}

} // namespace

bool WritePerformanceFile(const std::string& path, const Performance& p, std::string& error) {
    Tmidistream m;
    buildPerformanceFile(p, m);
    return m.save(path, error);
}

bool PerformanceFileBytes(const Performance& p, std::string& bytes, std::string& error) {
    Tmidistream m;
    buildPerformanceFile(p, m);
    if (m.overflowed()) {
        error = std::string(MessageText(msg::MidiTooLong));
        return false;
    }
    bytes = m.takeBytes();
    return true;
}

bool WriteTemperamentSample(const std::string& path, int instrument, std::string& error) {
    Tmidistream m;
    m.WriteHeader(1, 2, kTicksPerCrotchet);
    m.StartTrack();
    m.WriteText(std::string(MessageText(msg::TemperamentCredit)));
    m.WriteTempo(120, 0);
    m.WriteEndOfTrack(0);
    m.FinishTrack();

    m.StartTrack();
    m.WriteProgram(0, instrument, 0);
    m.WriteProgram(1, instrument, 0);
    m.WritePitchBend(0, 8192, 0);
    for (int k = 0; k < 3; ++k) {
        double b = 9.0 * k;
        int n = 48 + 12 * k;
        m.WritePitchBend(1, 8192, b);
        m.WriteNoteOn(0, n, b + 1, 100);
        m.WriteNoteOn(1, n + 4, b + 1, 100);
        m.WriteNoteOff(0, n, b + 5);
        m.WriteNoteOff(1, n + 4, b + 5);
        m.WritePitchBend(1, 7631, b + 5); // 13.7 cents flat: the just third
        m.WriteNoteOn(0, n, b + 5, 100);
        m.WriteNoteOn(1, n + 4, b + 5, 100);
        m.WriteNoteOff(0, n, b + 9);
        m.WriteNoteOff(1, n + 4, b + 9);
    }
    m.WriteEndOfTrack(27);
    m.FinishTrack();
    m.CloseOpenTrack();
    return m.save(path, error);
}

std::string MakeTemporaryFile(const std::string& prefix, const std::string& suffix, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + prefix + "XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    ::close(fd);
    return std::string(name.data());
}

std::string NewPlaybackFile(std::string& error) {
    return MakeTemporaryFile("NVP", ".mid", error);
}

std::string NewTemperamentSampleFile(std::string& error) {
    return MakeTemporaryFile("Temper", ".MID", error);
}

int RemoveStalePlaybackFiles(double maxAgeSeconds) {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    const time_t now = ::time(nullptr);
    auto matches = [](const std::string& name, const std::string& prefix, const std::string& suffix) {
        return name.size() == prefix.size() + 6 + suffix.size() &&
               name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!matches(name, "NVP", ".mid") && !matches(name, "Temper", ".MID")) continue;
        std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (static_cast<double>(now - st.st_mtime) < maxAgeSeconds) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

} // namespace nv

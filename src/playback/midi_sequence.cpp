#include "playback/midi_sequence.h"

#include <algorithm>

#include "model/strings.h"

namespace nv {

namespace {

class Reader {
public:
    Reader(const std::string& bytes, size_t from, size_t to) : m_p(bytes.data()), m_at(from), m_end(to) {}

    bool atEnd() const { return m_at >= m_end; }
    bool byte(uint8_t& b) {
        if (m_at >= m_end) return false;
        b = static_cast<uint8_t>(m_p[m_at++]);
        return true;
    }
    bool varLen(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false; // more than four bytes
    }
    bool skip(uint32_t n) {
        if (n > m_end - m_at) return false;
        m_at += n;
        return true;
    }
    const char* here() const { return m_p + m_at; }

private:
    const char* m_p;
    size_t m_at;
    size_t m_end;
};

uint32_t be(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

} // namespace

bool MidiSequence::read(const std::string& bytes, std::string& error) {
    m_events.clear();
    m_tempi.clear();
    m_endMicros = 0;
    m_endTick = 0;
    error = std::string(MessageText(msg::MidiNotAFile));
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return false;
    const uint32_t headerLength = be(bytes, 4, 4);
    if (headerLength < 6 || headerLength > bytes.size() - 8) return false;
    const uint32_t format = be(bytes, 8, 2);
    const uint32_t tracks = be(bytes, 10, 2);
    const uint32_t division = be(bytes, 12, 2);
    if (format > 1) {
        error = Message(msg::MidiFormatUnplayable, static_cast<int>(format));
        return false;
    }
    if (division == 0 || (division & 0x8000)) {
        error = std::string(MessageText(msg::MidiTimedInFrames));
        return false;
    }
    m_division = static_cast<int>(division);

    struct Change {
        uint32_t tick;
        uint32_t tempo;
    };
    std::vector<Change> changes;
    std::vector<size_t> starts; // where each track's events begin
    size_t at = 8 + headerLength;
    for (uint32_t t = 0; t < tracks; ++t) {
        if (bytes.size() - at < 8 || bytes.compare(at, 4, "MTrk") != 0) {
            error = std::string(MessageText(msg::MidiCutShort));
            return false;
        }
        const uint32_t length = be(bytes, at + 4, 4);
        if (length > bytes.size() - at - 8) {
            error = std::string(MessageText(msg::MidiCutShort));
            return false;
        }
        starts.push_back(m_events.size());
        Reader r(bytes, at + 8, at + 8 + length);
        at += 8 + length;
        uint64_t tick = 0;
        uint8_t running = 0;
        while (!r.atEnd()) {
            uint32_t delta = 0;
            uint8_t status = 0;
            if (!r.varLen(delta) || !r.byte(status)) return false;
            tick += delta;
            if (tick > UINT32_MAX) return false;
            if (status == 0xFF) {
                uint8_t type = 0;
                uint32_t n = 0;
                if (!r.byte(type) || !r.varLen(n)) return false;
                const char* data = r.here();
                if (!r.skip(n)) return false;
                if (type == 0x51 && n == 3) {
                    uint32_t tempo = (static_cast<uint32_t>(static_cast<uint8_t>(data[0])) << 16) |
                                     (static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8) |
                                     static_cast<uint8_t>(data[2]);
                    if (tempo > 0) changes.push_back({static_cast<uint32_t>(tick), tempo});
                }
                m_endTick = std::max(m_endTick, static_cast<uint32_t>(tick));
                if (type == 0x2F) break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                uint32_t n = 0;
                if (!r.varLen(n) || !r.skip(n)) return false;
                continue;
            }
            uint8_t d1 = 0, d2 = 0;
            if (status < 0x80) { // running status: this byte is the first data byte
                if (running == 0) return false;
                d1 = status;
                status = running;
            } else {
                if (status >= 0xF0) return false; // system messages have no place in a file
                running = status;
                if (!r.byte(d1)) return false;
            }
            const uint8_t kind = status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0 && !r.byte(d2)) return false;
            SequencedEvent e;
            e.tick = static_cast<uint32_t>(tick);
            e.status = status;
            e.data1 = d1 & 0x7F;
            e.data2 = d2 & 0x7F;
            m_events.push_back(e);
            m_endTick = std::max(m_endTick, e.tick);
        }
    }
    // Each track is in time order already: they are merged pairwise, and at one tick the earlier
    // track goes first.
    auto byTick = [](const SequencedEvent& a, const SequencedEvent& b) { return a.tick < b.tick; };
    for (size_t width = 1; width < starts.size(); width *= 2) {
        for (size_t i = 0; i + width < starts.size(); i += 2 * width) {
            const size_t mid = starts[i + width];
            const size_t end = i + 2 * width < starts.size() ? starts[i + 2 * width] : m_events.size();
            std::inplace_merge(m_events.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                               m_events.begin() + static_cast<std::ptrdiff_t>(mid),
                               m_events.begin() + static_cast<std::ptrdiff_t>(end), byTick);
        }
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    m_tempi.push_back({0, 0, 500000}); // 120 crotchets a minute until told otherwise
    for (const Change& c : changes) {
        const int64_t micros = microsAt(c.tick);
        if (m_tempi.back().tick == c.tick)
            m_tempi.back().microsPerCrotchet = c.tempo;
        else
            m_tempi.push_back({c.tick, micros, c.tempo});
    }
    for (SequencedEvent& e : m_events) e.micros = microsAt(e.tick);
    m_endMicros = microsAt(m_endTick);
    error.clear();
    return true;
}

int64_t MidiSequence::microsAt(uint32_t tick) const {
    auto it = std::upper_bound(m_tempi.begin(), m_tempi.end(), tick,
                               [](uint32_t t, const Tempo& tempo) { return t < tempo.tick; });
    const Tempo& tempo = *(it - 1);
    return tempo.micros + static_cast<int64_t>(tick - tempo.tick) * tempo.microsPerCrotchet / m_division;
}

int64_t MidiSequence::tickAt(int64_t micros) const {
    if (m_tempi.empty()) return 0;
    auto it = std::upper_bound(m_tempi.begin(), m_tempi.end(), micros,
                               [](int64_t m, const Tempo& tempo) { return m < tempo.micros; });
    const Tempo& tempo = it == m_tempi.begin() ? m_tempi.front() : *(it - 1);
    return tempo.tick + (std::max<int64_t>(micros - tempo.micros, 0) * m_division) / tempo.microsPerCrotchet;
}

} // namespace nv

/*
 * Keeps whole-stave snapshots as fixed-size records in an unlinked temporary file used as a ring
 * of m_depth slots, m_position being the next slot to write and m_count the number written since
 * the last reset. The Save methods write the other staves of a step first and its heading record
 * last, with the step's group size. Undo walks back from m_position: stepLength decides from each
 * kind and group how many records the step has and checks their sequence numbers, then restore
 * puts each stave back and does its kind's follow-up. Nothing is saved until ResetUndo has opened
 * the file and the record buffer m_buffer, which write and readImage share.
 */
#include "undo/undo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// A suppressible notice with no level of its own is shown at every user level (1..4).
constexpr int kEveryLevel = 5;

// Little-endian whatever the host order: put32 of 0x01020304 stores the bytes 04 03 02 01.
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t get32(const unsigned char* p) {
    return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16;
}

// An unset or empty TMPDIR falls back to /tmp.
std::string tempFolder() {
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? std::string(t) : std::string("/tmp");
}

} // namespace

size_t UndoRing::recordSize() {
    return kHeadSize + kStaveImageSize + kTailSize;
}

UndoRing::UndoRing(Score& score, UserDialogs& ui) : m_score(score), m_ui(ui) {}

UndoRing::~UndoRing() {
    CloseUndo();
}

void UndoRing::setDepth(int depth) {
    // A negative depth counts as 0, which switches undo off at the next ResetUndo.
    m_nextDepth = std::max(depth, 0);
}

// Any open file and every record are dropped first, so a failed mkstemp below leaves undo off
// (m_fd -1) rather than half open.
void UndoRing::ResetUndo() {
    CloseUndo();
    m_depth = m_nextDepth;
    if (m_depth <= 0) return;
    std::string name = tempFolder() + "/NVLXXXXXX";
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) {
        std::string why = std::strerror(errno);
        throw UndoFileError(Message(msg::UndoFileFailed, why));
    }
    // The file is private to this window: with its name gone it disappears when it is closed,
    // even if the program ends without closing it.
    ::unlink(name.c_str());
    // One record's worth: write builds each record here, and readImage reads a stave image into
    // its start.
    m_buffer = new unsigned char[recordSize()];
}

void UndoRing::CloseUndo() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    delete[] m_buffer;
    m_buffer = nullptr;
    // Forgetting the records also tells the listener that undo has become unavailable.
    m_position = 0;
    m_count = 0;
    notify();
}

// The listener hears only changes, not every save or drop.
void UndoRing::notify() {
    bool available = m_count > 0;
    if (available == m_lastAvailable) return;
    m_lastAvailable = available;
    if (m_listener) m_listener(available);
}

// Widens the ring when the next n records would run past its end, so a step's own records never
// overwrite each other. Example: at position 98 of 100, grow(5) makes the depth 103.
void UndoRing::grow(int n) {
    if (m_position + n > m_depth) {
        m_depth = m_position + n;
        // The larger ring stays for the rest of the run.
        m_nextDepth = std::max(m_nextDepth, m_depth);
    }
}

void UndoRing::write(int stave, int kind, int group) {
    UndoPlace place = m_place ? m_place() : UndoPlace{};
    unsigned char* b = m_buffer;
    std::memset(b, 0, recordSize());
    // The sequence number is the count before this record, which lets stepLength tell a slot later
    // overwritten by going round the ring.
    put32(b + 0, static_cast<uint32_t>(m_count));
    put16(b + 4, static_cast<uint16_t>(group));
    b[8] = static_cast<unsigned char>(kind);
    put16(b + 10, static_cast<uint16_t>(stave));
    WriteStaveImage(m_score.staves[stave], b + kHeadSize);
    unsigned char* tail = b + kHeadSize + kStaveImageSize;
    // The place is clamped to the 16-bit fields it is stored in.
    put16(tail, static_cast<uint16_t>(std::clamp(place.stave, 0, 0xFFFF)));
    put16(tail + 2, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(place.cursorX, -32768, 32767))));

    off_t at = static_cast<off_t>(m_position) * static_cast<off_t>(recordSize());
    size_t done = 0;
    while (done < recordSize()) {
        ssize_t n = ::pwrite(m_fd, b + done, recordSize() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop for ever, so it is reported as a full disk.
        if (n <= 0) {
            std::string why = n < 0 ? std::strerror(errno) : std::string(std::strerror(ENOSPC));
            throw UndoFileError(Message(msg::UndoFileFailed, why));
        }
        done += static_cast<size_t>(n);
    }
    // The position and count change only after the whole record is written, so a throw above
    // leaves them as they were.
    m_position = (m_position + 1) % m_depth;
    ++m_count;
    notify();
}

bool UndoRing::readHead(int position, Head& head) const {
    // Only the head and tail are read, not the stave image; a short read answers false.
    unsigned char b[kHeadSize + 0];
    off_t at = static_cast<off_t>(position) * static_cast<off_t>(recordSize());
    if (::pread(m_fd, b, kHeadSize, at) != static_cast<ssize_t>(kHeadSize)) return false;
    head.sequence = static_cast<int32_t>(get32(b));
    head.group = get16(b + 4);
    head.kind = b[8];
    head.stave = get16(b + 10);
    unsigned char tail[kTailSize];
    if (::pread(m_fd, tail, kTailSize, at + static_cast<off_t>(kHeadSize + kStaveImageSize)) !=
        static_cast<ssize_t>(kTailSize))
        return false;
    head.currentStave = get16(tail);
    head.cursor = static_cast<int16_t>(get16(tail + 2));
    return true;
}

// The image lands in m_buffer, so restore must run before the next record is read.
void UndoRing::readImage(int position) const {
    off_t at =
        static_cast<off_t>(position) * static_cast<off_t>(recordSize()) + static_cast<off_t>(kHeadSize);
    size_t done = 0;
    while (done < kStaveImageSize) {
        ssize_t n = ::pread(m_fd, m_buffer + done, kStaveImageSize - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = n < 0 ? std::strerror(errno) : std::string("end of file");
            throw UndoFileError(Message(msg::UndoFileFailed, why));
        }
        done += static_cast<size_t>(n);
    }
}

namespace {

// Keeps the records a multi-record snapshot has written so far only if all of them were.
class GroupWrite {
public:
    // Remembers the count at the start; on leaving through an exception from write, the destructor
    // drops every record added since.
    explicit GroupWrite(UndoRing& ring) : m_ring(ring), m_start(ring.count()) {}
    ~GroupWrite() {
        if (!m_done) m_ring.DropUndo(m_ring.count() - m_start);
    }
    void done() { m_done = true; }

private:
    UndoRing& m_ring;
    int m_start;
    bool m_done = false;
};

} // namespace

void UndoRing::SaveStave(int stave, int kind) {
    // With kind 7, depth 0 or no file, saving is silently skipped.
    if (kind == kUndoNoRedraw || m_depth <= 0 || m_fd < 0) return;
    if (stave < 0 || stave > m_score.Nstaves()) return;
    GroupWrite group(*this);
    // The stave below goes in first so that the TwoStaves record, written last, heads the step; on
    // the last stave only one record is written.
    if (kind == kUndoTwoStaves && stave < m_score.Nstaves()) {
        grow(2);
        write(stave + 1, kUndoChange, 1);
    }
    write(stave, kind, 1);
    group.done();
}

void UndoRing::SaveStaveRange(int first, int last, int kind) {
    if (kind == kUndoNoRedraw || m_depth <= 0 || m_fd < 0) return;
    if (first < 0 || last < first || last > m_score.Nstaves()) return;
    int n = last - first + 1;
    grow(n);
    GroupWrite group(*this);
    // Written from the last stave down, so that the heading record for `first` is newest and read
    // first by Undo.
    for (int s = last; s > first; --s) write(s, kUndoChange, 1);
    write(first, kind, n);
    group.done();
}

void UndoRing::SaveStaveGroup(int stave, int kind, int n) {
    if (kind == kUndoNoRedraw || m_depth <= 0 || m_fd < 0) return;
    if (stave < 0 || stave > m_score.Nstaves() || n < 1) return;
    // A group of several is cut to the staves that exist from `stave` on.
    if (kind == kUndoSeveral) n = std::min(n, m_score.Nstaves() - stave + 1);
    bool below = kind == kUndoAdded && stave < m_score.Nstaves();
    // Room for every record of the step, so that it never overwrites its own beginning.
    grow(std::max(n, below ? 2 : 1));
    GroupWrite group(*this);
    if (below) write(stave + 1, kUndoMovedBelow, 1);
    if (kind == kUndoSeveral)
        for (int s = stave + n - 1; s > stave; --s) write(s, kUndoChange, 1);
    write(stave, kind, n);
    group.done();
}

// Steps back from the newest record; asking for more than m_count drops only what there is.
void UndoRing::DropUndo(int n) {
    for (int i = 0; i < n && m_count > 0; ++i) {
        --m_count;
        m_position = stepBack(m_position);
    }
    notify();
}

int UndoRing::stepLength(bool& whole) const {
    // Walk the records the step will read, deciding the follow-ups the way the undo itself does,
    // with the number of staves the restored records will leave.
    whole = false;
    int nstaves = m_score.Nstaves();
    int need = 1;
    int position = m_position;
    // `need` grows while walking, as heading records announce further records.
    for (int i = 0; i < need; ++i) {
        if (i >= m_count) return i;
        position = stepBack(position);
        Head h;
        // A sequence mismatch means a later record took this slot. Example: depth 3 and five
        // records leave slots 0..2 holding sequences 3, 4, 2; the fourth record back from position
        // 2 is slot 1 with sequence 4, not 1, so the answer is 4 and not whole.
        if (!readHead(position, h) || h.sequence != m_count - 1 - i) return i + 1;
        int s = h.stave;
        switch (h.kind) {
        case kUndoDeleted:
            // Counts the stave restore will insert, so that later records see the same number of
            // staves.
            if (s >= 1 && s <= nstaves + 1 && nstaves < kMaxStaves) ++nstaves;
            need += std::max(h.group - 1, 0);
            break;
        case kUndoAdded:
            // Mirrors restore's erase of the added staves; the MovedBelow record is expected only
            // where SaveStaveGroup wrote one.
            if (s <= nstaves) nstaves -= std::min<int>(h.group, nstaves - s);
            if (s < nstaves) need += 1;
            break;
        case kUndoTwoStaves:
            if (s < nstaves) need += 1;
            break;
        case kUndoSeveral:
            need += std::max(h.group - 1, 0);
            break;
        default:
            break;
        }
    }
    whole = true;
    return need;
}

void UndoRing::restore(const Head& h) {
    StaveTable& staves = m_score.staves;
    int s = h.stave;
    const unsigned char* image = m_buffer;
    auto read = [&](Stave& st) {
        ReadStaveImage(image, st);
        // The object count is capped below kSlots, whatever the image holds.
        st.Nobjec = static_cast<uint8_t>(std::min<int>(st.Nobjec, kSlots - 1));
    };

    if (h.kind == kUndoDeleted) {
        // The stave comes back as a new one at its old number; the staves from there move down.
        if (s < 1 || s > staves.Nstaves() + 1 || staves.Nstaves() >= kMaxStaves) return;
        staves.insert(s - 1, 1);
        read(staves[s]);
        staves[s].StaveIndex = static_cast<uint16_t>(s);
        return;
    }
    // A record for a stave that no longer exists is skipped without a message.
    if (s > staves.Nstaves()) return;
    // dy is how far the restored stave moved vertically, used to move the staves after a
    // MovedBelow stave back by the same amount.
    int dy = staves[s].Ycoord;
    read(staves[s]);
    if (s >= 1) staves[s].StaveIndex = static_cast<uint16_t>(s);
    dy = staves[s].Ycoord - dy;

    switch (h.kind) {
    case kUndoChange:
        // Stave 0 is put back without tidying.
        if (s >= 1) TidyStave(staves, s, false);
        break;
    case kUndoAdded:
        // Deletes the group's staves after s, never past the last stave.
        if (s < staves.Nstaves()) staves.erase(s + 1, std::min(s + h.group, staves.Nstaves()));
        break;
    case kUndoMovedBelow:
        for (int t = s + 1; t <= staves.Nstaves(); ++t) staves.MoveStave(t, dy);
        break;
    default:
        break;
    }
}

bool UndoRing::PeekStep(int& first, int& last, bool& inPlace) const {
    if (m_depth <= 0 || m_fd < 0 || m_count == 0) return false;
    bool whole = false;
    int length = stepLength(whole);
    if (!whole) return false;
    first = kMaxStaves + 1;
    last = -1;
    inPlace = true;
    int position = m_position;
    for (int i = 0; i < length; ++i) {
        position = stepBack(position);
        Head h;
        if (!readHead(position, h)) return false;
        first = std::min<int>(first, h.stave);
        last = std::max<int>(last, h.stave);
        // Any record that inserts, deletes or moves staves makes the step not in place.
        if (h.kind == kUndoDeleted || h.kind == kUndoAdded || h.kind == kUndoMovedBelow) inPlace = false;
    }
    return last >= first;
}

UndoResult UndoRing::Undo() {
    UndoResult result;
    if (m_depth <= 0 || m_fd < 0) {
        m_ui.suppressible(msg::UndoOff, kEveryLevel, false, true);
        return result;
    }
    if (m_count == 0) {
        m_ui.show(MsgKind::Warning, std::string(MessageText(msg::UndoDepthExceeded)));
        return result;
    }
    bool whole = false;
    int length = stepLength(whole);
    if (!whole) {
        // Later snapshots went round the ring over (part of) this step: nothing is restored,
        // and the records read are gone.
        DropUndo(length);
        m_ui.show(MsgKind::Warning, std::string(MessageText(msg::UndoDepthExceeded)));
        return result;
    }

    // Restore the step's records newest first, one after another.
    std::vector<int> positions;
    int position = m_position;
    for (int i = 0; i < length; ++i) {
        position = stepBack(position);
        positions.push_back(position);
    }
    // The first record read is the step's heading record, whose kind and place decide the redraw
    // and where the editor goes back to.
    Head first;
    for (size_t i = 0; i < positions.size(); ++i) {
        Head h;
        // A head that cannot be read inside a step that was whole is treated as a broken file and
        // abandons the undo.
        if (!readHead(positions[i], h)) throw UndoFileError(Message(msg::UndoFileFailed, "end of file"));
        readImage(positions[i]);
        if (i == 0) first = h;
        restore(h);
    }
    DropUndo(length);
    // Part links are rebuilt once after all the staves are back, not after each record.
    m_score.staves.ComputePartLinks();

    result.undone = true;
    result.redraw = first.kind != kUndoNoRedraw;
    result.place = {first.currentStave, first.cursor};
    return result;
}

} // namespace nv

/*
 * Stores stave object slots in lazily made blocks and manages the table of staves. Blocks come
 * from a locked pool of huge-page chunks, or from the heap under the address sanitizer, and go
 * back through freeBlock when a StaveSlots is destroyed. Copying slots copies only made blocks,
 * and const reads never make one, so byte images and comparisons leave unused slots unbacked.
 * StaveTable owns staves 1..Nstaves by pointer: insert and erase move pointers and then renumber
 * StaveIndex. The system walks follow JoinNext and BraceNext between neighbours, and
 * ComputePartLinks stores what they derive.
 */
#include "model/stave.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace nv {

namespace {

// The slot pool: chunks of whole huge pages, each a run of slot blocks handed out in order and
// taken back onto the chunk's own free list. A chunk whose every block has gone is given back to
// the system. A long score is thousands of staves: faulting in their blocks a small page at a time
// was a good part of loading it.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kChunkBytes = 8 * kHugePage;
constexpr size_t kBlock = sizeof(ScoreObject) * StaveSlots::kBlockSlots;
// With 2 MiB huge pages a chunk is 16 MiB; any bytes left over after whole blocks are never handed
// out.
constexpr size_t kBlocksPerChunk = kChunkBytes / kBlock;
// A freed block holds a FreeBlock link in its first bytes, so it must be at least pointer-sized.
static_assert(kBlock % alignof(ScoreObject) == 0 && kBlock >= sizeof(void*));

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    char* base = nullptr;
    size_t used = 0; // blocks handed out in order so far
    // Blocks currently handed out, whether taken from the free list or freshly; reaching 0 lets
    // the chunk be unmapped.
    size_t live = 0;
    FreeBlock* free = nullptr;
};

class SlotPool {
public:
    void* allocate() {
        std::lock_guard lock(m_mutex);
        // The chunk that gave the last block is tried first: a long score fills chunk after chunk.
        if (m_last < m_chunks.size())
            if (void* p = take(m_chunks[m_last])) return p;
        // Falls back to scanning every chunk for a free block or unused room before mapping a new
        // one.
        for (size_t i = 0; i < m_chunks.size(); ++i)
            if (void* p = take(m_chunks[i])) {
                m_last = i;
                return p;
            }
        // newChunk throws std::bad_alloc when mmap fails, so allocate never returns null.
        m_chunks.push_back(newChunk());
        m_last = m_chunks.size() - 1;
        return take(m_chunks.back());
    }

    void release(void* p) {
        std::lock_guard lock(m_mutex);
        auto* bytes = static_cast<char*>(p);
        for (size_t i = 0; i < m_chunks.size(); ++i) {
            Chunk& c = m_chunks[i];
            // The owning chunk is found by address range; a pointer inside no chunk is left as it
            // is.
            if (bytes < c.base || bytes >= c.base + kChunkBytes) continue;
            auto* block = static_cast<FreeBlock*>(p);
            block->next = c.free;
            c.free = block;
            // The last remaining chunk is kept even when empty, so a score that frees and refills
            // blocks does not map again each time.
            if (--c.live == 0 && m_chunks.size() > 1) {
                ::munmap(c.base, kChunkBytes);
                m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing shifts later chunk indices, so m_last is reset rather than left pointing
                // at another chunk.
                m_last = 0;
            }
            return;
        }
    }

private:
    static void* take(Chunk& c) {
        if (c.free) {
            FreeBlock* b = c.free;
            c.free = b->next;
            ++c.live;
            return b;
        }
        // Free-list blocks are reused first; after that, blocks are handed out by bumping `used`
        // until the chunk's capacity is reached, then null tells allocate to look elsewhere.
        if (c.used == kBlocksPerChunk) return nullptr;
        ++c.live;
        return c.base + kBlock * c.used++;
    }

    static Chunk newChunk() {
        // Mapped a huge page larger than needed, then trimmed to a huge-page boundary.
        void* raw = ::mmap(nullptr, kChunkBytes + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        auto start = reinterpret_cast<uintptr_t>(raw);
        // Rounds up to the next 2 MiB boundary; for example, a mapping at 3 MiB gives aligned 4
        // MiB, 1 MiB is cut from the head, and with end = 3 + 16 + 2 = 21 MiB the last 1 MiB past
        // 20 MiB is cut from the tail.
        uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        uintptr_t end = start + kChunkBytes + kHugePage;
        if (end > aligned + kChunkBytes)
            ::munmap(reinterpret_cast<void*>(aligned + kChunkBytes), end - aligned - kChunkBytes);
        Chunk c;
        c.base = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(c.base, kChunkBytes, MADV_HUGEPAGE);
#endif
        return c;
    }

    std::mutex m_mutex;
    std::vector<Chunk> m_chunks;
    size_t m_last = 0;
};

SlotPool& pool() {
    static SlotPool* p = new SlotPool; // never destroyed: staves of static scores may outlive it
    return *p;
}

// Under the address sanitizer blocks come from the ordinary heap, where it watches them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

void freeBlock(ScoreObject* block) {
    if (!block) return;
    if (kPooled)
        pool().release(block);
    else
        ::operator delete(block);
}

} // namespace

ScoreObject* StaveSlots::makeBlock(bool empty) {
    auto* block = static_cast<ScoreObject*>(kPooled ? pool().allocate() : ::operator new(kBlock));
    // The loader asks for an unfilled block and empties what it did not write through
    // emptyUnwritten.
    if (empty) std::uninitialized_fill_n(block, kBlockSlots, kEmptyObject);
    return block;
}

StaveSlots::StaveSlots(const StaveSlots& other) {
    // m_blocks starts all null, so only blocks the other has made are made here.
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (!other.m_blocks[b]) continue;
        m_blocks[b] = makeBlock();
        std::copy_n(other.m_blocks[b], kBlockSlots, m_blocks[b]);
    }
}

StaveSlots::StaveSlots(StaveSlots&& other) noexcept : m_blocks(other.m_blocks) {
    other.m_blocks.fill(nullptr);
}

StaveSlots& StaveSlots::operator=(const StaveSlots& other) {
    if (this == &other) return *this;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        // Blocks this object already has are reused, never freed, so references into them stay
        // good; where the other has no block, the slot range is emptied in place.
        if (other.m_blocks[b]) {
            if (!m_blocks[b]) m_blocks[b] = makeBlock();
            std::copy_n(other.m_blocks[b], kBlockSlots, m_blocks[b]);
        } else if (m_blocks[b]) {
            std::fill_n(m_blocks[b], kBlockSlots, kEmptyObject);
        }
    }
    return *this;
}

StaveSlots::~StaveSlots() {
    // An unmade block is null and freeBlock skips it.
    for (ScoreObject* block : m_blocks) freeBlock(block);
}

void StaveSlots::clear() {
    for (ScoreObject* block : m_blocks)
        if (block) std::fill_n(block, kBlockSlots, kEmptyObject);
}

bool StaveSlots::sameAs(const StaveSlots& other) const {
    for (int k = 0; k < kSlots; ++k) {
        const ScoreObject& a = (*this)[k];
        const ScoreObject& b = other[k];
        // The record is packed, with no padding: its bytes are its value.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (&a != &b && std::memcmp(&a, &b, sizeof a) != 0) return false;
    }
    return true;
}

int StaveSlots::blocksMade() const {
    return static_cast<int>(
        std::count_if(m_blocks.begin(), m_blocks.end(), [](const ScoreObject* b) { return b; }));
}

void WriteStaveImage(const Stave& stave, unsigned char* out) {
    std::memcpy(out, static_cast<const StaveFields*>(&stave), sizeof(StaveFields));
    out += sizeof(StaveFields);
    // Reads through the const stave, so slots of unmade blocks are written as kEmptyObject and no
    // block is made.
    for (int k = 0; k < kSlots; ++k, out += sizeof(ScoreObject))
        std::memcpy(out, &stave.Objects[k], sizeof(ScoreObject));
}

void ReadStaveImage(const unsigned char* in, Stave& stave) {
    std::memcpy(static_cast<StaveFields*>(&stave), in, sizeof(StaveFields));
    in += sizeof(StaveFields);
    for (int k = 0; k < kSlots; ++k, in += sizeof(ScoreObject)) {
        // Only slots that change are written, so empty slots need no block. The record is packed,
        // with no padding: its bytes are its value.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (std::memcmp(&std::as_const(stave.Objects)[k], in, sizeof(ScoreObject)) != 0)
            std::memcpy(&stave.Objects[k], in, sizeof(ScoreObject));
    }
}

void InitStave(Stave& stave) {
    // Slot blocks are kept and emptied by clear, not freed.
    static_cast<StaveFields&>(stave) = StaveFields{};
    stave.Objects.clear();
}

StaveTable::StaveTable() {
    // Stave 0 exists even when Nstaves is 0, and is marked Invisible.
    m_staves[0] = std::make_unique<Stave>();
    m_staves[0]->Invisible = 1;
}

void StaveTable::resize(int n) {
    // Staves already below n keep their contents and StaveIndex; only new ones are numbered.
    n = std::clamp(n, 0, kMaxStaves);
    for (int s = n + 1; s <= m_nstaves; ++s) m_staves[static_cast<size_t>(s)].reset();
    for (int s = m_nstaves + 1; s <= n; ++s) {
        auto& p = m_staves[static_cast<size_t>(s)];
        p = std::make_unique<Stave>(); // every field zero, every slot empty
        p->StaveIndex = static_cast<uint16_t>(s);
    }
    m_nstaves = n;
}

void StaveTable::insert(int after, int count) {
    after = std::clamp(after, 0, m_nstaves);
    count = std::clamp(count, 0, kMaxStaves - m_nstaves);
    if (count == 0) return;
    auto base = m_staves.begin() + after + 1;
    // Shifts the pointers for staves after+1..Nstaves down by count. For example, with 5 staves,
    // after 2 and count 2, staves 3..5 move to 5..7, fresh staves fill 3 and 4, and 3..7 are
    // renumbered.
    std::move_backward(base, m_staves.begin() + m_nstaves + 1, m_staves.begin() + m_nstaves + 1 + count);
    for (int s = after + 1; s <= after + count; ++s) {
        auto& p = m_staves[static_cast<size_t>(s)];
        p = std::make_unique<Stave>(); // every field zero, every slot empty
    }
    m_nstaves += count;
    for (int s = after + 1; s <= m_nstaves; ++s)
        m_staves[static_cast<size_t>(s)]->StaveIndex = static_cast<uint16_t>(s);
}

void StaveTable::erase(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, m_nstaves);
    if (first > last) return;
    int count = last - first + 1;
    for (int s = first; s <= last; ++s) m_staves[static_cast<size_t>(s)].reset();
    // Moved-from pointers are left null, so for example erasing 3..4 of 7 moves 5..7 to 3..5 and
    // leaves 6 and 7 holding no stave.
    std::move(m_staves.begin() + last + 1, m_staves.begin() + m_nstaves + 1, m_staves.begin() + first);
    m_nstaves -= count;
    for (int s = first; s <= m_nstaves; ++s)
        m_staves[static_cast<size_t>(s)]->StaveIndex = static_cast<uint16_t>(s);
}

int StaveTable::clamp(int stave) const {
    // With no staves this still answers 1, so callers check Nstaves first.
    return std::clamp(stave, 1, std::max(m_nstaves, 1));
}

StaveTable::Range StaveTable::SystemOf(int stave) const {
    if (m_nstaves == 0) return {0, 0};
    int s = clamp(stave);
    int first = s;
    while (first > 1 && (*this)[first - 1].JoinNext) --first;
    int last = s;
    while (last < m_nstaves && (*this)[last].JoinNext) ++last;
    return {first, last};
}

StaveTable::Range StaveTable::BraceGroupOf(int stave) const {
    if (m_nstaves == 0) return {0, 0};
    int s = clamp(stave);
    int first = s;
    while (first > 1 && (*this)[first - 1].BraceNext) --first;
    int last = s;
    while (last < m_nstaves && (*this)[last].BraceNext) ++last;
    return {first, last};
}

int StaveTable::SystemSize(int stave) const {
    Range r = SystemOf(stave);
    return r.last - r.first + 1;
}

bool StaveTable::StartsSystem(int stave) const {
    if (stave <= 1) return true;
    if (stave > m_nstaves) return false;
    // A stave begins a system exactly when the stave above does not join to it.
    return !(*this)[stave - 1].JoinNext;
}

int StaveTable::SystemNumberOf(int stave) const {
    // Counts the system-ending staves above `stave`; for example, with JoinNext set on stave 1 but
    // not on stave 2, stave 3 is in system 2.
    int n = 1;
    int last = std::min(stave - 1, m_nstaves);
    for (int s = 1; s <= last; ++s)
        if (!(*this)[s].JoinNext) ++n;
    return n;
}

int StaveTable::FirstStaveOfSystem(int n) const {
    int system = 1;
    for (int s = 1; s <= m_nstaves; ++s) {
        if (system == n) return s;
        if (!(*this)[s].JoinNext) ++system;
    }
    // Reached when n exceeds the number of systems, and also when n is below 1, since the count
    // starts at 1 and only grows.
    return m_nstaves + 1;
}

int StaveTable::NumberOfSystems() const {
    if (m_nstaves == 0) return 0;
    int n = 1;
    // The last stave always ends the last system, whatever its JoinNext, so it is not tested.
    for (int s = 1; s < m_nstaves; ++s)
        if (!(*this)[s].JoinNext) ++n;
    return n;
}

int StaveTable::NumberOfPages() const {
    // The last stave's PageNum is taken as the page count.
    return m_nstaves == 0 ? 0 : (*this)[m_nstaves].PageNum;
}

int StaveTable::PrevSystemStave(int stave) const {
    Range sys = SystemOf(stave);
    if (sys.first <= 1) return 0;
    Range prev = SystemOf(sys.first - 1);
    // Keeps the position within the system; for example, with systems 1..3 and 4..5, stave 5 is
    // position 2 and maps to stave 2. The answer is 0 when the other system is too short.
    int s = stave - sys.first + prev.first;
    return s <= prev.last ? s : 0;
}

int StaveTable::NextSystemStave(int stave) const {
    Range sys = SystemOf(stave);
    if (sys.last >= m_nstaves) return 0;
    Range next = SystemOf(sys.last + 1);
    int s = stave - sys.first + next.first;
    return s <= next.last ? s : 0;
}

ScoreObject StaveTable::GetObject(int stave, int slot) const {
    // Stave 0 is accepted, and a copy is returned; the const read makes no block for an empty
    // slot.
    if (stave < 0 || stave > m_nstaves) return EmptyObject();
    const Stave& st = (*this)[stave];
    if (slot < 1 || slot > st.Nobjec) return EmptyObject();
    return st.Objects[slot];
}

void StaveTable::MoveStave(int stave, int dy) {
    if (stave < 0 || stave > m_nstaves) return;
    Stave& st = (*this)[stave];
    st.Ycoord += dy;
    st.MaxY += dy;
    st.MinY += dy;
    // Nobjec is a byte and may exceed the last slot, so the walk is capped at slot 251.
    int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        o.Y = static_cast<int16_t>(o.Y + dy);
        if (o.isNote()) {
            // The computed y values of the note's layout move with it.
            for (int off : {36, 40, 44, 48, 52}) o.setDataI16(off, static_cast<int16_t>(o.dataI16(off) + dy));
        }
    }
}

void StaveTable::ComputePartLinks() {
    for (int s = 1; s <= m_nstaves; ++s) {
        (*this)[s].NextInPart = 0;
        (*this)[s].PrevInPart = 0;
    }
    int n = 1;
    int s = 1;
    while (s <= m_nstaves) {
        Range sys = SystemOf(s);
        for (int k = sys.first; k <= sys.last; ++k) {
            Stave& st = (*this)[k];
            st.SystemPosition = static_cast<uint16_t>(k - sys.first + 1);
            st.SystemNumber = static_cast<uint16_t>(n);
            // The stave at the same position in the next system: for systems 1..3 and 4..6, stave
            // 2 has position 2 and links to 3 + 2 = 5, and stave 5 links back to it.
            int j = sys.last + st.SystemPosition;
            st.NextInPart = static_cast<uint16_t>(j <= m_nstaves ? j : 0);
            if (j >= 1 && j <= m_nstaves) (*this)[j].PrevInPart = static_cast<uint16_t>(k);
        }
        s = sys.last + 1;
        ++n;
    }
}

} // namespace nv

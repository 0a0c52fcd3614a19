// Column timing: every position of the performance gets its start time from the voices that
// pass through it, the later voice winning; and the upbeat offset for bar-aligned files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "playback/perform_work.h"

namespace nv {

namespace {

constexpr double kEps = 1e-9;

// Column times as a base per column plus offsets added to every column from some index on, so
// that moving a column and all later ones costs a logarithm rather than a pass over the rest.
class ColumnTimes {
public:
    explicit ColumnTimes(size_t n) : m_base(n, 0), m_set(n, 0), m_tree(n + 1, 0) {}

    bool isSet(size_t j) const { return m_set[j] != 0; }
    double time(size_t j) const { return m_set[j] ? m_base[j] + offset(j) : -1; }
    void set(size_t j, double t) {
        m_base[j] = t - offset(j);
        m_set[j] = 1;
    }
    // Moves column j and every later column that has a time by `delta`; later columns set
    // afterwards are placed from their own voices.
    void shiftFrom(size_t j, double delta) {
        // Before the first move every offset is zero, and the sums need not be made.
        if (j < m_firstShifted) m_firstShifted = j;
        for (size_t i = j + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += delta;
    }

private:
    double offset(size_t j) const {
        if (j < m_firstShifted) return 0;
        double sum = 0;
        for (size_t i = j + 1; i > 0; i -= i & (~i + 1)) sum += m_tree[i];
        return sum;
    }
    std::vector<double> m_base;
    std::vector<uint8_t> m_set;
    std::vector<double> m_tree;
    size_t m_firstShifted = SIZE_MAX; // no column before this one has moved
};

int stemOf(const PerformanceItem& it) {
    return it.Note.Stem == 1 ? 1 : 0;
}

void sortWhole(std::vector<PerformanceItem>& items) {
    // Sorting small keys and moving each item once is much faster than sorting the items.
    // Key, rank, part and stem packed into one number, compared at once.
    struct SortKey {
        uint64_t order;
        uint32_t index;
    };
    std::vector<SortKey> keys(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const PerformanceItem& it = items[i];
        const uint64_t rank = it.IsMarker ? (it.IsRepeatEnd ? 0 : 1) : 2;
        const uint64_t part = static_cast<uint16_t>(static_cast<int32_t>(it.PartNumber) + 32768);
        keys[i] = {(static_cast<uint64_t>(static_cast<uint32_t>(it.Key) ^ 0x80000000u) << 32) | (rank << 24) |
                       (part << 8) | static_cast<uint64_t>(stemOf(it)),
                   static_cast<uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    });
    // Position i takes the item now at keys[i].index; the permutation is applied cycle by cycle,
    // in place, so that no second list of items is needed.
    std::vector<bool> placed(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        if (placed[i]) continue;
        PerformanceItem held = std::move(items[i]);
        size_t j = i;
        for (;;) {
            placed[j] = true;
            size_t from = keys[j].index;
            if (from == i) {
                items[j] = std::move(held);
                break;
            }
            items[j] = std::move(items[from]);
            j = from;
        }
    }
}

// Sorts items[from, to) for the walk (see SortForWalk).
void sortSlice(std::vector<PerformanceItem>& items, size_t from, size_t to, std::vector<uint64_t>& keys,
               std::vector<PerformanceItem>& held) {
    // Key, rank, part, stem and the place in the list packed into one number, compared at once:
    // a slice never holds 2^20 items, and the place keeps the sort stable.
    const size_t n = to - from;
    keys.resize(n);
    bool sorted = true;
    for (size_t i = 0; i < n; ++i) {
        const PerformanceItem& it = items[from + i];
        const uint64_t rank = it.IsMarker ? (it.IsRepeatEnd ? 0 : 1) : 2;
        const uint64_t part = static_cast<uint16_t>(static_cast<int32_t>(it.PartNumber) + 32768);
        // 16 bits of x within the system, 2 of rank, 16 of part, 1 of stem, 20 of place.
        keys[i] = (static_cast<uint64_t>(static_cast<uint32_t>(it.Key) & 0xFFFFu) << 39) | (rank << 37) |
                  (part << 21) | (static_cast<uint64_t>(stemOf(it)) << 20) | i;
        if (i > 0 && keys[i] < keys[i - 1]) sorted = false;
    }
    if (sorted) return;
    std::sort(keys.begin(), keys.end());
    held.assign(items.begin() + static_cast<std::ptrdiff_t>(from),
                items.begin() + static_cast<std::ptrdiff_t>(to));
    for (size_t i = 0; i < n; ++i) items[from + i] = held[keys[i] & 0xFFFFFu];
}

} // namespace

void SortForWalk(std::vector<PerformanceItem>& items) {
    // At one position the markers come first, a repeat end before any other marker, so that a
    // repeat returns to before the notes at its start and a first-time bar is skipped whole.
    // Items come system by system, and a key orders by system first: each system's items are
    // sorted on their own, in a working list the size of a system. A list whose systems come
    // back, or a system of a million items, is sorted whole.
    const size_t n = items.size();
    std::vector<size_t> bounds{0};
    bool bySystem = true;
    for (size_t i = 1; i < n && bySystem; ++i) {
        const int32_t a = items[i - 1].Key >> 16, b = items[i].Key >> 16;
        if (a == b) continue;
        if (b < a) bySystem = false;
        bounds.push_back(i);
    }
    bounds.push_back(n);
    for (size_t k = 1; k < bounds.size() && bySystem; ++k)
        if (bounds[k] - bounds[k - 1] >= (size_t{1} << 20)) bySystem = false;
    if (!bySystem) {
        sortWhole(items);
        return;
    }
    std::vector<uint64_t> keys;
    std::vector<PerformanceItem> held;
    for (size_t k = 1; k < bounds.size(); ++k) sortSlice(items, bounds[k - 1], bounds[k], keys, held);
}

void PerformWork::columnTiming() {
    // 1. By key, then part and stem; the walk's order, in which markers come first at a key.
    std::vector<PerformanceItem>& items = out.items;
    SortForWalk(items);
    const size_t n = items.size();

    // 2. One column per key of the notes, rests and markers.
    std::vector<TimeColumn>& cols = out.columns;
    cols.clear();
    cols.reserve(n);            // at most one column an item; room never written costs no memory
    std::vector<bool> hasSound; // the column has a note or rest, not just a marker
    std::vector<bool> opened;   // a note or rest has given the column its downbeat
    int maxPart = 0;
    for (size_t i = 0; i < n; ++i) {
        const PerformanceItem& it = items[i];
        maxPart = std::max<int>(maxPart, it.PartNumber);
        if (it.Kind != 0) continue;
        if (cols.empty() || cols.back().Key != it.Key) {
            TimeColumn c;
            c.Key = it.Key;
            cols.push_back(c);
            hasSound.push_back(false);
            opened.push_back(false);
        }
        size_t j = cols.size() - 1;
        if (it.IsMarker) continue;
        TimeColumn& c = cols[j];
        if (!hasSound[j]) {
            c.Longest = c.Shortest = it.OwnLength;
            hasSound[j] = true;
        } else {
            c.Longest = std::max(c.Longest, it.OwnLength);
            c.Shortest = std::min(c.Shortest, it.OwnLength);
        }
        if (!opened[j]) {
            c.Downbeat = it.Downbeat;
            opened[j] = true;
        }
    }
    const size_t C = cols.size();
    ColumnTimes times(C);

    // 3.
    if (C >= 2) times.set(0, 0);

    // The column of a key: the first at or after it. Asked for keys in rising order it moves
    // forward a column at a time; a key before the last one asked for is searched for.
    size_t cursor = 0;
    auto columnOf = [&](PositionKey key) {
        if (cursor > 0 && (cursor >= C || cols[cursor - 1].Key >= key))
            cursor = static_cast<size_t>(
                std::lower_bound(cols.begin(), cols.end(), key,
                                 [](const TimeColumn& col, PositionKey k) { return col.Key < k; }) -
                cols.begin());
        while (cursor < C && cols[cursor].Key < key) ++cursor;
        return cursor;
    };

    // 4. Each voice in turn: a column starts no earlier than the voice reaching it.
    // Each part's notes, rests and markers in key order: a stable bucketing of the key order by part.
    std::vector<uint32_t> start(static_cast<size_t>(maxPart) + 2, 0);
    for (const PerformanceItem& it : items)
        if (it.Kind == 0) ++start[static_cast<size_t>(std::max<int>(it.PartNumber, 0)) + 1];
    for (size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    std::vector<uint32_t> byPart(start.back());
    for (size_t i = 0; i < n; ++i)
        if (items[i].Kind == 0)
            byPart[start[static_cast<size_t>(std::max<int>(items[i].PartNumber, 0))]++] =
                static_cast<uint32_t>(i);
    int part = -1;
    double prevTime = 0, prevLength = 0;
    PositionKey prevKey = 0;
    bool started = false;
    for (uint32_t i : byPart) {
        const PerformanceItem& it = items[i];
        if (it.Kind != 0) continue;
        if (it.PartNumber != part) {
            part = it.PartNumber;
            prevTime = prevLength = 0;
            started = false;
        }
        const size_t j = columnOf(it.Key);
        if (!started || it.Key > prevKey) {
            double d = prevTime + prevLength;
            if (!times.isSet(j))
                times.set(j, d);
            else if (times.time(j) < d - kEps)
                times.shiftFrom(j, d - times.time(j));
            prevTime = times.time(j);
            prevLength = it.OwnLength;
            prevKey = it.Key;
            started = true;
        } else {
            prevLength = std::max(prevLength, it.OwnLength);
        }
    }

    // 5. Positions further right start later.
    for (size_t j = 1; j < C; ++j) {
        double before = times.time(j - 1);
        double t = times.time(j);
        if (t < before + kEps) times.shiftFrom(j, before + cols[j - 1].Shortest - t);
    }
    for (size_t j = 0; j < C; ++j) cols[j].Time = std::max(times.time(j), 0.0);

    // 6. Items take their column's time; signatures and barlines the next column's.
    double endTime = C ? cols.back().Time + cols.back().Longest : 0;
    std::vector<uint32_t>().swap(byPart);
    cursor = 0;
    for (size_t i = 0; i < n; ++i) {
        PerformanceItem& it = items[i];
        const size_t j = columnOf(it.Key);
        if (it.Kind == 0) { // every note, rest and marker has a column of its own key
            it.Start = cols[j].Time;
            it.Downbeat = cols[j].Downbeat;
        } else {
            it.Start = j < C ? cols[j].Time : endTime;
            it.Downbeat = false;
        }
    }
}

void PerformWork::upbeatOffset() {
    out.startOffset = 0;
    const PlayStave* st = stave(first);
    if (!st) return;
    const int part = 2 * (systemPosition[static_cast<size_t>(first)] - 1) + 1;
    std::vector<const PerformanceItem*> voice;
    for (const PerformanceItem& it : out.items)
        if (it.PartNumber == part && it.Kind == 0 && !it.IsMarker) voice.push_back(&it);
    std::stable_sort(voice.begin(), voice.end(),
                     [](const PerformanceItem* a, const PerformanceItem* b) { return a->Key < b->Key; });
    if (voice.empty()) return;

    // The first barline right of the first note, and the first note after it.
    const int sys = systemNumber[static_cast<size_t>(first)];
    PositionKey barKey = 0;
    bool found = false;
    for (const PlayObject& o : st->objects) {
        PositionKey k = MakePositionKey(sys, o.X);
        if (o.Type == ObjectType::Barline && k > voice.front()->Key) {
            barKey = k;
            found = true;
            break;
        }
    }
    if (!found) return;
    const PerformanceItem* note = nullptr;
    for (const PerformanceItem* it : voice)
        if (it->Key > barKey) {
            note = it;
            break;
        }
    if (!note) return;

    // The bar length of the first time signature before it; none: no offset.
    const PerformanceItem* time = nullptr;
    for (const PerformanceItem& it : out.items)
        if (it.Kind == 2 && it.Key < note->Key && (!time || it.Key < time->Key)) time = &it;
    if (!time || time->BarLength <= 0) return;
    // A first bar longer than a bar would give a negative offset: it is taken modulo the bar.
    double offset = std::fmod(time->BarLength - note->Start, time->BarLength);
    if (offset < 0) offset += time->BarLength;
    if (offset < kEps || time->BarLength - offset < kEps) offset = 0;
    out.startOffset = offset;
}

} // namespace nv

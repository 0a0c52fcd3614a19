// Getting the copied staves ready for collection: voices, barlines on every stave, bar-long
// rests, aligned columns, staccato on whole chords and the notes a tremolo plays.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/score.h"
#include "playback/perform_work.h"

namespace nv {

namespace {

constexpr uint8_t kBarRestGlyph = 137;

// The order of a stave's objects, as the stave tidy keeps it: by x, accidentals ten units and
// octave signs twenty units early, repeat ends five; then accidentals first; then from the top.
int sortKey(const PlayObject& o) {
    int key = o.X;
    if (o.Type == ObjectType::Accidental) key -= 10;
    if (o.Type == ObjectType::Barline && o.barline.Style == 3) key -= 5;
    if (o.Glyph == 146 || o.Glyph == 165 || o.Glyph == 242) key -= 20;
    return key;
}

bool readingOrder(const PlayObject& a, const PlayObject& b) {
    int ka = sortKey(a), kb = sortKey(b);
    if (ka != kb) return ka < kb;
    bool accA = a.Type == ObjectType::Accidental, accB = b.Type == ObjectType::Accidental;
    if (accA != accB) return accA;
    return a.Y < b.Y;
}

// Candidates for the first column of a bar: heads of ordinary notes and of rests shorter than a
// semibreve (a semibreve rest stands in the middle of its bar, not at its start).
bool startsColumn(const PlayObject& o) {
    if (o.Type != ObjectType::Note || o.FixedLength >= 0) return false;
    if (o.note.Rest) return o.note.Duration >= 2;
    return o.note.Size != 1 && o.note.Size != 5;
}

// Makes a rest last exactly `length` crotchets: the largest note value not longer than that,
// with the duration ratio that makes it exact where one fits.
void makeBarRest(PlayObject& o, double length) {
    int duration = 0;
    while (duration < 7 && NoteValue(duration) > length) ++duration;
    o.Type = ObjectType::Note;
    o.note = PlayNote{};
    o.note.Rest = 1;
    o.note.Stem = 2;
    o.note.Duration = static_cast<uint8_t>(duration);
    // length = value × d / n, in whole 64ths of a crotchet.
    long num = std::lround(length * 64), den = std::lround(NoteValue(duration) * 64);
    long g = std::gcd(num, den);
    if (g > 0 && num / g <= 255 && den / g <= 255 && num != den) {
        o.note.DurModDen = static_cast<uint8_t>(num / g);
        o.note.DurModNum = static_cast<uint8_t>(den / g);
    }
    o.FixedLength = length;
}

} // namespace

namespace {

// Two parts: at some x, notes with both stem directions, or a rest beside notes. `heads` holds
// (x, 1 up / 2 down / 4 rest) and is sorted here.
bool twoPartsOfHeads(std::vector<std::pair<int, int>>& heads) {
    if (!std::is_sorted(heads.begin(), heads.end())) std::sort(heads.begin(), heads.end());
    for (size_t i = 0; i < heads.size();) {
        int kinds = 0;
        size_t j = i;
        for (; j < heads.size() && heads[j].first == heads[i].first; ++j) kinds |= heads[j].second;
        if (kinds == 3 || kinds > 4) return true;
        i = j;
    }
    return false;
}

int headKind(bool rest, int stem) {
    if (rest) return 4;
    return stem <= 1 ? (stem == 0 ? 1 : 2) : 0;
}

// The heads of one stave, kept from stave to stave so that no list is made for each.
std::vector<std::pair<int, int>>& headList() {
    thread_local std::vector<std::pair<int, int>> heads;
    heads.clear();
    return heads;
}

} // namespace

bool StaveHasTwoParts(const Stave& stave) {
    std::vector<std::pair<int, int>>& heads = headList();
    for (int k = 1; k <= std::min<int>(stave.Nobjec, kSlots - 1); ++k) {
        const ScoreObject& o = stave.Objects[k];
        if (o.Type != ObjectType::Note) continue;
        int stem = o.note.Stem == 3 ? (o.note.Pitch >= 0 ? 1 : 0) : o.note.Stem;
        if (int kind = headKind(o.note.Rest, stem))
            heads.emplace_back(int{o.X}, kind); // X by value: unaligned
    }
    return twoPartsOfHeads(heads);
}

bool PerformWork::twoPartsOf(const PlayStave& st) {
    std::vector<std::pair<int, int>>& heads = headList();
    for (const PlayObject& o : st.objects)
        if (o.Type == ObjectType::Note)
            if (int kind = headKind(o.note.Rest, o.note.Stem)) heads.emplace_back(o.X, kind);
    return twoPartsOfHeads(heads);
}

void PerformWork::assignRestVoices(PlayStave& st) {
    // The first note (in reading order) at each x.
    std::vector<std::pair<int, size_t>> notes;
    for (size_t i = 0; i < st.objects.size(); ++i)
        if (st.objects[i].isNote()) notes.emplace_back(st.objects[i].X, i);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (PlayObject& r : st.objects) {
        if (!r.isRest()) continue;
        auto it = std::lower_bound(notes.begin(), notes.end(), r.X,
                                   [](const std::pair<int, size_t>& n, int x) { return n.first < x; });
        bool lower;
        if (it != notes.end() && it->first == r.X) {
            PlayObject& note = st.objects[it->second];
            // Below the note's head (or level with it) the rest is the lower voice.
            lower = r.Y >= note.Y;
            if (note.note.Duration <= 1)
                note.note.Stem = lower ? 0 : 1; // a stemless note takes the other voice
        } else {
            lower = r.Y > st.Ycoord;
        }
        r.note.Stem = lower ? 1 : 0;
    }
}

void PerformWork::copySystemBarlines(int top, int bottom) {
    const PlayStave& head = *stave(top);
    for (int k = top + 1; k <= bottom; ++k) {
        PlayStave& st = *stave(k);
        std::vector<int> have; // x of the stave's own barlines, sorted
        for (const PlayObject& o : st.objects)
            if (o.Type == ObjectType::Barline) have.push_back(o.X);
        std::sort(have.begin(), have.end());
        bool added = false;
        for (const PlayObject& b : head.objects) {
            if (b.Type != ObjectType::Barline) continue;
            auto at = std::lower_bound(have.begin(), have.end(), b.X);
            if (at != have.end() && *at == b.X) continue;
            have.insert(at, b.X);
            PlayObject copy = b;
            copy.Y = static_cast<int16_t>(st.Ycoord);
            copy.Slot = 0;
            st.objects.push_back(copy);
            added = true;
        }
        if (!added) continue;
        std::stable_sort(st.objects.begin(), st.objects.end(), readingOrder);
        st.TremoloPartners.assign(st.objects.size(), false);
        st.reindex();
    }
}

void PerformWork::prepareFullBarRests(int from, int to) {
    if (from > to) return;
    std::vector<int>& cols = m_columnXs;
    systemXs(systemFirst(from), systemLast(from), startsColumn, cols);
    for (int s = from; s <= to; ++s) {
        PlayStave& st = *stave(s);
        const InForce& start = inForce[static_cast<size_t>(s)];
        bool hasTime = start.hasTime;
        double barLength = start.barLength;
        int count = 0;
        int semibreve = -1, barRest = -1;
        int prevBarX = 0;
        for (size_t i = 0; i < st.objects.size(); ++i) {
            PlayObject& o = st.objects[i];
            switch (o.Type) {
            case ObjectType::Timesig:
                hasTime = true;
                barLength = BarLengthOf(o.timesig);
                break;
            case ObjectType::Note:
                ++count;
                if (o.note.Rest && o.note.Duration == 1) semibreve = static_cast<int>(i);
                break;
            case ObjectType::Tilde:
                if (o.Glyph == kBarRestGlyph) barRest = static_cast<int>(i);
                break;
            case ObjectType::Barline: {
                int target = -1;
                int bars = 1;
                if (count == 1 && semibreve >= 0) {
                    target = semibreve;
                } else if (count == 0 && barRest >= 0) {
                    target = barRest;
                    const PlayObject& sym = st.objects[static_cast<size_t>(barRest)];
                    int shown = sym.tilde.Bars;
                    bars = in.timingOnly ? 1 : std::max(shown, 1);
                }
                if (target >= 0) {
                    if (!hasTime) {
                        hasTime = true;
                        barLength = 4;
                        assumedFourFour = true;
                    }
                    PlayObject& rest = st.objects[static_cast<size_t>(target)];
                    makeBarRest(rest, barLength * bars);
                    // It starts with the bar's first column.
                    int firstX = o.X - 10;
                    auto it = std::upper_bound(cols.begin(), cols.end(), prevBarX);
                    if (it != cols.end() && *it < o.X) firstX = *it;
                    rest.X = static_cast<int16_t>(firstX);
                }
                count = 0;
                semibreve = barRest = -1;
                prevBarX = o.X;
                break;
            }
            default:
                break;
            }
        }
    }
}

void PerformWork::systemXs(int top, int bottom, bool (*wanted)(const PlayObject&),
                           std::vector<int>& xs) const {
    xs.clear();
    for (int s = top; s <= bottom; ++s)
        if (const PlayStave* st = stave(s))
            for (const PlayObject& o : st->objects)
                if (wanted(o)) xs.push_back(o.X);
    if (!std::is_sorted(xs.begin(), xs.end())) std::sort(xs.begin(), xs.end());
}

bool PerformWork::barHasNotes(int s, int fromX, int toX) {
    // Every note and rest of the system counts, bar-long rests included, so that a bar is filled
    // by one voice only when no stave has anything in it.
    if (m_contentSystem != systemNumber[static_cast<size_t>(s)]) {
        m_contentSystem = systemNumber[static_cast<size_t>(s)];
        systemXs(
            systemFirst(s), systemLast(s), [](const PlayObject& o) { return o.Type == ObjectType::Note; },
            m_contentXs);
    }
    auto it = std::upper_bound(m_contentXs.begin(), m_contentXs.end(), fromX);
    return it != m_contentXs.end() && *it < toX;
}

void PerformWork::propagateStaccato(int top, int bottom) {
    // A chord (notes at one x with one stem direction) takes the staccato of its first note
    // that has one.
    for (int s = top; s <= bottom; ++s) {
        PlayStave& st = *stave(s);
        std::vector<size_t>& chord = m_chord;
        chord.clear();
        for (size_t i = 0; i < st.objects.size(); ++i)
            if (st.objects[i].isNote()) chord.push_back(i);
        auto before = [&](size_t a, size_t b) {
            const PlayObject& x = st.objects[a];
            const PlayObject& y = st.objects[b];
            return x.X != y.X ? x.X < y.X : x.note.Stem < y.note.Stem;
        };
        if (!std::is_sorted(chord.begin(), chord.end(), before))
            std::stable_sort(chord.begin(), chord.end(), before);
        for (size_t i = 0; i < chord.size();) {
            size_t j = i;
            uint8_t stacc = 0;
            const PlayObject& head = st.objects[chord[i]];
            for (; j < chord.size() && st.objects[chord[j]].X == head.X &&
                   st.objects[chord[j]].note.Stem == head.note.Stem;
                 ++j)
                if (!stacc) stacc = st.objects[chord[j]].note.Stacc;
            if (stacc)
                for (size_t k = i; k < j; ++k) st.objects[chord[k]].note.Stacc = stacc;
            i = j;
        }
    }
}

void PerformWork::alignSystem(int top, int bottom) {
    if (in.proximity <= 0) return; // only equal x's would group: nothing moves
    std::vector<PlayObject*>& heads = m_heads;
    heads.clear();
    for (int s = top; s <= bottom; ++s) {
        PlayStave* st = stave(s);
        if (!st) continue;
        for (PlayObject& o : st->objects) {
            if (o.Type != ObjectType::Note) continue;
            bool grace = !o.note.Rest && (o.note.Size == 1 || o.note.Size == 5);
            if (grace && !in.withGrace) continue;
            heads.push_back(&o);
        }
    }
    auto byX = [](const PlayObject* a, const PlayObject* b) { return a->X < b->X; };
    if (!std::is_sorted(heads.begin(), heads.end(), byX)) std::stable_sort(heads.begin(), heads.end(), byX);
    size_t i = 0;
    while (i < heads.size()) {
        size_t j = i + 1;
        long sum = heads[i]->X;
        while (j < heads.size() && heads[j]->X - heads[j - 1]->X <= in.proximity) sum += heads[j++]->X;
        auto x = static_cast<int16_t>(std::lround(static_cast<double>(sum) / static_cast<double>(j - i)));
        for (size_t k = i; k < j; ++k) heads[k]->X = x;
        i = j;
    }
}

void PerformWork::markTremoloPartners(int top, int bottom) {
    // A beam tremolo sounds from its first note: the partner's chord, and the rest of the first
    // note's chord, do not sound by themselves.
    auto markChord = [](PlayStave& st, int x, int stem, int except) {
        for (size_t k = 0; k < st.objects.size(); ++k)
            if (static_cast<int>(k) != except && st.objects[k].isNote() && st.objects[k].X == x &&
                st.objects[k].note.Stem == stem)
                st.TremoloPartners[k] = true;
    };
    for (int s = top; s <= bottom; ++s) {
        PlayStave& st = *stave(s);
        for (size_t i = 0; i < st.objects.size(); ++i) {
            const PlayObject& o = st.objects[i];
            if (!o.isNote() || o.note.BeamOn == 0) continue;
            int ps = st.index + (o.note.BeamOnUp ? -1 : o.note.BeamOnDown ? 1 : 0);
            PlayStave* other = stave(ps);
            if (!other) continue;
            int pos = other->positionOfSlot(o.note.BeamOn);
            if (pos < 0) continue;
            const PlayObject& p = other->objects[static_cast<size_t>(pos)];
            if (!p.isNote() || !p.note.BeamBack || !p.note.Tremulobars || !p.note.BeamStemA) continue;
            markChord(*other, p.X, p.note.Stem, -1);
            markChord(st, o.X, o.note.Stem, static_cast<int>(i));
        }
    }
}

} // namespace nv

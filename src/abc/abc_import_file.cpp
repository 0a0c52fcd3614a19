#include "abc/abc_import_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>
#include <vector>

#include "abc/abc_reflow.h"
#include "abc/abc_voices.h"
#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "layout/tuplet_marks.h"
#include "layout/words_place.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/pipe_music.h"

namespace nv::abc {

namespace {

// The warnings of an import are shown at every user level (unless silenced).
constexpr int kEveryLevel = 5;

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) &&
           std::filesystem::equivalent(a, b, ec);
}

// Chord symbols and annotations above a stave: where each starts and ends, and how high it stands.
struct AboveText {
    int stave = 0;
    int x = 0, right = 0;
    int top = 0, bottom = 0;
};

// Room left between two texts above a stave, in page units; the most pieces a text is kept in.
constexpr int kTextGap = 6;
constexpr int kMostPieces = 8;

// The width of a text in a sans-serif bold face, a little over: capitals and wide letters near an
// em, narrow ones a third. An em is the point size times 4/3 page units.
int AboveTextWidth(const std::string& cp1252, int points) {
    double ems = 0;
    for (unsigned char c : cp1252) {
        if (c == 'M' || c == 'W' || c == 'm' || c == 'w')
            ems += 0.9;
        else if (std::isupper(c))
            ems += 0.74;
        else if (std::strchr("ijlft.,;:'!|I ()[]/-r", c) && c != 0)
            ems += 0.36;
        else
            ems += 0.6;
    }
    return static_cast<int>(std::ceil(ems * points * 4.0 / 3.0));
}

// The texts standing over the staves of a system (not the title and composer, held meanwhile),
// by stave, left to right.
std::vector<AboveText> textsAbove(const Score& score, StaveTable::Range sys) {
    std::vector<AboveText> out;
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = score.staves[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text ||
                (o.text.TextFlags & (textflag::Continuation | textflag::Immobile)))
                continue;
            if (o.Y >= st.Ycoord - 16 || o.Y < st.Ycoord - 120) continue;
            std::string text = o.text.Piece.str();
            for (int j = o.text.NextPiece, pieces = 0; j > k && j <= n && pieces < kMostPieces;
                 j = st.Objects[j].text.NextPiece, ++pieces)
                text += st.Objects[j].text.Piece.str();
            const FontRecord& f = score.fonts[o.text.FontNumber];
            out.push_back(
                {s, o.X, o.X + AboveTextWidth(text, f.Size), o.Y, o.Y + (f.Size > 0 ? f.Size : 12) * 4 / 3});
        }
    }
    std::sort(out.begin(), out.end(), [](const AboveText& a, const AboveText& b) {
        return std::tie(a.stave, a.x) < std::tie(b.stave, b.x);
    });
    return out;
}

// Moves everything of the system from `from` on right by dx; a line's ends each by where it stands.
void shiftFrom(Score& score, StaveTable::Range sys, int from, int dx) {
    auto clampX = [](long x) { return static_cast<int16_t>(std::clamp<long>(x, -32768, 32767)); };
    for (int s = sys.first; s <= sys.last; ++s) {
        Stave& st = score.staves[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing || (o.isTextPiece() && (o.text.TextFlags & textflag::Immobile)))
                continue;
            if (o.Type == ObjectType::Line) {
                const int end = o.X + o.line.Dx;
                const int x1 = o.X >= from ? o.X + dx : o.X, x2 = end >= from ? end + dx : end;
                o.X = clampX(x1);
                o.line.Dx = clampX(x2 - x1);
            } else if (o.X >= from) {
                o.X = clampX(o.X + dx);
            }
        }
    }
}

// Where the column of notes a text stands over begins: its accidentals and grace notes with it, the
// column before not.
int columnStart(const Score& score, StaveTable::Range sys, int x) {
    int note = x, nearest = 7;
    for (int s = sys.first; s <= sys.last; ++s)
        for (int k = 1; k <= score.staves[s].Nobjec; ++k) {
            const ScoreObject& o = score.staves[s].Objects[k];
            if (o.isNote() && std::abs(o.X - x) < nearest) nearest = std::abs(o.X - x), note = o.X;
        }
    int before = note - 13;
    for (int s = sys.first; s <= sys.last; ++s)
        for (int k = 1; k <= score.staves[s].Nobjec; ++k) {
            const ScoreObject& o = score.staves[s].Objects[k];
            if ((o.isNote() || o.Type == ObjectType::Barline) && o.X < note - 2)
                before = std::max<int>(before, o.X);
        }
    return before + 1;
}

// Makes room where a text above a stave meets the next at its height (their music moves apart),
// and where the last runs past the end of its stave's music. Answers whether anything moved.
bool makeRoomForTexts(Score& score, StaveTable::Range sys) {
    bool moved = false;
    for (int round = 0; round < 256; ++round) {
        const std::vector<AboveText> texts = textsAbove(score, sys);
        bool any = false;
        for (size_t i = 0; i < texts.size() && !any; ++i) {
            const AboveText& a = texts[i];
            for (size_t j = i + 1; j < texts.size() && !any; ++j) {
                const AboveText& b = texts[j];
                if (b.stave != a.stave || b.x >= a.right + kTextGap / 2) break;
                // Texts of one column, or at other heights, do not meet this way.
                if (b.x <= a.x || b.top >= a.bottom || a.top >= b.bottom) continue;
                shiftFrom(score, sys, columnStart(score, sys, b.x), a.right + kTextGap - b.x);
                any = true;
            }
        }
        // The end of the stave: its last object (the barline) after the texts.
        for (int s = sys.first; s <= sys.last && !any; ++s) {
            int end = 0, reach = 0;
            const Stave& st = score.staves[s];
            for (int k = 1; k <= st.Nobjec; ++k)
                if (st.Objects[k].Type != ObjectType::Nothing && !st.Objects[k].isTextPiece())
                    end = std::max<int>(end, st.Objects[k].X);
            for (const AboveText& a : texts)
                if (a.stave == s) reach = std::max(reach, a.right);
            if (end && reach > end) {
                shiftFrom(score, sys, end, reach - end);
                any = true;
            }
        }
        if (!any) break;
        moved = true;
    }
    return moved;
}

void setRight(StaveTable& t, StaveTable::Range sys, int right) {
    for (int s = sys.first; s <= sys.last; ++s) t[s].RightX = static_cast<int16_t>(right);
}

// Where the music of a system ends (not counting the title and composer above its first stave).
int musicEnd(const StaveTable& t, StaveTable::Range sys, int start, bool& notes) {
    int end = start;
    for (int s = sys.first; s <= sys.last; ++s)
        for (int k = 1; k <= t[s].Nobjec; ++k) {
            const ScoreObject& o = t[s].Objects[k];
            if (o.Type == ObjectType::Nothing || (o.isTextPiece() && o.Y < t[s].Ycoord - kPageWordsAbove))
                continue;
            notes = notes || o.isNote();
            end = std::max<int>(end, o.X);
        }
    return end;
}

// A system whose music ends with a note and no barline after it, once justified, has that note
// at the margin and its words past it: the music is drawn closer together from `start` so that
// the note keeps a head's room and its syllables end at the margin.
void roomAfterLastNote(Score& score, StaveTable::Range sys, int start) {
    StaveTable& t = score.staves;
    const int right = t[sys.first].RightX;
    int last = start, reach = 0;
    bool barline = false;
    for (int s = sys.first; s <= sys.last; ++s)
        for (int k = 1; k <= t[s].Nobjec; ++k) {
            const ScoreObject& o = t[s].Objects[k];
            if (o.Type == ObjectType::Nothing || o.isTextPiece()) continue;
            if (o.X > last || (o.X == last && o.Type == ObjectType::Barline)) {
                last = o.X;
                barline = o.Type == ObjectType::Barline;
            }
        }
    if (barline || last <= start) return;
    reach = last + 16;
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = t[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text ||
                (o.text.TextFlags & (textflag::Continuation | textflag::Immobile)) || o.Y <= st.Ycoord + 16)
                continue;
            std::string text = o.text.Piece.str();
            for (int j = o.text.NextPiece, pieces = 0; j > k && j <= n && pieces < kMostPieces;
                 j = st.Objects[j].text.NextPiece, ++pieces)
                text += st.Objects[j].text.Piece.str();
            reach = std::max(reach, o.X + AboveTextWidth(text, score.fonts[o.text.FontNumber].Size));
        }
    }
    if (reach <= right) return;
    const double f = double(right - (reach - last) - start) / double(last - start);
    if (f <= 0.5) return;
    auto along = [&](int x) {
        return x <= start ? x : start + static_cast<int>(std::lround((x - start) * f));
    };
    for (int s = sys.first; s <= sys.last; ++s) {
        Stave& st = t[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing || (o.isTextPiece() && (o.text.TextFlags & textflag::Immobile)))
                continue;
            if (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)) continue;
            if (o.Type == ObjectType::Line) {
                const int x2 = along(o.X + o.line.Dx);
                o.X = static_cast<int16_t>(along(o.X));
                o.line.Dx = static_cast<int16_t>(std::max(1, x2 - o.X));
            } else if (o.Type == ObjectType::Hairpin) {
                const int x2 = along(o.X + o.hairpin.Dx);
                o.X = static_cast<int16_t>(along(o.X));
                o.hairpin.Dx = static_cast<int16_t>(std::max(1, x2 - o.X));
            } else {
                o.X = static_cast<int16_t>(along(o.X));
            }
        }
    }
}

// Every system but the last justified to the margin; the last spread as the others are. The
// music is stretched from where it starts, so the neatened spacing keeps its proportions and the
// clef, key and meter their places. Chord symbols and annotations get the room they need first
// (the neaten spaces notes by their timing alone).
void layOutSystems(Score& score, UserDialogs& ui, const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    LayoutHooks hooks; // a new score: nothing to undo, nothing to mark
    const StaveTable::Range last = t.SystemOf(t.Nstaves());
    for (int s = 1; s < last.first;) {
        const StaveTable::Range sys = t.SystemOf(s);
        const int start = SystemMusicStartX(t, sys.first, sys.last, metrics);
        // Room made, then squeezed back to the margin with the rest: a few rounds settle it.
        for (int round = 0; round < 4 && makeRoomForTexts(score, sys); ++round)
            Justify(score, sys.first, start, false, ui, hooks);
        Justify(score, sys.first, start, false, ui, hooks);
        roomAfterLastNote(score, sys, start);
        s = sys.last + 1;
    }

    // The last system: its music spread as the others' is, its staves ending where it ends.
    const int start = SystemMusicStartX(t, last.first, last.last, metrics);
    bool notes = false;
    const int end = musicEnd(t, last, start, notes);
    const int right = t[last.first].RightX;
    if (!notes || end <= start) return;
    int target = std::min(right, start + static_cast<int>(std::lround((end - start) * kNaturalSpread)));
    if (end < right) {
        setRight(t, last, target);
        Justify(score, last.first, start, false, ui, hooks);
    }
    // Room for its texts widens it, up to the margin.
    for (int round = 0; round < 4 && makeRoomForTexts(score, last); ++round) {
        bool any = false;
        target = std::min(right, std::max(target, musicEnd(t, last, start, any)));
        setRight(t, last, target);
        Justify(score, last.first, start, false, ui, hooks);
    }
    if (end >= right && target == right) {
        roomAfterLastNote(score, last, start);
        return;
    }
    // Where the music ends with its barline, the staves end with it.
    int after = 0, barline = 0;
    for (int s = last.first; s <= last.last; ++s)
        for (int k = 1; k <= t[s].Nobjec; ++k) {
            const ScoreObject& o = t[s].Objects[k];
            if (o.Type == ObjectType::Barline)
                barline = std::max<int>(barline, o.X);
            else if (o.Type != ObjectType::Nothing && !o.isTextPiece())
                after = std::max<int>(after, o.X);
        }
    const int ends = barline >= after && barline > start ? barline : right;
    setRight(t, last, ends);
    roomAfterLastNote(score, last, start);
}

} // namespace

AbcImportOptions NewScoreImportOptions(const NewScoreDefaults& defaults) {
    AbcImportOptions options;
    options.page = defaults.page;
    options.staveSize = ClampStvSiz(defaults.stvSiz);
    return options;
}

AbcImportResult ConvertTuneForPage(const std::vector<std::string>& tune, const AbcImportOptions& options) {
    if (HasSeveralVoices(tune)) return ConvertVoicedTune(tune, options, !options.keepLines);
    return ConvertOneVoice(options.keepLines ? tune : ReflowLines(tune, options), options);
}

void LayOutImportedPage(Score& score, UserDialogs& ui, const GlyphMetrics& metrics, int chordFont) {
    StaveTable& t = score.staves;
    if (t.Nstaves() < 1) return;
    // The title and composer belong to the page, not to the music under them: they keep their
    // places while the systems are justified (held as texts fixed to the page meanwhile).
    // They stand over the first stave, above its music and above any ending's bracket (whose
    // number stands under the bracket's line).
    Stave& first = t[1];
    int top = first.Ycoord - kPageWordsAbove;
    for (int k = 1; k <= first.Nobjec; ++k)
        if (first.Objects[k].Type == ObjectType::Line) top = std::min<int>(top, first.Objects[k].Y);
    std::vector<int> held;
    for (int k = 1; k <= first.Nobjec; ++k) {
        ScoreObject& o = first.Objects[k];
        // A chord symbol set high over a note's ornaments is music, not one of these.
        if (o.isTextPiece() && !(o.text.TextFlags & textflag::Immobile) && o.Y < top &&
            (!chordFont || o.text.FontNumber != chordFont)) {
            o.text.TextFlags |= textflag::Immobile;
            held.push_back(k);
        }
    }
    // A hairpin keeps to the notes (or barlines) its ends stand at, however the music between
    // them is spread: justifying moves its start but keeps its length.
    struct HairpinEnd {
        int stave, slot, end, anchor, offset; // end 0 its X, 1 its X + Dx
    };
    std::vector<HairpinEnd> pinned;
    for (int s = 1; s <= t.Nstaves(); ++s) {
        const Stave& st = t[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& h = st.Objects[k];
            if (h.Type != ObjectType::Hairpin) continue;
            for (int end = 0; end < 2; ++end) {
                const int x = h.X + (end ? h.hairpin.Dx : 0);
                int best = 0;
                for (int j = 1; j <= n; ++j) {
                    const ScoreObject& o = st.Objects[j];
                    if ((o.Type == ObjectType::Note || o.Type == ObjectType::Barline) &&
                        std::abs(o.X - x) <= 16 &&
                        (!best || std::abs(o.X - x) < std::abs(st.Objects[best].X - x)))
                        best = j;
                }
                // One drawn to a note stands on it (the respacing by durations may have moved it
                // a few units off); one ending by a barline keeps its distance.
                if (best)
                    pinned.push_back(
                        {s, k, end, best,
                         st.Objects[best].Type == ObjectType::Note ? 0 : x - st.Objects[best].X});
            }
        }
    }
    layOutSystems(score, ui, metrics);
    for (int k : held) first.Objects[k].text.TextFlags &= static_cast<uint8_t>(~textflag::Immobile);
    for (const HairpinEnd& p : pinned) {
        Stave& st = t[p.stave];
        ScoreObject& h = st.Objects[p.slot];
        const int x = st.Objects[p.anchor].X + p.offset;
        const int other = p.end ? h.X : h.X + h.hairpin.Dx;
        if (p.end == 0) h.X = static_cast<int16_t>(std::clamp(x, 0, 30000));
        const int sign = h.hairpin.Dx < 0 ? -1 : 1;
        h.hairpin.Dx = static_cast<int16_t>(sign * std::max(8, sign * (p.end ? x - other : other - h.X)));
    }
    // An ending's bracket (a line with its legs down) ends where its stave ends, however the
    // music under it was spread.
    for (int s = 1; s <= t.Nstaves(); ++s) {
        Stave& st = t[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Line && o.line.LegDirection == 1 && o.X + o.line.Dx > st.RightX)
                o.line.Dx = static_cast<int16_t>(std::max(10, st.RightX - o.X));
        }
    }
}

namespace {

// Messages of a layout that may be undone are not the user's to read.
class QuietDialogs : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

} // namespace

void MakeRoomOnImportedPages(Score& score, const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    if (N < 1) return;
    std::vector<Stave> placed;
    for (int s = 0; s <= N; ++s) placed.push_back(t[s]);
    const int pages = t[N].PageNum;
    QuietDialogs quiet;
    if (RepaginateMakingRoom(score, MusicHeightUnits(score), quiet, metrics) > pages)
        for (int s = 0; s <= N; ++s) t[s] = placed[static_cast<size_t>(s)];
}

void NeatenImportedScore(Score& score, UserDialogs& ui, const GlyphMetrics& metrics) {
    NeatenSettings settings;
    settings.proximity = score.header.Granularity;
    LayoutHooks hooks; // a new score: nothing to undo, nothing to mark
    neatennotes(score, NeatenWholeScore, false, 1, 1, settings, ui, hooks, metrics);
}

bool MarkImportedTuplet(Score& score, const ImportedTuplet& tuplet, const GlyphMetrics& metrics) {
    if (tuplet.stave < 1 || tuplet.stave > score.Nstaves()) return false;
    const Stave& st = score.staves[tuplet.stave];
    std::set<int> xs;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) xs.insert(st.Objects[k].X);
    const std::vector<int> columns(xs.begin(), xs.end());
    // Each column by the note that holds its beam: the highest of a stem up, else the lowest.
    std::vector<int> notes;
    for (int c : tuplet.columns) {
        if (c < 0 || c >= static_cast<int>(columns.size())) return false;
        int holder = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note || o.X != columns[static_cast<size_t>(c)]) continue;
            if (!holder) {
                holder = k;
                continue;
            }
            const NoteData& h = st.Objects[holder].note;
            if (o.note.Rest || h.Rest) continue;
            if (h.Stem == 0 ? o.note.Pitch > h.Pitch : o.note.Pitch < h.Pitch) holder = k;
        }
        notes.push_back(holder);
    }
    return AddTupletMark(score, tuplet.stave, notes, tuplet.number, metrics);
}

int FinishImportedScore(Score& score, bool bagpipe, UserDialogs& ui, const GlyphMetrics& metrics, bool neaten,
                        const std::vector<ImportedTuplet>& tuplets, int chordFont) {
    // "NEATEN 3": every system respaced from its timing; then the systems justified to the margin.
    if (neaten) {
        NeatenImportedScore(score, ui, metrics);
        LayOutImportedPage(score, ui, metrics, chordFont);
    }
    // "GHB": the pipe set-up of the Tools menu's "Format for GHB", as the score window runs it.
    if (bagpipe) SetUpPipeMusic(score, PipeSetup{});
    // "TUPLET": the marks go where the spacing has put the notes, with the stems the set-up gave.
    int marked = 0;
    for (const ImportedTuplet& t : tuplets) marked += MarkImportedTuplet(score, t, metrics) ? 1 : 0;
    // The words over and under the staves clear of the notes and marks (the tuplets' numbers with
    // them), then the room on the pages for them.
    if (neaten) {
        ComputeAllExtents(score, metrics);
        if (PlaceWords(score, 1, score.Nstaves(), metrics) > 0) ComputeAllExtents(score, metrics);
        MakeRoomOnImportedPages(score, metrics);
    }
    // The staves' extents as the score now stands: stems turned, marks added under and over them.
    ComputeAllExtents(score, metrics);
    return marked;
}

ImportedScore ImportTuneAsScore(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                const std::string& abcPath, const std::string& target, UserDialogs& ui,
                                const GlyphMetrics& metrics, bool neaten) {
    ImportedScore done;
    AbcImportResult result = ConvertTuneForPage(tune, options);
    if (!result.score && result.tooLong) {
        ui.show(MsgKind::Error, result.error);
        return done;
    }
    if (!result.score) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::AbcBadFormat)));
        if (!result.error.empty()) ui.status(result.error);
        return done;
    }
    for (const ImportWarning& w : ImportWarnings(result)) {
        if (w.suppressible)
            ui.suppressible(w.suppressible, kEveryLevel, false, false);
        else
            ui.show(MsgKind::Warning, w.text);
    }
    done.bagpipe = result.bagpipe;

    std::string path;
    if (target.empty()) {
        std::filesystem::path folder = std::filesystem::path(abcPath).parent_path();
        std::string name = ImportFileName(result.title, abcPath, result.tuneNumber);
        path = ChooseImportTarget((folder / name).string(), ui);
        if (path.empty()) return done;
    } else {
        path = target;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
            ui.ask(MsgKind::Confirmation, Message(msg::AbcScoreExists, path), Buttons::YesNo, Answer::No) !=
                Answer::Yes)
            return done;
    }
    if (sameFile(path, abcPath)) {
        ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, path, "it is the ABC file being imported"));
        return done;
    }
    FinishImportedScore(*result.score, result.bagpipe, ui, metrics, neaten, result.tuplets, result.chordFont);
    if (!SaveScore(path, *result.score, ui)) return done;
    done.ok = true;
    done.path = path;
    return done;
}

} // namespace nv::abc

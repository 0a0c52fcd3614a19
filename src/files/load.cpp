#include "files/load.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/convert_old.h"
#include "files/record.h"
#include "model/extent.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

constexpr uint16_t kFirstWithHeaderStave = 302; // earlier files hold no header stave record
constexpr size_t kMaxFileBytes = kMaxScoreFileBytes;
constexpr uint16_t kFirstWithSavedPPI = 303;

std::string bareName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

// Opens a regular file for reading; -1 with errno set when it cannot be opened or is no file.
int openRegularFile(const std::string& path, size_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        int e = errno;
        ::close(fd);
        errno = e ? e : EISDIR;
        return -1;
    }
    size = static_cast<size_t>(sb.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

// Fixed 22-byte records, over bytes in memory or read from a file a window at a time: a score
// file is never held whole beside the score made of it.
class RecordReader {
public:
    RecordReader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_have(size) {}
    // `size`: what the file says it holds; a file that turns out shorter ends where its bytes do.
    RecordReader(int fd, size_t size) : m_size(size), m_fd(fd), m_window(new uint8_t[kWindow]) {
        m_data = m_window.get();
    }
    bool atEnd() const { return m_pos >= m_size; }
    size_t remaining() const { return m_pos >= m_size ? 0 : (m_size - m_pos) / kRecordSize; }
    // The next whole record; false at the end or when only part of one is left.
    bool next(const uint8_t*& rec) {
        if (m_pos >= m_size || m_size - m_pos < static_cast<size_t>(kRecordSize)) return false;
        if (m_pos + kRecordSize > m_base + m_have && !refill()) return false;
        rec = m_data + (m_pos - m_base);
        m_pos += kRecordSize;
        return true;
    }
    bool next(Record& rec) {
        const uint8_t* p;
        if (!next(p)) return false;
        std::memcpy(rec.data(), p, kRecordSize);
        return true;
    }

private:
    static constexpr size_t kWindow = size_t{kRecordSize} << 15; // 704 KB

    // The window moved on to the next unread byte and filled from the file.
    bool refill() {
        if (m_fd < 0) return false;
        const size_t keep = m_base + m_have - m_pos;
        std::memmove(m_window.get(), m_window.get() + (m_pos - m_base), keep);
        m_base = m_pos;
        m_have = keep;
        const size_t want = std::min(kWindow, m_size - m_base);
        while (m_have < want) {
            ssize_t n = ::read(m_fd, m_window.get() + m_have, want - m_have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_size = m_base + m_have; // shorter than it said: what was read is what there is
                break;
            }
            m_have += static_cast<size_t>(n);
        }
        return m_pos + kRecordSize <= m_base + m_have;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size;
    size_t m_pos = 0;
    size_t m_base = 0, m_have = 0; // the file's bytes m_data holds: from m_base, m_have of them
    int m_fd = -1;
    std::unique_ptr<uint8_t[]> m_window;
};

void resetScore(Score& score, const LoadOptions& options) {
    score.header = ScoreHeader{};
    score.header.BarNumberFont = options.defaults.defaultFont;
    score.header.BeamSlope = BeamSlope(score.header.Beamang);
    score.page = PageSetup{};
    score.StvSiz = 0.25;
    score.fonts.clear();
    // Entry 0 is never written; it holds the bar number font, so it starts as the default font
    // rather than as an empty entry of size 0.
    score.fonts[0] = options.defaults.defaultFont;
    score.staves.resize(0);
    InitStave(score.staves[0]);
    score.staves[0].Invisible = 1;
}

// CommonTime codes 0..14 as Timesig data (numerator, denominator, 0, kind).
bool commonTimeAsTimesig(ScoreObject& o) {
    static constexpr uint8_t table[15][4] = {{0, 0, 0, 1}, {0, 0, 0, 2}, {1, 1, 0, 0}, {2, 2, 0, 0},
                                             {3, 2, 0, 0}, {2, 4, 0, 0}, {3, 4, 0, 0}, {4, 4, 0, 0},
                                             {5, 4, 0, 0}, {6, 4, 0, 0}, {7, 4, 0, 0}, {3, 8, 0, 0},
                                             {6, 8, 0, 0}, {9, 8, 0, 0}, {12, 8, 0, 0}};
    uint8_t code = o.Data[0];
    if (code > 14) return false;
    o.Type = ObjectType::Timesig;
    std::memcpy(o.Data, table[code], 4);
    return true;
}

// Which object types and staves the emergency repair drops.
struct EmergencyRepair {
    bool active = false;
    bool types[kObjectTypeCount] = {};
    bool staves[256] = {};
};

EmergencyRepair askEmergencyRepair(UserDialogs& ui) {
    EmergencyRepair r;
    std::string letters(MessageText(msg::EmergencyTypesDefault));
    std::string staves(MessageText(msg::EmergencyStavesDefault));
    std::string title(MessageText(msg::EmergencyTitle));
    if (!ui.input(title, std::string(MessageText(msg::EmergencyTypes)), letters)) return r;
    if (!ui.input(title, std::string(MessageText(msg::EmergencyStaves)), staves)) return r;
    auto mark = [&](ObjectType t) { r.types[static_cast<int>(t)] = true; };
    for (char c : letters) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'C':
            mark(ObjectType::Curve);
            break;
        case 'L':
            mark(ObjectType::Line);
            break;
        case 'H':
            mark(ObjectType::Hairpin);
            break;
        case 'B':
            mark(ObjectType::Barline);
            break;
        case 'S':
            mark(ObjectType::Tilde);
            break;
        case 'T':
            mark(ObjectType::OldText);
            mark(ObjectType::Text);
            mark(ObjectType::Headertext);
            mark(ObjectType::Footertext);
            break;
        case '~':
            mark(ObjectType::Other);
            break;
        case 'K':
            mark(ObjectType::Keysig);
            break;
        case '#':
            mark(ObjectType::Accidental);
            break;
        case '&':
            mark(ObjectType::Clef);
            break;
        case 'D':
            mark(ObjectType::Drawobject);
            break;
        case 'N':
            mark(ObjectType::Note);
            break;
        default:
            break;
        }
    }
    // A comma-separated list of stave numbers 0..255 and ranges a-b.
    size_t pos = 0;
    while (pos <= staves.size()) {
        size_t comma = staves.find(',', pos);
        std::string part = staves.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? staves.size() + 1 : comma + 1;
        auto number = [](const std::string& s, int& v) {
            size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
            if (a == std::string::npos) return false;
            v = 0;
            for (size_t i = a; i <= b; ++i) {
                if (!std::isdigit(static_cast<unsigned char>(s[i])) || v > 255) return false;
                v = v * 10 + (s[i] - '0');
            }
            return v <= 255;
        };
        int from = 0, to = 0;
        size_t dash = part.find('-');
        if (dash == std::string::npos) {
            if (!number(part, from)) continue;
            to = from;
        } else if (!number(part.substr(0, dash), from) || !number(part.substr(dash + 1), to)) {
            continue;
        }
        for (int s = from; s <= to; ++s) r.staves[s] = true;
    }
    r.active = true;
    return r;
}

void applyEmergencyRepair(Score& score, const EmergencyRepair& r) {
    for (int s = 0; s <= std::min(score.Nstaves(), 255); ++s) {
        if (!r.staves[s]) continue;
        Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            int t = static_cast<int>(st.Objects[k].Type);
            if (t < kObjectTypeCount && r.types[t]) st.Objects[k].Type = ObjectType::Nothing;
        }
    }
}

// The pieces of the load after the header has been read and the file accepted.
class Loader {
public:
    Loader(const uint8_t* data, size_t size, const std::string& name, Score& score, UserDialogs& ui,
           const LoadOptions& options)
        : m_in(data, size), m_name(name), m_score(score), m_ui(ui), m_options(options) {}
    Loader(int fd, size_t size, const std::string& name, Score& score, UserDialogs& ui,
           const LoadOptions& options)
        : m_in(fd, size), m_name(name), m_score(score), m_ui(ui), m_options(options) {}

    LoadResult run();

private:
    LoadResult fail() {
        resetScore(m_score, m_options);
        return LoadResult{};
    }
    LoadResult readError() {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::FileReadError)) + m_name);
        return fail();
    }
    void readHeader(const HeaderRecord& h);
    void readPage(const Record& r, uint16_t version);
    bool readObjects(uint16_t version);

    RecordReader m_in;
    const std::string& m_name;
    Score& m_score;
    UserDialogs& m_ui;
    const LoadOptions& m_options;
    int m_errors = 0;
};

void Loader::readHeader(const HeaderRecord& h) {
    ScoreHeader& sh = m_score.header;
    sh.KeysigNaturals = h.Flags & headerflag::KeysigNaturals;
    sh.BoxedBarNumbers = h.Flags & headerflag::BoxedBarNumbers;
    // Spacing and pulse index the spacing tables; a damaged file must not take them outside.
    sh.Spacing = std::clamp<uint8_t>(h.Spacing, 1, 5);
    sh.Pulse = std::clamp<uint8_t>(h.Pulse, 2, 7);
    sh.Beamang = h.Beamang;
    sh.BeamSlope = BeamSlope(h.Beamang);
    sh.FileVer = h.FileVer;
    m_score.page.Header = h.Header / 1000.0;
    m_score.page.Footer = h.Footer / 1000.0;
    sh.Granularity = h.Playback & 0x7F;
    sh.WithGrace = (h.Playback & 0x80) != 0;
    sh.Temperament = h.Temperament;
    sh.PipeMusic = h.PipeMusic != 0;
    sh.SavedPPI = h.SavedPPI;
    sh.BarNumberPosition = h.BarNumbers >> 4;
    sh.BarNumberFrequency = h.BarNumbers & 0x0F;
    if (h.FileVer == kFirstCurrentVersion) sh.Page1 = h.Page1 ? h.Page1 : 1;
}

void Loader::readPage(const Record& r, uint16_t version) {
    PageRecord p = ReadPageRecord(r);
    PageSetup& ps = m_score.page;
    ps.Length = p.Length / 1000.0;
    ps.Width = p.Width / 1000.0;
    ps.TopM = p.TopM / 1000.0;
    ps.RightM = p.RightM / 1000.0;
    ps.LeftM = p.LeftM / 1000.0;
    ps.BotM = p.BotM / 1000.0;
    ps.GutM = p.GutM / 1000.0;
    ps.Facing = p.Facing;
    ps.Landscape = p.Landscape ? 1 : 0;
    m_score.header.Tempo = p.Tempo ? p.Tempo : 120;
    m_score.StvSiz = ClampStvSiz(p.StvSiz / 1000.0);
    if (version > kFirstCurrentVersion) m_score.header.Page1 = p.Page1 ? p.Page1 : 1;
}

bool Loader::readObjects(uint16_t version) {
    const bool oldNotes = version >= kFirstNotavelVersion && version < kFirstCurrentVersion;
    const int nstaves = m_score.Nstaves();
    StaveNumberRecovery staveOf;
    bool problemShown = false;
    // Which of its slots each stave has been given, to notice a file cut short.
    std::vector<uint8_t> declared(static_cast<size_t>(nstaves) + 1);
    for (int s = 0; s <= nstaves; ++s) declared[static_cast<size_t>(s)] = m_score.staves[s].Nobjec;
    std::vector<std::bitset<kSlots>> filled(static_cast<size_t>(nstaves) + 1);
    const uint8_t* rec;
    bool whole = true;
    while (!m_in.atEnd()) {
        if (!m_in.next(rec)) { // a part of a record at the end
            whole = false;
            break;
        }
        const int s = staveOf.next(rec[0]);
        const int slot = rec[1];
        const uint8_t type = rec[7];
        // Records for staves that do not exist, of types that do not exist, or for slots beyond
        // the stave's 252 are bad data: counted, never stored.
        if (s < 0 || s > nstaves || type >= kObjectTypeCount || slot >= kSlots) {
            ++m_errors;
            continue;
        }
        Stave& st = m_score.staves[s];
        ScoreObject o;
        if (oldNotes && type == static_cast<uint8_t>(ObjectType::Note)) {
            // Older files packed articulations differently: a tenuto in q7, staccato in q8.
            uint8_t packed[kPackedObjectSize];
            std::memcpy(packed, rec + 2, sizeof packed);
            uint8_t* q = packed + 6;
            uint8_t q7 = q[7] == 1 ? 8 : 0;
            if (q[8] == 1)
                q7 += 1;
            else if (q[8] == 2)
                q7 += 2;
            q[6] &= 1;
            q[7] = q7;
            q[8] = 0;
            o = UnpackObject(packed);
        } else {
            o = UnpackObject(rec + 2);
        }
        switch (o.Type) {
        case ObjectType::CommonTime:
            commonTimeAsTimesig(o);
            break;
        case ObjectType::Accidental: {
            // Its stave step, from its height; Y is always in normal-stave geometry, so a step
            // is 4 units on small staves too.
            double step = std::round((st.Ycoord - o.Y) / 4.0);
            o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(step, -128.0, 127.0)));
            break;
        }
        case ObjectType::Line:
            if (o.Data[6] < 1 || o.Data[6] > 20) o.Data[6] = 5;
            if (o.Data[7] < 1 || o.Data[7] > 20) o.Data[7] = 5;
            break;
        default:
            break;
        }
        // The slots no record fills are emptied once all are read, not each before it is written.
        st.Objects.uncleared(slot) = o;
        filled[static_cast<size_t>(s)].set(static_cast<size_t>(slot));
        if (slot > st.Nobjec) {
            // Shown for the first such record only: a damaged file can hold thousands.
            if (!problemShown) {
                m_ui.show(MsgKind::Error, std::string(MessageText(msg::ProblemWithStave)) +
                                              std::to_string(s) + std::string(MessageText(msg::AtObject)) +
                                              std::to_string(slot) + "\r" +
                                              std::string(MessageText(msg::FileIsBad)));
                problemShown = true;
            }
            st.Nobjec = static_cast<uint8_t>(slot);
        }
    }
    for (int s = 0; s <= nstaves; ++s)
        m_score.staves[s].Objects.emptyUnwritten(filled[static_cast<size_t>(s)]);
    if (!whole) return false;
    // A slot its stave claims that no record filled stays empty, and the file is damaged.
    for (int s = 0; s <= nstaves; ++s)
        for (int k = 1; k <= declared[static_cast<size_t>(s)]; ++k)
            if (!filled[static_cast<size_t>(s)].test(static_cast<size_t>(k))) {
                ++m_errors;
                break;
            }
    return true;
}

LoadResult Loader::run() {
    EmergencyRepair repair;
    if (m_options.emergencyRepair) repair = askEmergencyRepair(m_ui);

    Record r;
    if (!m_in.next(r)) return readError();
    const HeaderRecord h = ReadHeaderRecord(r);
    readHeader(h);
    const uint16_t version = h.FileVer;

    if (version < kFirstNotavelVersion) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::CannotLoadNoteWorthy)));
        return fail();
    }

    LoadResult result;
    result.isTemplate = (h.Flags & headerflag::Template) != 0;
    const int savedPPI = version >= kFirstWithSavedPPI ? h.SavedPPI : m_options.screenPPI;
    if (savedPPI != m_options.screenPPI && !result.isTemplate && m_options.screenPPI > 0)
        result.fontScale = static_cast<double>(savedPPI) / m_options.screenPPI;

    if (!h.magicOk && !m_options.skipCheck) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::FileLoadFailedNotNotavel)));
        return fail();
    }
    if (version > kFileVersion) {
        std::string text = Message(msg::LaterVersionTryAnyway, MessageText(msg::ProgramName));
        if (m_ui.ask(MsgKind::Warning, text, Buttons::OkCancel, Answer::Ok) != Answer::Ok) return fail();
    }
    // The stave table holds 10000 staves; a larger count is a damaged file, as is a file with
    // no staves at all (nothing can be shown or edited).
    const bool partial = (h.Flags & headerflag::Partial) != 0;
    if (h.Nstaves > kMaxStaves || h.Nstaves == 0) {
        m_ui.show(MsgKind::Error, Message(msg::TooManyStavesInFile, static_cast<int>(h.Nstaves)));
        return fail();
    }

    if (!m_in.next(r)) return readError();
    readPage(r, version);

    std::string description;
    for (int i = 0; i < h.descriptionCount(); ++i) {
        if (!m_in.next(r)) return readError();
        description += ReadDescriptionRecord(r);
    }
    m_score.header.Description = description;

    for (int i = 0; i < h.NumFonts; ++i) {
        Record second;
        if (!m_in.next(r) || !m_in.next(second)) return readError();
        FontPair f = ReadFontPair(r, second);
        FontRecord& font = m_score.fonts[f.number];
        font.Name = f.name;
        font.Size = f.Size;
        font.Style = f.Style;
        font.Colour = f.Colour;
        font.Charset = f.Charset;
        if (f.number == 0)
            m_score.header.BarNumberFont = font;
        else
            m_score.fonts.setUsed(f.number);
    }
    for (int n = 1; n <= h.NumFonts; ++n) m_score.fonts.setUsed(n);

    // Partial files and files older than 302 carry no header stave: it is made fresh.
    const int nstaves = h.Nstaves;
    const int firstStave = (partial || version < kFirstWithHeaderStave) ? 1 : 0;
    // A file too short for its stave records is known before any stave is made.
    if (m_in.remaining() < static_cast<size_t>(nstaves - firstStave + 1)) return readError();
    m_score.staves.resize(nstaves);
    // A header stave made here reads back from its own record with 5 lines, as every stave
    // does; it starts that way so that a saved and reloaded score is the same score.
    if (firstStave == 1) m_score.staves[0].Lines = 5;
    for (int s = firstStave; s <= nstaves; ++s) {
        if (!m_in.next(r)) return readError();
        Stave& st = m_score.staves[s];
        bool headerStave = false;
        ReadStaveRecord(r, st, headerStave);
        // The header stave has no place on the page, whatever its record says.
        if (headerStave || s == 0) st.Ycoord = 0;
        if (st.Lines != 1 && st.Lines != 4 && st.Lines != 6) st.Lines = 5;
        st.FullEndBar = 0;
        st.StaveIndex = static_cast<uint16_t>(s);
        if (st.Nobjec > kSlots - 1) {
            st.Nobjec = kSlots - 1;
            ++m_errors;
        }
        // Page numbers start at 1 and rise by 0 or 1 from stave to stave; a damaged one would
        // make pages that do not exist (a stave on page 254 of a one-page score). A stave that
        // breaks the rule stays on the page of the stave above, which keeps every later stave
        // that was right where it was, and counts as an error in the file.
        if (s >= 1) {
            const int previous = s == 1 ? 1 : m_score.staves[s - 1].PageNum;
            const int highest = s == 1 ? 1 : std::min(previous + 1, 255);
            if (st.PageNum < previous || st.PageNum > highest) {
                st.PageNum = static_cast<uint8_t>(previous);
                ++m_errors;
            }
        }
    }

    if (!readObjects(version)) return readError();

    if (m_errors > 0) m_ui.show(MsgKind::Error, std::string(MessageText(msg::ErrorInFileData)));
    if (repair.active) applyEmergencyRepair(m_score, repair);
    if (version >= kFirstNotavelVersion && version < kFirstCurrentVersion)
        ConvertOldVersion(m_score, m_name, m_ui, m_options);

    if (result.isTemplate) {
        const NewScoreDefaults& d = m_options.defaults;
        m_score.page = d.page;
        m_score.StvSiz = ClampStvSiz(d.stvSiz);
        m_score.header.Spacing = d.spacing;
        m_score.header.Pulse = 3;
        m_score.header.Beamang = 10;
        m_score.header.BeamSlope = BeamSlope(10);
        const double width = m_score.page.musicWidth() * m_score.unitsPerInch();
        const int16_t rightX = static_cast<int16_t>(std::clamp(std::lround(width) - 5, -32768L, 32767L));
        for (int s = 1; s <= nstaves; ++s) m_score.staves[s].RightX = rightX;
    }

    // The header stave is not tidied, but its links are made safe to follow.
    RepairLinks(m_score.staves, 0);
    for (int s = 1; s <= nstaves; ++s) LoadFixup(m_score, s, m_options);
    if (h.Flags & headerflag::AttachCurves)
        for (int s = 1; s <= nstaves; ++s) AttachCurves(m_score, s, m_options);

    SetPipeMusic(m_score, h.PipeMusic != 0);
    m_score.staves.ComputePartLinks();

    result.loaded = true;
    result.fontCount = h.NumFonts;
    return result;
}

} // namespace

std::string UpperExtension(const std::string& path) {
    std::string name = bareName(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

void LoadFixup(Score& score, int s, const LoadOptions& options) {
    if (!options.noTidy) TidyStave(score.staves, s, true);
    // A load given no glyph sizes (the batch tool's) measures with the provisional ones.
    static const ProvisionalMetrics provisional;
    ComputeExtent(score, s, options.metrics ? *options.metrics : provisional);
    Stave& st = score.staves[s];
    if (st.InstrumentUp == 0)
        st.InstrumentDown = 0;
    else if (st.InstrumentDown == 0)
        st.InstrumentDown = st.InstrumentUp;
}

int CheckScoreFile(const std::string& path, bool skip) {
    if (skip) return 0;
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return 1;
    if (!S_ISREG(sb.st_mode)) return 2;
    if (sb.st_size == 0) return 3;
    if (sb.st_size % kRecordSize != 0) return 4;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 7;
    uint8_t r[kRecordSize];
    size_t got = 0;
    while (got < sizeof r) {
        ssize_t n = ::read(fd, r + got, sizeof r - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got < sizeof r) return 7;
    bool identified = r[1] == kMagic0 && r[2] == kMagic1 && r[4] == kSignature;
    bool noteWorthy = GetU16(r + 8) == 200 && UpperExtension(path) == ".NW";
    return identified || noteWorthy ? 0 : 6;
}

int CheckMessage(int code) {
    switch (code) {
    case 1:
        return msg::FileCannotBeFound;
    case 2:
        return msg::FileWrongAttributes;
    case 3:
        return msg::FileZeroSize;
    case 4:
        return msg::FileImpossibleSize;
    case 5:
        return msg::FileLaterVersion;
    case 6:
        return msg::FileNotValid;
    case 7:
        return msg::FileCannotBeOpened;
    default:
        return 0;
    }
}

std::string ResolveScoreName(const std::string& path) {
    if (exists(path) || !UpperExtension(path).empty()) return path;
    for (const char* ext : {".NW", ".nw", ".NVL", ".nvl"})
        if (exists(path + ext)) return path + ext;
    return path;
}

LoadResult LoadScoreBytes(const uint8_t* data, size_t size, const std::string& name, Score& score,
                          UserDialogs& ui, const LoadOptions& options) {
    resetScore(score, options);
    if (size > kMaxFileBytes) {
        ui.show(MsgKind::Error, Message(msg::FileTooLarge, name));
        return LoadResult{};
    }
    Loader loader(data, size, name, score, ui, options);
    return loader.run();
}

LoadResult LoadScoreFile(const std::string& path, Score& score, UserDialogs& ui, const LoadOptions& options) {
    // The name is resolved before the pre-check, so that a name given without its extension
    // finds its file.
    const std::string name = ResolveScoreName(path);
    if (!exists(name) && UpperExtension(name).empty()) {
        resetScore(score, options);
        ui.show(MsgKind::Error, std::string(MessageText(msg::FileNotFoundQuoted)) + bareName(name) + "'");
        return LoadResult{};
    }
    if (int code = CheckScoreFile(name, options.skipCheck)) {
        resetScore(score, options);
        ui.show(MsgKind::Error, Message(CheckMessage(code), name));
        return LoadResult{};
    }
    struct stat sb;
    if (::stat(name.c_str(), &sb) == 0 && static_cast<uint64_t>(sb.st_size) > kMaxFileBytes) {
        resetScore(score, options);
        ui.show(MsgKind::Error, Message(msg::FileTooLarge, name));
        return LoadResult{};
    }
    size_t size = 0;
    const int fd = openRegularFile(name, size);
    if (fd < 0) {
        resetScore(score, options);
        ui.show(MsgKind::Error, std::string(MessageText(msg::FileReadError)) + name);
        return LoadResult{};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    resetScore(score, options);
    if (size > kMaxFileBytes) {
        ui.show(MsgKind::Error, Message(msg::FileTooLarge, name));
        return LoadResult{};
    }
    Loader loader(fd, size, name, score, ui, options);
    return loader.run();
}

void AskFontScale(Score& score, const LoadResult& result, UserDialogs& ui) {
    if (result.loaded && result.fontScale != 1.0) {
        std::string text(MessageText(msg::FontSizeQuestion));
        if (ui.ask(MsgKind::Warning, text, Buttons::YesNo, Answer::No) == Answer::Yes) {
            for (int n = 0; n <= result.fontCount; ++n) {
                FontRecord& f = score.fonts[n];
                long size = std::lround(f.Size * result.fontScale);
                f.Size = static_cast<uint16_t>(std::clamp(size, 0L, 65535L));
            }
        }
    }
    if (result.loaded) score.header.BarNumberFont = score.fonts[0];
}

bool LoadScore(const std::string& path, Score& score, UserDialogs& ui, const LoadOptions& options) {
    LoadResult result = LoadScoreFile(path, score, ui, options);
    AskFontScale(score, result, ui);
    return result.loaded;
}

void AttachCurves(Score& score, int s, const LoadOptions& options) {
    if (s < 1 || s > score.Nstaves()) return;
    Stave& st = score.staves[s];
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    auto isCurve = [&](int k) { return k >= 1 && k <= n && st.Objects[k].Type == ObjectType::Curve; };
    // The first note of `pitch` at (x, y) give or take 10 units; the scan ends at the first
    // object beyond x + 10.
    auto noteNear = [&](int x, int y, int pitch) {
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.X > x + 10) break;
            if (o.isNote() && std::abs(o.X - x) <= 10 && std::abs(o.Y - y) <= 10 && o.note.Pitch == pitch)
                return k;
        }
        return 0;
    };
    bool tied = false;
    for (int c = 1; c <= n; ++c) {
        const ScoreObject& first = st.Objects[c];
        if (first.Type != ObjectType::Curve || first.Data[1] == 0 || first.Data[2] != 0) continue;
        const int x1 = first.X, y1 = first.Y;
        // The chain's last point; a walk never takes more steps than there are objects.
        int last = c;
        for (int steps = 0; steps < n && isCurve(st.Objects[last].Data[1]); ++steps)
            last = st.Objects[last].Data[1];
        const int x2 = st.Objects[last].X, y2 = st.Objects[last].Y;
        const int second = first.Data[1];
        const bool over = isCurve(second) && st.Objects[second].Y < y1;

        std::vector<int> candidates;
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.X > x1 + 10) break;
            if (o.isNote() && std::abs(o.X - x1) <= 10 && std::abs(o.Y - y1) <= 10) candidates.push_back(k);
        }
        bool cleared = false;
        for (int j : candidates) {
            const int pitch = st.Objects[j].note.Pitch;
            const int a = noteNear(x2, y2, pitch);
            if (a == 0 || a == j) continue;
            bool between = false;
            for (int k = j + 1; k < a; ++k)
                if (st.Objects[k].isNote() && st.Objects[k].note.Pitch == pitch) between = true;
            if (between) continue;
            st.Objects[j].note.TieRight = static_cast<uint8_t>(a);
            st.Objects[a].note.TieLeft = static_cast<uint8_t>(j);
            st.Objects[a].note.TieOver = over ? 1 : 0;
            if (!cleared) {
                int k = c;
                for (int steps = 0; steps <= n && isCurve(k); ++steps) {
                    int next = st.Objects[k].Data[1];
                    ClearObject(st.Objects[k]);
                    k = next;
                }
                cleared = true;
            }
            tied = true;
        }
    }
    if (tied) LoadFixup(score, s, options);
}

} // namespace nv

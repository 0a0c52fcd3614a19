/*
 * Turns the bytes of a score file into a text listing and writes it out. DumpListing walks the
 * records in file order with one cursor. Each decoded section takes a pointer to the next record,
 * then `raw` prints that record in hex and moves on, and only then are its fields decoded. The
 * listing stops at the first short record or at the end of the data, keeping whatever was written
 * so far. DumpFile checks the target, reads the source, lists it and writes the listing, and
 * reports each failure through `ui`.
 */
#include "files/dump.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/load.h"
#include "files/record.h"
#include "io/safe_file.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// Files from this version on hold a stave record for the header stave, so their stave records
// start at stave 0.
constexpr uint16_t kFirstWithHeaderStave = 302;

// The text is cut at 255 characters, because snprintf truncates to fit the 256-byte buffer.
template <typename... Args> std::string format(const char* fmt, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Only ever lengthens: a string already at or over `width` is kept whole, so the columns after it
// shift.
std::string padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

const char* boolText(bool b) {
    return b ? "True" : "False";
}

// The records of a file, numbered from 0; the last may be short.
class Records {
public:
    Records(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Rounds up so that a short last record still counts; with 22-byte records, 50 bytes give
    // (50+21)/22 = 3 records, and record 2 holds 6 bytes.
    size_t count() const { return (m_size + kRecordSize - 1) / kRecordSize; }
    bool whole(size_t i) const { return (i + 1) * kRecordSize <= m_size; }
    const uint8_t* at(size_t i) const { return m_data + i * kRecordSize; }
    size_t length(size_t i) const {
        size_t start = i * kRecordSize;
        // A record that starts at or past the end has length 0.
        return start >= m_size ? 0 : std::min<size_t>(kRecordSize, m_size - start);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

std::string RawLine(int n, const uint8_t* record, size_t size) {
    std::string line = format("Record %4d:", n);
    for (size_t i = 0; i < size; ++i) line += format(" %02X", record[i]);
    return line;
}

std::string DumpListing(const uint8_t* data, size_t size, const std::string& sourceName) {
    Records recs(data, size);
    std::string out;
    auto line = [&](const std::string& s) {
        out += s;
        out += '\n';
    };
    size_t next = 0;
    // The raw line of the next record; false when the file has ended before a whole one.
    auto raw = [&]() {
        if (next >= recs.count()) return false;
        // A short last record is still printed before `raw` answers false, so its bytes appear in
        // the listing.
        line(RawLine(static_cast<int>(next), recs.at(next), recs.length(next)));
        return recs.whole(next++);
    };

    line("Dump of file: " + sourceName);
    line("============");
    line("");
    // The pointer is taken before `raw` advances `next`, and it is read only once `raw` has
    // confirmed a whole record; empty data returns before `h` is used.
    const uint8_t* h = recs.at(0);
    if (!raw()) return out;
    // The stave count takes its low byte from byte 0 and its high byte from byte 15; for example,
    // h[0]=4 and h[15]=1 give 260.
    const int nstaves = h[0] + 256 * h[15];
    const int version = GetU16(h + 8);
    const int numFonts = h[20];
    line("Nstaves Flags Spacing Pulse Beamang FileVer Header Footer Nhead Nfoot Page1 NumFonts");
    line(format("%5d    $%02X%7d%6d%8d%8d%8d%8d%6d%6d%6d%6d", nstaves, h[3], h[5], h[6], h[7], version,
                GetU16(h + 11), GetU16(h + 13), 0, 0, h[10], numFonts));
    // Files older than kFirstNotavelVersion are listed with their header line only.
    if (version < kFirstNotavelVersion) return out;

    line("");
    const uint8_t* p = recs.at(next);
    if (!raw()) return out;
    line("Page size data: Length Width  TopM RightM LeftM  BotM   GutM   Tempo  StvSiz Facing");
    line(format("%22d%7d%6d%7d%6d%6d%7d%8d%7d  %s", GetU16(p), GetU16(p + 2), GetU16(p + 4), GetU16(p + 6),
                GetU16(p + 8), GetU16(p + 10), GetU16(p + 12), GetU16(p + 14), GetU16(p + 19),
                boolText(p[18] != 0)));

    HeaderRecord header;
    // Only the flags are filled in; they are what the loop below asks descriptionCount of.
    header.Flags = h[3];
    for (int i = 0; i < header.descriptionCount(); ++i) {
        const uint8_t* d = recs.at(next);
        if (!raw()) return out;
        line("Description:" + GetPString(d, kDescriptionPiece));
        line("");
    }

    line("Font records:");
    for (int i = 0; i < numFonts; ++i) {
        line("");
        const uint8_t* a = recs.at(next);
        if (!raw()) return out;
        const uint8_t* b = recs.at(next);
        if (!raw()) return out;
        std::string style;
        const char letters[] = "BIUS";
        // Bits 0 to 3 of byte 15 stand for B, I, U and S; for example, 0x05 gives "BU".
        for (int bit = 0; bit < 4; ++bit)
            if (b[15] & (1 << bit)) style += letters[bit];
        line("Font num -----font name------ ------------ Size Style Colour");
        line(format("%7d", a[0]) + " " + padded(GetPString(a + 1, 20), 21) + padded(GetPString(b, 12), 13) +
             format("%4d", GetU16(b + 13)) + "    " + padded(style, 5) +
             format("$%02X%02X%02X%02X", b[16], b[17], b[18], b[19]));
    }

    line("");
    line("Stave records:");
    line("");
    // Files before 302 and partial files hold no header stave: their first record is stave 1.
    const bool noHeaderStave = (h[3] & headerflag::Partial) || version < kFirstWithHeaderStave;
    const int first = noHeaderStave ? 1 : 0;
    // The loop is inclusive, so it reads nstaves - first + 1 stave records.
    for (int s = first; s <= nstaves; ++s) {
        line("");
        const uint8_t* r = recs.at(next);
        if (!raw()) return out;
        line("Stave data: Ycoord  MinY  MaxY CFlag Nobjec LeftX RightX Sysdown ForcedBk PageNum");
        line(format("Stv %3d:   %5d%6d%6d%6d%6d%7d%7d    %d%5d%5d", s, GetI16(r), GetI16(r + 4),
                    GetI16(r + 2), r[6], r[7], GetI16(r + 8), GetI16(r + 10), r[12], r[13], r[14]));
    }

    line("");
    line("Object data:");
    line("");
    // The 12 spaces match the width of "Record nnnn:", so each byte offset lines up above its
    // column.
    std::string heading(12, ' ');
    for (int i = 0; i < kRecordSize; ++i) heading += format(" %02X", i);
    line(heading);
    // Every record left, the objects, is printed raw until the data ends or a short record is met.
    while (raw()) {
    }
    return out;
}

bool DumpFile(const std::string& source, const std::string& target, UserDialogs& ui) {
    WriteOptions options;
    options.inputs = {source};
    // The target is checked before anything is read, and the source is passed as an input so that
    // writing the listing over it is refused.
    if (WriteError e = CheckOutputTarget(target, options)) {
        ui.show(MsgKind::Error, e.fault == OutputFault::IsInput ? Message(msg::DumpOntoSource, target)
                                                                : OutputErrorMessage(target, e));
        return false;
    }
    std::string bytes;
    // The read is capped at kMaxScoreFileBytes; only a too-large file gets the size message, and
    // any other fault gets the cannot-read message.
    if (WriteError e = ReadInputFile(source, kMaxScoreFileBytes, bytes)) {
        ui.show(MsgKind::Error, e.fault == OutputFault::TooLarge
                                    ? InputErrorMessage(source, e, kMaxScoreFileBytes)
                                    : Message(msg::DumpCannotRead, source));
        return false;
    }
    std::string listing = DumpListing(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), source);
    // The same options go to the write, so it can still refuse a target found to be the source.
    if (WriteError e = WriteOutputFile(target, listing, options)) {
        ui.show(MsgKind::Error, e.fault == OutputFault::IsInput ? Message(msg::DumpOntoSource, target)
                                                                : OutputErrorMessage(target, e));
        return false;
    }
    return true;
}

} // namespace nv

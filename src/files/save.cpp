/*
 * Turns a score into score-file bytes and writes them, telling the user the outcome. rangeOf picks
 * the staves. ScoreFileBytes lays down records in a fixed order: header, page, description, font
 * pairs, stave records, then object records. SaveScore first checks the range, then builds the
 * bytes and hands them to WriteOutputFile. It ends by mapping any failure to a message, or by
 * showing a status line that names what was saved.
 */
#include "files/save.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/record.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// Staves first..last inclusive; whole means the full score, header stave 0 included, with its own
// numbering.
struct Range {
    int first;
    int last;
    bool whole;
};

// The staves a save writes, or false when the range names staves the score does not have.
bool rangeOf(const Score& score, const SaveOptions& o, Range& r) {
    // Example with 5 staves: the defaults give {0, 5, whole}; first 0, last 3 gives {1, 3,
    // partial}; last 7 fails the final check. A template of a score with no staves fails.
    const int n = score.Nstaves();
    if (o.asTemplate) {
        r = {1, n, false};
        return n >= 1;
    }
    int last = o.last < 0 ? n : o.last;
    if (o.first == 0 && last == n) {
        r = {0, n, true};
        return true;
    }
    // A partial file never starts at the header stave: a reader would take it for stave 1.
    r = {std::max(o.first, 1), last, false};
    return r.first <= r.last && r.last <= n;
}

void append(std::vector<uint8_t>& out, const Record& r) {
    out.insert(out.end(), r.begin(), r.end());
}

std::string bareName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The classic number of a failure, or 0 when it has none.
int classicCode(int e) {
    // Several error numbers share one classic number. SaveErrorMessage picks its text by that
    // number, so an error not listed here gets the generic processing message.
    switch (e) {
    case ENOENT:
        return 2;
    case ENAMETOOLONG:
    case ENOTDIR:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 101;
    case EINVAL:
        return 106;
    default:
        return 0;
    }
}

} // namespace

std::string SaveErrorMessage(int error, bool whileWriting) {
    const int code = classicCode(error);
    // All errors met while writing share one message. It carries the classic number when there is
    // one, else the raw error number, so ENOSPC shows 101.
    if (whileWriting) return Message(msg::WritingError, code ? code : error);
    switch (code) {
    case 2:
        return std::string(MessageText(msg::WriteFileNotFound));
    case 3:
        return std::string(MessageText(msg::WriteInvalidFilename));
    case 4:
        return std::string(MessageText(msg::WriteTooManyOpenFiles));
    case 5:
        return std::string(MessageText(msg::WriteAccessDenied));
    case 32:
        return std::string(MessageText(msg::WriteSharingViolation));
    case 101:
        return std::string(MessageText(msg::WriteDiskFull));
    case 106:
        return std::string(MessageText(msg::WriteInvalidInput));
    default:
        return Message(msg::ProcessingError, error);
    }
}

std::vector<uint8_t> ScoreFileBytes(Score& score, const SaveOptions& options) {
    Range range;
    // A bad range yields no bytes; SaveScore has already reported it before calling.
    if (!rangeOf(score, options, range)) return {};
    // PackFonts renumbers the fonts from 1 and returns their count; font records are written for
    // numbers 1..numFonts.
    const int numFonts = score.fonts.PackFonts(score.staves);
    const ScoreHeader& sh = score.header;
    const PageSetup& ps = score.page;

    std::string description;
    int descriptionRecords = 0;
    if (options.asTemplate) {
        // Only templates carry a description, cut to 63 characters. An empty one becomes a single
        // space, so at least one record is written. The count rounds up: 22 characters take 2
        // records of 21.
        description = sh.Description.substr(0, kMaxDescription);
        // (assign, not a literal: GCC 12 misreads a short literal here as an overlapping copy)
        if (description.empty()) description.assign(1, ' ');
        descriptionRecords =
            static_cast<int>((description.size() + kDescriptionPiece - 1) / kDescriptionPiece);
    }

    HeaderRecord h;
    // A partial file counts only the staves it holds, so staves 2..4 give 3.
    h.Nstaves = static_cast<uint16_t>(range.whole ? score.Nstaves() : range.last - range.first + 1);
    h.Flags = static_cast<uint8_t>((sh.KeysigNaturals ? headerflag::KeysigNaturals : 0) |
                                   (sh.BoxedBarNumbers ? headerflag::BoxedBarNumbers : 0) |
                                   (options.asTemplate ? headerflag::Template : 0) |
                                   (range.whole ? 0 : headerflag::Partial));
    h.setDescriptionCount(descriptionRecords);
    h.Spacing = sh.Spacing;
    h.Pulse = sh.Pulse;
    h.Beamang = sh.Beamang;
    h.FileVer = kFileVersion;
    h.Page1 = 0;
    h.Header = Thousandths(ps.Header);
    h.Footer = Thousandths(ps.Footer);
    h.PipeMusic = sh.PipeMusic ? 1 : 0;
    // Only the low byte of the resolution is stored.
    h.SavedPPI = static_cast<uint8_t>(options.screenPPI);
    h.Temperament = sh.Temperament;
    h.Playback = static_cast<uint8_t>((sh.Granularity & 0x7F) | (sh.WithGrace ? 0x80 : 0));
    h.NumFonts = static_cast<uint8_t>(numFonts);
    // Each half keeps four bits: position 2 and frequency 5 give 0x25.
    h.BarNumbers =
        static_cast<uint8_t>(((sh.BarNumberPosition & 0x0F) << 4) | (sh.BarNumberFrequency & 0x0F));

    PageRecord p;
    p.Length = Thousandths(ps.Length);
    p.Width = Thousandths(ps.Width);
    p.TopM = Thousandths(ps.TopM);
    p.RightM = Thousandths(ps.RightM);
    p.LeftM = Thousandths(ps.LeftM);
    p.BotM = Thousandths(ps.BotM);
    p.GutM = Thousandths(ps.GutM);
    p.Tempo = sh.Tempo;
    p.Page1 = sh.Page1;
    p.Facing = ps.Facing;
    p.StvSiz = Thousandths(score.StvSiz);
    p.Landscape = ps.Landscape ? 1 : 0;

    // This is the exact record count: header and page, the description records, and two per font.
    // Each stave adds one stave record plus objects 0..n, with n capped at kSlots - 1, hence 2 +
    // n. Reserving it keeps the buffer from moving.
    size_t records = 2 + static_cast<size_t>(descriptionRecords) + 2 * static_cast<size_t>(numFonts);
    for (int s = range.first; s <= range.last; ++s)
        records += 2 + std::min<size_t>(score.staves[s].Nobjec, kSlots - 1);
    std::vector<uint8_t> out;
    out.reserve(records * kRecordSize);

    append(out, WriteHeaderRecord(h));
    append(out, WritePageRecord(p));
    for (int i = 0; i < descriptionRecords; ++i)
        append(out, WriteDescriptionRecord(
                        description.substr(static_cast<size_t>(i) * kDescriptionPiece, kDescriptionPiece)));
    for (int n = 1; n <= numFonts; ++n) {
        const FontRecord& font = score.fonts[n];
        FontPair f{static_cast<uint8_t>(n), font.Name, font.Size, font.Style, font.Colour, font.Charset};
        Record a, b;
        WriteFontPair(f, a, b);
        append(out, a);
        append(out, b);
    }
    for (int s = range.first; s <= range.last; ++s)
        append(out, WriteStaveRecord(score.staves[s], s == 0, sh.BarNumberPosition));
    // The object records, the bulk of a file, are packed in place.
    size_t at = out.size();
    // The buffer is grown once to its final size and the objects are packed straight into it. Each
    // record is the stave byte, the slot byte and 20 packed bytes.
    out.resize(records * kRecordSize);
    for (int s = range.first; s <= range.last; ++s) {
        const Stave& st = score.staves[s];
        // A whole score keeps its stave numbers; a partial file renumbers from 1. Only the low
        // byte is stored, and StaveNumberRecovery rebuilds the rest from record order.
        const uint8_t stave = static_cast<uint8_t>(range.whole ? s : s - range.first + 1);
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        // Slots 0..n give n + 1 records, matching the count reserved above.
        for (int k = 0; k <= n; ++k, at += kRecordSize) {
            out[at] = stave;
            out[at + 1] = static_cast<uint8_t>(k);
            PackObject(st.Objects[k], &out[at + 2]);
        }
    }
    return out;
}

bool SaveScore(const std::string& path, Score& score, UserDialogs& ui, const SaveOptions& options) {
    Range range;
    // The range is checked here too, so the message can quote the range that was asked for, with a
    // last of -1 shown as the stave count.
    if (!rangeOf(score, options, range)) {
        int last = options.last < 0 ? score.Nstaves() : options.last;
        ui.show(MsgKind::Error, Message(msg::BadStaveRange, options.first, last, score.Nstaves()));
        return false;
    }
    const std::vector<uint8_t> bytes = ScoreFileBytes(score, options);

    // The safe writer follows a link (the file it names is replaced, the link kept), keeps the
    // replaced file's permissions, refuses folders, devices, pipes and read-only files, and
    // renames a complete, synced temporary file over the target.
    if (WriteError e = WriteOutputFile(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        // Faults about the target itself name the path, and a read-only target reads as access
        // denied. Write failures keep their error number; creating and renaming go through the
        // classic table.
        switch (e.fault) {
        case OutputFault::Folder:
        case OutputFault::NotFile:
        case OutputFault::TooManyLinks:
        case OutputFault::IsInput:
            ui.show(MsgKind::Error, OutputErrorMessage(path, e));
            break;
        case OutputFault::ReadOnly:
            ui.show(MsgKind::Error, SaveErrorMessage(EACCES, false));
            break;
        case OutputFault::Write:
            ui.show(MsgKind::Error, SaveErrorMessage(e.code, true));
            break;
        default:
            ui.show(MsgKind::Error, SaveErrorMessage(e.code, false));
            break;
        }
        return false;
    }

    // A template's status line names only the file, not its folder.
    if (options.asTemplate)
        ui.status(Message(msg::TemplateSavedAs, bareName(path)));
    else if (range.whole)
        ui.status(Message(msg::ScoreSavedAs, path));
    else if (range.first == range.last)
        ui.status(Message(msg::StaveSavedAs, range.first, path));
    else
        ui.status(Message(msg::StavesSavedAs, range.first, range.last, path));
    return true;
}

} // namespace nv

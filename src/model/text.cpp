/*
 * Keeps a text as a chain of fixed-length pieces, each an object in a stave slot whose NextPiece
 * names the slot of the next piece. SplitTextPieces cuts a text into unlinked pieces,
 * AppendTextPieces stores them after the last object and links them with LinkTextPieces, and
 * TextPieceSlots and JoinTextPieces walk the chain back into one string. For printed pages,
 * PrepareHeaderFields cuts each field value to its longest kept length and SubstituteFields puts
 * those values in place of the field codes.
 */
#include "model/text.h"

#include <algorithm>
#include <bitset>
#include <cctype>

#include "model/stave.h"

namespace nv {

std::vector<int> TextPieceSlots(const Stave& st, int slot) {
    std::vector<int> out;
    // Slot 0, and any slot past the stave's count or the table's last index, ends the walk. The
    // bitset stops a chain that loops, so 3 → 5 → 3 gives {3, 5}.
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    std::bitset<kSlots> taken;
    while (slot >= 1 && slot <= n && !taken[static_cast<size_t>(slot)]) {
        const ScoreObject& o = st.Objects[slot];
        if (!o.isTextPiece()) break;
        taken[static_cast<size_t>(slot)] = true;
        out.push_back(slot);
        slot = o.text.NextPiece;
    }
    return out;
}

std::string JoinTextPieces(const Stave& st, int slot) {
    std::string out;
    for (int k : TextPieceSlots(st, slot)) out += st.Objects[k].text.Piece.str();
    return out;
}

ScoreObject TextHead(ObjectType type, int x, int y, int fontNumber, uint8_t flags) {
    ScoreObject o = EmptyObject();
    o.Type = type;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    o.text.FontNumber = static_cast<uint8_t>(fontNumber);
    o.text.TextFlags = flags;
    return o;
}

std::vector<ScoreObject> SplitTextPieces(const ScoreObject& head, std::string_view text) {
    std::vector<ScoreObject> out;
    size_t at = 0;
    // The do-while makes even an empty text give one piece.
    do {
        ScoreObject o = head;
        if (at > 0) {
            o.X = 0;
            o.Y = 0;
            // Only the first piece keeps the head's place; every later piece stands at (0, 0) and
            // carries the continuation flag on top of the head's flags.
            o.text.TextFlags = static_cast<uint8_t>(head.text.TextFlags | textflag::Continuation);
        }
        // substr clips the last piece, so a text of 25 characters gives pieces of 10, 10 and 5.
        o.text.Piece.set(text.substr(at, kTextPieceLength));
        o.text.NextPiece = 0;
        out.push_back(o);
        at += kTextPieceLength;
    } while (at < text.size());
    return out;
}

void LinkTextPieces(Stave& st, const std::vector<int>& slots) {
    // Each slot is linked to the slot after it in the list, and the last is given 0, which ends
    // the chain for TextPieceSlots.
    for (size_t i = 0; i < slots.size(); ++i)
        st.Objects[slots[i]].text.NextPiece = static_cast<uint8_t>(i + 1 < slots.size() ? slots[i + 1] : 0);
}

int AppendTextPieces(Stave& st, const ScoreObject& head, std::string_view text, int mostObjects) {
    if (text.empty()) return 0;
    std::vector<int> slots;
    for (const ScoreObject& piece : SplitTextPieces(head, text)) {
        // Once the stave holds mostObjects objects no more pieces are stored, so a long text can
        // be cut short; the pieces already stored are still linked, and the last of them ends the
        // chain.
        if (st.Nobjec >= mostObjects) break;
        // Slots count from 1, so each piece goes at the newly raised count.
        slots.push_back(++st.Nobjec);
        st.Objects[st.Nobjec] = piece;
    }
    LinkTextPieces(st, slots);
    return slots.empty() ? 0 : slots.front();
}

namespace {

std::string cut(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(0, n) : s;
}

// With anyCase the bytes are compared after tolower, each cast to unsigned char as tolower
// requires for bytes above 127.
size_t find(const std::string& text, const std::string& code, bool anyCase) {
    if (!anyCase) return text.find(code);
    auto it = std::search(text.begin(), text.end(), code.begin(), code.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

void replaceFirst(std::string& text, const std::string& code, const std::string& value, bool anyCase) {
    size_t at = find(text, code, anyCase);
    if (at != std::string::npos) text.replace(at, code.size(), value);
}

std::string baseName(const std::string& path) {
    // Only '/' counts as a folder separator.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

HeaderFields PrepareHeaderFields(int pageIndex, int page1, const std::string& path,
                                 const std::string& longDate, const std::string& shortDate,
                                 const std::string& time) {
    HeaderFields f;
    // The printed number counts from page1: page index 3 with a first page of 10 prints 12.
    f.page = cut(std::to_string(pageIndex + page1 - 1), 5);
    f.path = cut(path, 144);
    f.name = cut(baseName(path), 32);
    f.longDate = cut(longDate, 32);
    f.shortDate = cut(shortDate, 16);
    f.time = cut(time, 16);
    return f;
}

std::string SubstituteFields(const std::string& text, const HeaderFields& f) {
    std::string out = text;
    // Each code is replaced once, in this order, and each search starts from the beginning, so a
    // value that itself contains a later code (a path holding "@t", say) has that code filled in
    // as well.
    replaceFirst(out, "@P", f.page, true);
    replaceFirst(out, "@F", f.path, true);
    replaceFirst(out, "@N", f.name, true);
    replaceFirst(out, "@D", f.longDate, false);
    replaceFirst(out, "@d", f.shortDate, false);
    replaceFirst(out, "@T", f.time, true);
    // The [part] code is removed rather than filled.
    replaceFirst(out, "[part]", "", true);
    return out;
}

} // namespace nv

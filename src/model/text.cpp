#include "model/text.h"

#include <algorithm>
#include <bitset>
#include <cctype>

#include "model/stave.h"

namespace nv {

std::string JoinTextPieces(const Stave& st, int slot) {
    std::string out;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    std::bitset<kSlots> taken;
    while (slot >= 1 && slot <= n && !taken[static_cast<size_t>(slot)]) {
        const ScoreObject& o = st.Objects[slot];
        if (!o.isTextPiece()) break;
        taken[static_cast<size_t>(slot)] = true;
        out += o.text.Piece.str();
        slot = o.text.NextPiece;
    }
    return out;
}

namespace {

std::string cut(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(0, n) : s;
}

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
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

HeaderFields PrepareHeaderFields(int pageIndex, int page1, const std::string& path,
                                 const std::string& longDate, const std::string& shortDate,
                                 const std::string& time) {
    HeaderFields f;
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
    replaceFirst(out, "@P", f.page, true);
    replaceFirst(out, "@F", f.path, true);
    replaceFirst(out, "@N", f.name, true);
    replaceFirst(out, "@D", f.longDate, false);
    replaceFirst(out, "@d", f.shortDate, false);
    replaceFirst(out, "@T", f.time, true);
    replaceFirst(out, "[part]", "", true);
    return out;
}

} // namespace nv

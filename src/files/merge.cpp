#include "files/merge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "files/load.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

std::string upperExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

long thousandths(double inches) {
    return std::lround(inches * 1000.0);
}

// Asks about every page field that differs; false when the user declines one.
bool pagesAgree(const Score& score, const Score& other, UserDialogs& ui) {
    struct Field {
        const char* name;
        double mine;
        double theirs;
    };
    const PageSetup& a = score.page;
    const PageSetup& b = other.page;
    const Field fields[] = {
        {"page length", a.Length, b.Length},   {"page width", a.Width, b.Width},
        {"top margin", a.TopM, b.TopM},        {"bottom margin", a.BotM, b.BotM},
        {"left margin", a.LeftM, b.LeftM},     {"right margin", a.RightM, b.RightM},
        {"gutter margin", a.GutM, b.GutM},     {"stave size", score.StvSiz, other.StvSiz},
    };
    for (const Field& f : fields) {
        if (thousandths(f.mine) == thousandths(f.theirs)) continue;
        if (ui.ask(MsgKind::Warning, Message(msg::MergePageDiffers, f.name), Buttons::OkCancel, Answer::Ok) !=
            Answer::Ok)
            return false;
    }
    return true;
}

} // namespace

MergeResult MergeScore(Score& score, int after, const std::string& path, UserDialogs& ui,
                       const std::function<void(int, int)>& beforeChange) {
    MergeResult result;
    if (after < 0 || after > score.Nstaves()) return result;
    if (upperExtension(path) != ".NVL") {
        ui.show(MsgKind::Error, std::string(MessageText(msg::MergeNotNormalFile)));
        return result;
    }
    // The file is read whole into a score of its own: a damaged or refused file changes nothing.
    auto other = std::make_unique<Score>();
    LoadResult loaded = LoadScoreFile(path, *other, ui);
    if (!loaded.loaded || other->Nstaves() < 1) return result;
    if (loaded.isTemplate) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::MergeNotNormalFile)));
        return result;
    }
    const int n = other->Nstaves();
    if (score.Nstaves() + n > kMaxStaves) {
        ui.show(MsgKind::Error, Message(msg::MergeTooManyStaves, score.Nstaves(), n, kMaxStaves));
        return result;
    }
    if (!pagesAgree(score, *other, ui)) return result;

    // Every check has passed: from here on the merge completes.
    if (beforeChange) beforeChange(after, n);
    score.header.BoxedBarNumbers = other->header.BoxedBarNumbers;

    std::array<int, FontTable::kSize> fontMap{};
    for (int f = 0; f < FontTable::kSize; ++f) fontMap[static_cast<size_t>(f)] = f;
    for (int f = 1; f < FontTable::kSize; ++f)
        if (other->fonts.used(f)) fontMap[static_cast<size_t>(f)] = score.fonts.AddFont(other->fonts[f], ui);

    // Which staves lay out together: the score's own pages, the file's pages, and a break either
    // side of the inserted staves.
    std::vector<int> pageKey(static_cast<size_t>(score.Nstaves() + n + 1), 0);
    for (int s = 1; s <= score.Nstaves(); ++s)
        pageKey[static_cast<size_t>(s > after ? s + n : s)] = score.staves[s].PageNum + (s > after ? 0x20000 : 0);

    score.staves.insert(after, n);
    for (int k = 1; k <= n; ++k) {
        Stave& dst = score.staves[after + k];
        dst = other->staves[k];
        dst.ForcedBk = 0;
        pageKey[static_cast<size_t>(after + k)] = 0x10000 + other->staves[k].PageNum;
        for (int j = 1; j <= dst.Nobjec && j < kSlots; ++j) {
            ScoreObject& o = dst.Objects[j];
            if (o.isTextPiece()) o.text.FontNumber = static_cast<uint8_t>(fontMap[o.text.FontNumber]);
        }
    }
    // The inserted staves end a system of their own, and the stave before them ends one too.
    score.staves[after + n].JoinNext = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) score.staves[s].StaveIndex = static_cast<uint16_t>(s);
    score.staves.ComputePartLinks();
    Repaginate(score, &pageKey);
    result.merged = true;
    result.first = after + 1;
    result.last = after + n;
    return result;
}

} // namespace nv

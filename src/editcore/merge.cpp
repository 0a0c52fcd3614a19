#include "editcore/merge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "files/load.h"
#include "layout/pagination.h"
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
        {"page length", a.Length, b.Length}, {"page width", a.Width, b.Width},
        {"top margin", a.TopM, b.TopM},      {"bottom margin", a.BotM, b.BotM},
        {"left margin", a.LeftM, b.LeftM},   {"right margin", a.RightM, b.RightM},
        {"gutter margin", a.GutM, b.GutM},   {"stave size", score.StvSiz, other.StvSiz},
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
    // Staves go in between systems only.
    if (after >= 1 && after < score.Nstaves() && score.staves[after].JoinNext) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::MergeAfterRefused)));
        return result;
    }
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

    // Where the staves go in the stacked form (every page one below the other): the inserted
    // staves keep their own spacing below stave `after`, and the staves after them follow 10
    // units below the last inserted stave.
    const std::vector<long long> own = StackedPositions(score);
    const std::vector<long long> theirs = StackedPositions(*other);
    const int oldCount = score.Nstaves();
    std::vector<long long> strip(static_cast<size_t>(oldCount + n) + 1, 0);
    for (int s = 1; s <= after; ++s) strip[static_cast<size_t>(s)] = own[static_cast<size_t>(s)];
    const Stave& head = other->staves[1];
    long long firstTarget = 0;
    if (after == 0)
        firstTarget = head.Ycoord - head.MinY + 10;
    else
        firstTarget = own[static_cast<size_t>(after)] +
                      (score.staves[after].MaxY - score.staves[after].Ycoord) + (head.Ycoord - head.MinY);
    for (int k = 1; k <= n; ++k)
        strip[static_cast<size_t>(after + k)] = firstTarget + theirs[static_cast<size_t>(k)] - theirs[1];
    if (after < oldCount) {
        const Stave& last = other->staves[n];
        const Stave& next = score.staves[after + 1];
        const long long target = strip[static_cast<size_t>(after + n)] + (last.MaxY - last.Ycoord) +
                                 (next.Ycoord - next.MinY) + 10;
        const long long shift = target - own[static_cast<size_t>(after + 1)];
        for (int s = after + 1; s <= oldCount; ++s)
            strip[static_cast<size_t>(s + n)] = own[static_cast<size_t>(s)] + shift;
    }

    score.staves.insert(after, n);
    for (int k = 1; k <= n; ++k) {
        Stave& dst = score.staves[after + k];
        const uint16_t index = dst.StaveIndex;
        dst = other->staves[k];
        dst.StaveIndex = index;
        dst.ForcedBk = 0;
        for (int j = 1; j <= dst.Nobjec && j < kSlots; ++j) {
            ScoreObject& o = dst.Objects[j];
            if (o.isTextPiece()) o.text.FontNumber = static_cast<uint8_t>(fontMap[o.text.FontNumber]);
        }
    }
    // The inserted staves end a system of their own, and the stave before them ends one too.
    score.staves[after + n].JoinNext = 0;
    RepaginateStrip(score, strip, MusicHeightUnits(score), ui);
    score.staves.ComputePartLinks();
    result.merged = true;
    result.first = after + 1;
    result.last = after + n;
    return result;
}

} // namespace nv

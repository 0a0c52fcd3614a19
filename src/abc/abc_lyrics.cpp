/*
 * Turns a w: line into steps along the notes: syllables, each marked when its word goes on, skips,
 * holds and moves to the next bar. One pass builds the current syllable character by character;
 * every separator passes it to `finish`, which ends it, then adds its own step.
 */
#include "abc/abc_lyrics.h"

#include "abc/abc_text.h"

namespace nv::abc {

std::vector<WordStep> ReadWords(std::string_view line) {
    std::vector<WordStep> steps;
    std::string syllable;
    bool any = false; // a syllable is being read (it may still be empty of letters: "\-")
    // Ends the syllable being read, with its escapes replaced. Answers false when none was being
    // read, which tells a hyphen that it stands alone.
    auto finish = [&](bool hyphen) {
        if (!any) return false;
        WordStep s;
        s.text = ReplaceEscapes(syllable);
        s.hyphenAfter = hyphen;
        steps.push_back(std::move(s));
        syllable.clear();
        any = false;
        return true;
    };
    auto lastSyllable = [&]() -> WordStep* {
        for (size_t k = steps.size(); k-- > 0;)
            if (steps[k].kind == WordStep::Syllable) return &steps[k];
        return nullptr;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (c) {
        case '%':
            // An unescaped '%' starts a comment; setting i to the end stops the scan.
            if (i == 0 || line[i - 1] != '\\') i = line.size();
            break;
        case ' ':
        case '\t':
            finish(false);
            break;
        case '-':
            // "la-la" ends "la" with a hyphen after it. In "la - la" the space has already ended
            // "la", so the hyphen marks that syllable and passes over one note.
            if (!finish(true)) {
                // A hyphen of its own: a note passed over inside the word.
                if (WordStep* before = lastSyllable()) before->hyphenAfter = true;
                steps.push_back({WordStep::Skip, {}, false});
            }
            break;
        case '_':
            finish(false);
            steps.push_back({WordStep::Hold, {}, false});
            break;
        case '*':
            finish(false);
            steps.push_back({WordStep::Skip, {}, false});
            break;
        case '|':
            finish(false);
            steps.push_back({WordStep::NextBar, {}, false});
            break;
        case '~':
            syllable += ' ';
            any = true;
            break;
        case '\\':
            // "\-" puts a hyphen inside the syllable instead of ending it; any other backslash is
            // kept for ReplaceEscapes.
            if (i + 1 < line.size() && line[i + 1] == '-') {
                syllable += '-';
                ++i;
            } else {
                syllable += c;
            }
            any = true;
            break;
        default:
            syllable += c;
            any = true;
            break;
        }
    }
    // The last syllable has no separator after it.
    finish(false);
    return steps;
}

} // namespace nv::abc

#include "layout/page_texts.h"

#include "model/object.h"
#include "model/stave.h"

namespace nv {

bool IsPageText(const StaveTable& staves, int stave, const ScoreObject& o) {
    if (o.Type != ObjectType::Text && o.Type != ObjectType::OldText) return false;
    if (o.Type == ObjectType::Text && (o.text.TextFlags & textflag::Continuation)) return false;
    if (stave < 1 || !staves.exists(stave) || staves.SystemOf(stave).first != stave) return false;
    const Stave& st = staves[stave];
    // A page's first system: the score's first, or one whose page differs from the stave before.
    if (stave > 1 && staves[stave - 1].PageNum == st.PageNum) return false;
    return o.Y < st.Ycoord - kPageTextHeight;
}

} // namespace nv

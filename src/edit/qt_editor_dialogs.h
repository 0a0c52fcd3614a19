// The score window's own dialogs: the goto number boxes and the closing question.
#pragma once

#include "editcore/ports.h"

class QWidget;

namespace nv::edit {

class QtEditorDialogs : public EditorDialogs {
public:
    explicit QtEditorDialogs(QWidget* parent) : m_parent(parent) {}
    std::optional<int> askNumber(const std::string& caption, const std::string& prompt) override;
    CloseAnswer closingScore() override;
    // The symbol palette, the shape dialog and the header/footer choice come with the drawing
    // modes; until then those commands are not offered, and these answer "cancelled".
    std::optional<SymbolChoice> chooseSymbol() override { return std::nullopt; }
    std::optional<ShapeChoice> chooseShape() override { return std::nullopt; }
    std::optional<HeadFootChoice> chooseHeadFoot() override { return std::nullopt; }
    bool transpose(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui) override;
    void print(Score& score, int currentPage, const std::string& fileName, UserDialogs& ui) override;
    void pagePicture(Score& score, int page, bool toClipboard, UserDialogs& ui) override;

private:
    QWidget* m_parent;
};

} // namespace nv::edit

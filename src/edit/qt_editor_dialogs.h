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

    // The attribute dialogs (attribute_dialogs.cpp, note_attributes_dialog.cpp,
    // line_properties_dialog.cpp) and the popup menu.
    bool clef(ClefAttributes& a) override;
    bool keySignature(KeysigAttributes& a) override;
    bool timeSignature(TimesigAttributes& a) override;
    bool note(NoteAttributes& a) override;
    bool accidental(AccidentalAttributes& a) override;
    bool line(LineAttributes& a) override;
    bool curve(CurveAttributes& a) override;
    bool arpeggiando(ArpeggiandoAttributes& a) override;
    bool text(TextAttributes& a) override;
    bool hairpin(HairpinAttributes& a) override;
    std::optional<int> popup(const std::vector<MenuItem>& items) override;
    bool staveAttributes(StaveAttrForm& form) override;

    // Whether note values are named the American way ("Quarter note") in the dialogs.
    void setAmericanTerms(bool american) { m_americanTerms = american; }

private:
    QWidget* m_parent;
    bool m_americanTerms = false;
};

} // namespace nv::edit

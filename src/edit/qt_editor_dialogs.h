// The score window's own dialogs: the goto number boxes and the closing question.
#pragma once

#include <functional>

#include "editcore/ports.h"

class QWidget;

namespace nv::edit {

class QtEditorDialogs : public editcore::EditorDialogs {
public:
    explicit QtEditorDialogs(QWidget* parent) : m_parent(parent) {}
    std::optional<int> askNumber(const std::string& caption, const std::string& prompt) override;
    CloseAnswer closingScore() override;
    // The symbol palette, the shape dialog and the header/footer choice come with the drawing
    // modes; until then those commands are not offered, and these answer "cancelled".
    // The symbol palette, the shapes and the header or footer choice (drawing_dialogs.cpp).
    std::optional<editcore::SymbolChoice> chooseSymbol() override;
    std::optional<editcore::ShapeChoice> chooseShape() override;
    std::optional<editcore::HeadFootChoice> chooseHeadFoot(double headerInches, double footerInches) override;

    // The attribute dialogs (attribute_dialogs.cpp, note_attributes_dialog.cpp,
    // line_properties_dialog.cpp) and the popup menu.
    bool clef(editcore::ClefAttributes& a) override;
    bool keySignature(editcore::KeysigAttributes& a) override;
    bool timeSignature(editcore::TimesigAttributes& a) override;
    bool note(editcore::NoteAttributes& a) override;
    bool accidental(editcore::AccidentalAttributes& a) override;
    bool line(editcore::LineAttributes& a) override;
    bool curve(editcore::CurveAttributes& a) override;
    bool arpeggiando(editcore::ArpeggiandoAttributes& a) override;
    bool text(editcore::TextAttributes& a) override;
    bool hairpin(editcore::HairpinAttributes& a) override;
    std::optional<int> popup(const std::vector<editcore::MenuItem>& items) override;
    bool staveAttributes(editcore::StaveAttrForm& form) override;
    // "Random Tune Generator" and Bar Maintenance (structure_dialogs.cpp).
    bool randomTune(editcore::RandomTuneChoice& choice) override;
    bool barMaintenance(editcore::BarMaintenanceForm& form) override;

    // The popup menus' "Notation Guide": the window's owner shows it (the manual's page).
    bool notationGuide() override { return m_notationGuide && m_notationGuide(); }
    void setNotationGuide(std::function<bool()> show) { m_notationGuide = std::move(show); }

    // Whether note values are named the American way ("Quarter note") in the dialogs.
    void setAmericanTerms(bool american) { m_americanTerms = american; }
    void setPictureFolder(const std::string& folder) { m_pictureFolder = folder; }

    // Transposing, printing and page pictures (transpose_dialog.cpp, print_dialog.cpp, ...).
    bool transpose(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui) override;
    void print(Score& score, int currentPage, const std::string& fileName, UserDialogs& ui) override;
    void pagePicture(Score& score, int page, const std::optional<editcore::PictureBox>& box, bool toClipboard,
                     UserDialogs& ui) override;

    // Block mode and the beaming of a selection (block_dialogs.cpp).
    std::optional<editcore::BlockAction> blockAction() override;
    std::optional<int> objectTypeSelection(const std::vector<int>& kinds) override;
    std::optional<int> tremoloBeams(int preset) override;
    bool insertTuplets(editcore::TupletRequest& r) override;

    // The note alignment tool and the score information window (inspect_dialogs.cpp). After a
    // command the window calls commandFinished, which takes away the hourglass a run put up.
    bool alignNotes(editcore::AlignRequest& r) override;
    bool scoreInformation(Score& score, const std::string& fileName, UserDialogs& ui) override;
    void commandFinished();
    // Lengths in the information window: millimetres or inches.
    void setMillimetres(bool on) { m_millimetres = on; }
    // "Neaten Stave(s)" and "Vertical Spacing" (layout_dialogs.cpp).
    bool neaten(editcore::NeatenRequest& r) override;
    std::optional<bool> verticalSpacing() override;

private:
    QWidget* m_parent;
    bool m_americanTerms = false;
    std::string m_pictureFolder;
    bool m_millimetres = false;
    bool m_waitCursor = false;
    std::function<bool()> m_notationGuide;
};

// File > Export > PDF: every page of the score, as printing to a PDF file draws it, written to
// `path` through the safe writer. `fileName` is the score's, for the header and footer fields.
// False, told through `ui`, when the file could not be written.
bool ExportPdf(QWidget* parent, Score& score, const std::string& path, const std::string& fileName,
               UserDialogs& ui);

} // namespace nv::edit

// What the score window's controller needs from outside: the files, the undo history, the
// dialogs that ask for more than a yes or no, and the options that shape its behaviour. The
// editor implements these with the real files and dialogs; tests script them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editcore/attributes.h"
#include "editcore/inspect/align.h"
#include "editcore/stave_form.h"

namespace nv {
struct Score;
struct FontRecord;
class UserDialogs;
class TransposeHooks;
} // namespace nv

namespace nv::editcore {

// The options of the settings file that the score window reads.
struct EditorOptions {
    int userLevel = 2;            // 1 beginner .. 4 no tooltips
    bool objectsUnlocked = false; // "Lock": editing starts released
    bool autoBackup = true;
    int backupMinutes = 10; // 0: every 5 seconds
    bool programFolderReadOnly = false;
    int scrollSpeed = 10; // pixels per KeepVisible step
    bool slowScroll = true;
    int cursorType = 0; // 0 I-beam, 1 box, 2 corner brackets
    int cursorThickness = 1;
    int lineWidth = 1;
    bool american = false;     // terminology
    std::string pictureFolder; // where the picture file dialog starts
    uint32_t toolbarMask = 0x3FFFFF;
    bool diagnostics = false;         // shows the redraw time and the selection counter
    bool cClef = false;               // the clef key offers alto and tenor too
    bool threeDot = false;            // the dot key cycles up to three dots
    bool autoBeam = true;             // quavers entered are beamed by the beat as they are completed
    bool naturalsInKeyChange = false; // new key signatures cancel the old key with naturals
    bool hardSpace = false;           // a plain space in text is a hard space (Ctrl+space splits)
    int curveDepth = 1;               // the thickness new curves start with
    int neatenFactor = 500;           // thousandths: 0 durational .. 1000 equal spacing
    bool rulers = false;              // the window opens with its rulers shown
    bool rulerInches = true;          // the rulers count inches, else centimetres
    bool previewDetails = true;       // the preview shows the music, not only the outline
    bool previewMargins = true;       // and the margins
};

// Reading and writing score files. Each call tells the user about its own failures.
class DocumentPort {
public:
    struct Loaded {
        std::unique_ptr<Score> score; // null when the load failed
        double fontScale = 1.0;       // text fonts should be scaled by this (another screen)
    };
    virtual ~DocumentPort() = default;
    virtual Loaded load(const std::string& path, UserDialogs& ui) = 0;
    virtual Loaded loadTemplate(int index, UserDialogs& ui) = 0;
    virtual std::unique_ptr<Score> newScore() = 0;
    // The window's Save: writes under `fileName`, or asks for a name when the score has none
    // worth keeping (a new score, the automatic save file); `fileName` becomes the name used.
    // True only when the file was completely written.
    virtual bool save(Score& score, std::string& fileName, UserDialogs& ui) = 0;
    // Save As: asks for a name (proposing `fileName`), then writes. False when cancelled or
    // when writing failed.
    virtual bool saveAs(Score& score, std::string& fileName, UserDialogs& ui) = 0;
    // Save part of score: asks for the systems and a name, and writes those staves.
    virtual bool savePart(Score& score, UserDialogs& ui) = 0;
    // Save as Template: asks for a template name and description, and writes the template.
    virtual bool saveTemplate(Score& score, const std::string& fileName, UserDialogs& ui) = 0;
    // The score file to merge into this one, chosen in the file dialog; nothing when cancelled.
    virtual std::optional<std::string> chooseMergeFile(UserDialogs&) { return std::nullopt; }
    // Export as ABC: shows the score as an ABC tune, which the user may save to a tunebook.
    virtual void exportAbc(const Score& score, UserDialogs& ui) = 0;
    // The automatic save; true when written. `name` is the window's own file name, kept with
    // the copy so that a recovered score can go by it again.
    virtual bool autoSave(Score& score, const std::string& name, UserDialogs& ui) = 0;
    // The name the automatic save file was written for; empty when it is not known.
    virtual std::string autoSaveName() const { return {}; }
    // The automatic save file has served (its score has been saved): it is removed.
    virtual void discardAutoSave() {}
    // Whether `path` names the automatic save file.
    virtual bool isAutoSaveFile(const std::string& path) const = 0;
};

// The undo history of the open score. Taking a snapshot also marks the score modified (the
// controller does that).
class UndoPort {
public:
    // Where the editor was: undoing goes back there.
    struct Place {
        int stave = 1;
        int cursorX = 0;
    };
    virtual ~UndoPort() = default;
    // A fresh history for a newly loaded score.
    virtual void reset(Score& score) = 0;
    // Keeps staves first..last as they are now, before they change.
    virtual void saveStaves(const Score& score, int first, int last, Place place) = 0;
    virtual bool canUndo() const = 0;
    // Restores the last snapshot; answers where the editor should be, or nothing when nothing
    // was restored.
    virtual std::optional<Place> undo(Score& score, UserDialogs& ui) = 0;
    // The steps undone since the last change, made again one at a time.
    virtual bool canRedo() const { return false; }
    virtual std::optional<Place> redo(Score&, UserDialogs&) { return std::nullopt; }
    // Keeps staves first..Nstaves before a change that adds or deletes staves; undoing puts
    // back exactly those staves, as many as there were.
    virtual void saveTail(const Score& score, int first, Place place);
};

// A chosen symbol, shape or header/footer screen, for the modes that start with a dialog.
struct SymbolChoice {
    int glyph = 0;
    bool moreThanOne = false;
    int instruction = 0; // the hint to show: 0 the symbol's own, -1 none
};
struct ShapeChoice {
    int kind = 0; // 0 rectangle, 1 solid rectangle, 2 circle ... 7 solid square
    bool white = false;
};
enum class HeadFootChoice { Header, Footer };

// The buttons of the "Block Mode Action" dialog.
// A box of the page in page units, edges included.
struct PictureBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class BlockAction {
    CopyOnce,
    CopyMany,
    Move,
    Delete,
    Attributes,
    AlignH,
    AlignV,
    PictureFile,
    PictureClipboard
};

// What the "Insert tuplets" dialog asks: N notes in the time of M between two chosen notes.
struct TupletRequest {
    int count = 3; // "Total note &count", 2..99
    int time = 2;  // "&Played in the time of"
    bool beamed = false;
    bool beamEnabled = false; // both chosen notes are quavers or shorter
    bool includeLast = false;
};

// What the "Neaten Stave(s)" dialog asks: the extent, right justify and the neaten settings.
struct NeatenRequest {
    int extent = 0; // 0 this system, 1 this page, 2 all except last, 3 whole score
    bool withJustify = false;
    int proximity = 5;   // 0..99
    int leftSpacing = 1; // 0 tight, 1 standard, 2 broad
    int factor = 50;     // note spacing, 0 durational .. 100 equal, steps of 5
};

// Dialogs that ask for more than a message box can, the attribute dialogs and popup menus
// included.
class EditorDialogs : public AttributeDialogs {
public:
    enum class CloseAnswer { Save, Discard, DontClose };
    virtual ~EditorDialogs() = default;
    // A one-field number input; nothing when cancelled or not a number.
    virtual std::optional<int> askNumber(const std::string& caption, const std::string& prompt) = 0;
    // "Closing Score": save then close, close without saving, or don't close.
    virtual CloseAnswer closingScore() = 0;
    virtual std::optional<SymbolChoice> chooseSymbol() = 0;
    virtual std::optional<ShapeChoice> chooseShape() = 0;
    // The header or footer screen, shown with the present header and footer sizes.
    virtual std::optional<HeadFootChoice> chooseHeadFoot(double headerInches, double footerInches) = 0;
    // The transpose dialog over the open score; `hooks` takes the undo snapshot. Answers whether
    // the score was changed.
    virtual bool transpose(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui) {
        return false;
    }
    // The print dialog, then printing (to a printer or a PDF file); the score is only read.
    virtual void print(Score& score, int currentPage, const std::string& fileName, UserDialogs& ui) {}
    // Page `page` (or the box of it marked in block mode, in page units) as a picture file (PCX,
    // BMP, PNG or SVG), or on the clipboard.
    virtual void pagePicture(Score& score, int page, const std::optional<PictureBox>& box, bool toClipboard,
                             UserDialogs& ui) {}
    // The block dialogs and the beaming dialogs of the selection. Where nobody can be asked they
    // answer "cancelled".
    virtual std::optional<BlockAction> blockAction() { return std::nullopt; }
    // "Object type selection": which of the kinds present in a block to change.
    virtual std::optional<int> objectTypeSelection(const std::vector<int>& kinds) {
        (void)kinds;
        return std::nullopt;
    }
    // "Tremulo Beams": the number of beams 0..4, preset to `preset`.
    virtual std::optional<int> tremoloBeams(int preset) {
        (void)preset;
        return std::nullopt;
    }
    // "Insert tuplets": false when cancelled.
    virtual bool insertTuplets(TupletRequest& r) {
        (void)r;
        return false;
    }
    // "Stave Attributes and System Construction": false when cancelled.
    virtual bool staveAttributes(StaveAttrForm&) { return false; }
    // "Random Tune Generator" and the Bar Maintenance dialog: false when cancelled.
    virtual bool randomTune(RandomTuneChoice&) { return false; }
    virtual bool barMaintenance(BarMaintenanceForm&) { return false; }
    // The score information window; it may redefine fonts of the score. Answers whether it did.
    virtual bool scoreInformation(Score& score, const std::string& fileName, UserDialogs& ui) {
        (void)score, (void)fileName, (void)ui;
        return false;
    }
    // The guide to good notation, opened beside the score; false where there is none to show.
    virtual bool notationGuide() { return false; }
    // "Note Alignment Tool": false when aborted.
    virtual bool alignNotes(AlignRequest& r) {
        (void)r;
        return false;
    }
    // "Neaten Stave(s)": false when cancelled.
    virtual bool neaten(NeatenRequest& r) {
        (void)r;
        return false;
    }
    // "Vertical Spacing": equally spaced systems (true) or equal gaps (false); nothing when
    // cancelled.
    virtual std::optional<bool> verticalSpacing() { return std::nullopt; }
};

// The size of a text set in a font of the score, in page units: the window measures it with
// the faces the page is drawn in.
struct TextSize {
    int width = 0;
    int height = 0;
    int ascent = 0; // from the top of the line to the baseline; 0 when not known
};
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual TextSize measure(const FontRecord& font, std::string_view cp1252) const = 0;
};

// Seconds from an arbitrary start, for the diagnostic redraw timing.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double seconds() const = 0;
};

} // namespace nv::editcore

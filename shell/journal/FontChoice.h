// The font choice: one dialog for the face name of the drawing font (frame command 1410), for the face of a
// text item of the picture composer, and, as a page of a monitor's settings, for a whole font record (a face
// name alone or a complete font picked in the system font dialog, with one more option flag).
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QFont;

namespace vdjournal {

// The complete font of a record (the stand-in of the system's logical font).
struct LogicalFont {
    std::string faceName = "None";  // "None": not chosen yet
    int height = 0;                 // pixels; negative: character height
    int weight = 400;
    bool italic = false;
};

// The record a monitor hands to its font page.
struct FontChoice {
    std::string faceName;
    bool faceNameOnly = true;
    bool option = false;
    LogicalFont font;
    int extended = 0;
    int pointSize = 0;  // tenths of a point
};

// Binds the dialog to all fields of a record; null clears every binding.
void BindFontRecord(FontChoice* record);
// Binds the face name alone (the other bindings stay).
void BindFaceName(std::string& faceName);

// The sample text of the dialog.
inline constexpr const char* kFontSample = "ABCDEFGabcdefg01234";

class FontChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // record: the init parameter of the page form (null for the modal use, which has bound the face name).
    FontChoiceDialog(FontChoice* record, QWidget* parent);
    void accept() override;
    QComboBox* families() const { return families_; }
    QCheckBox* faceNameOnlyBox() const { return only_; }
    QCheckBox* optionBox() const { return option_; }
    QWidget* sample() const { return sample_; }
    // Toggled by the user (103): see the font record rules.
    void ToggleFaceNameOnly();
    void ToggleOption();
    // The page's apply: stores the selected face name.
    void Apply();

private:
    void ShowRecordState();
    QComboBox* families_;
    QWidget* sample_;
    QCheckBox* only_;
    QCheckBox* option_;
};

// The system font dialog on the bound record; true when the user confirmed.
bool RunSystemFontDialog(QWidget* owner);
// Runs "dmsChooseFont" on the bound face name; true on OK.
bool RunFontChoice(QWidget* parent = nullptr);

// The face name of the drawing font of the program's windows (kept in the visual settings, so it survives a
// restart). Setting it does not broadcast.
std::string DrawingFontName();
void SetDrawingFontName(const std::string& faceName);
// Frame command 1410: the choice of the drawing font; on OK the name is stored and 6044 broadcast.
void ChooseDrawingFont();

}  // namespace vdjournal

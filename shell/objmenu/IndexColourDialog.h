// The edit dialog of a colour given by a palette index ("dmsChooseColor"): the 100 palette buttons, a preview
// and the index, with the object's name, comment and formal-parameter state as in the other edit dialogs.
#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class dmsPassport;

namespace objmenu {

class ColourSwatch;

class IndexColourDialog : public QDialog {
public:
    IndexColourDialog(dmsPassport* colour, QWidget* parent = nullptr);

    int Index() const { return index_; }
    // A palette button: the index becomes current, "c215" shows it and the preview takes its colour.
    void Choose(int index);
    QLineEdit* nameField() const { return name_; }
    QCheckBox* parameterToggle() const { return parameter_; }

    // OK: the name, the formal-parameter state, a new index value and the comment, in that order; a refused
    // step keeps the dialog open. The dialog ends with Accepted only when something changed.
    void accept() override;
    // Cancel: the name, the formal-parameter state and the index value of opening come back.
    void reject() override;

private:
    // Makes a nameless value of the index the colour's parameter 0 (listed just before the colour).
    void PutIndexValue(int index);
    // Gives the colour its value of opening back and drops the one this dialog made.
    void RestoreOpeningValue();

    dmsPassport* colour_;
    int index_ = 0;
    int opening_ = 0;
    // The colour's parameter 0 at opening, and the value an OK that was then refused put in its place.
    dmsPassport* valueAtOpening_ = nullptr;
    dmsPassport* made_ = nullptr;
    int madeIndex_ = 0;
    std::string name_at_opening_;
    std::string comment_;
    bool wasParameter_ = false;
    QLineEdit* name_ = nullptr;
    QLabel* shown_ = nullptr;
    QCheckBox* parameter_ = nullptr;
    ColourSwatch* preview_ = nullptr;
};

// The palette index of the colour object's parameter 0 (truncated to an integer; 0 when it cannot be read).
int ColourIndexOf(dmsPassport* colour);

// Runs "dmsChooseColor" modally on the colour object: true after a change was applied.
bool RunIndexColourDialog(dmsPassport* colour, QWidget* owner = nullptr);

// The edit operation of an index colour. An existing colour whose index is not a plain value is not edited
// here (`handled` false: the object editor takes it); a new colour gets the index 1 first. True after OK with
// a change (6038 broadcast, a new colour entered into the model list).
bool EditIndexColour(dmsPassport* colour, bool& handled);

}  // namespace objmenu

// The unit selector of the dialogs that show values (the object editor, the reference book, the object
// selection): a switch and a list of unit texts. The list's first entry opens the unit entry dialog
// "SELECT_UNITS", in which a unit is typed in the model language; units typed since the program started
// are remembered and offered in every selector.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "base/Unit.h"

class QAbstractButton;
class QComboBox;
class QPlainTextEdit;

namespace objmenu {

// The texts typed since start (each once) and the entry chosen last in any selector (-1 none).
std::vector<std::string>& UnitTextHistory();
int& LastUnitSelection();
void ClearUnitTextHistory();

class UnitSelector {
public:
    // The switch (a check box, or a checkable button of the dialog's tool bar) or the list may be null.
    UnitSelector(QAbstractButton* toggle, QComboBox* list);
    // Called after the switch or the unit changed, so that the dialog shows its values or objects anew.
    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

    void SetEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Takes the unit of the chosen entry, or runs the unit entry dialog for entry 0.
    void ApplySelection();
    void SetUnit(const Unit& unit);
    // Adds the remembered texts the list lacks.
    void RefreshList();
    const Unit& unit() const { return unit_; }
    QComboBox* list() const { return list_; }

private:
    void Changed();

    QAbstractButton* toggle_ = nullptr;
    QComboBox* list_ = nullptr;
    Unit unit_;
    bool enabled_ = false;
    std::function<void()> changed_;
};

// "SELECT_UNITS": a unit typed in the model language; on OK the unit of the value "1 <text>".
class SelectUnitsDialog : public QDialog {
    Q_OBJECT
public:
    SelectUnitsDialog(Unit& result, QWidget* parent = nullptr);
    QPlainTextEdit* text() const { return text_; }
    // Reads the text; false (messages flushed, error marked) when it is no unit.
    bool Accept();

private:
    Unit& result_;
    QPlainTextEdit* text_ = nullptr;
};

// The unit of the value "1 <text>" read as a scalar in the model; false when the text is no unit.
bool ReadUnitText(const std::string& text, Unit& unit, int& line, int& column);

}  // namespace objmenu

// The unit system dialog ("Единицы измерения"): one of the unit systems, or the user's own made by picking a
// unit per quantity. "Да" makes the choice current, marks the project modified and tells the windows (6042).
#pragma once

#include <QDialog>
#include <QHash>

#include <string_view>

class QComboBox;
class UnitSystem;

namespace vd::window {

// The unit of one quantity of the current system. False (nothing changed) when the text does not parse or is of
// another dimension; true without change when it names the current unit; otherwise the current system takes it
// and becomes the user's own system "user", a copy of which ends the list of systems (in place of an earlier one).
bool setCurrentUnit(int quantityCode, std::string_view unitText);

class dlgUnitSystem : public QDialog {
    Q_OBJECT
public:
    explicit dlgUnitSystem(QWidget* parent = nullptr);
    ~dlgUnitSystem() override;

    QComboBox* quantityBox(int code) const { return boxes.value(code); }

public slots:
    void accept() override;
    void readUnits();
    void writeUnits();
    void setUnits(const UnitSystem& unit_system);
    void selectUnits();

private:
    QComboBox* unitSystem = nullptr;
    QHash<int, QComboBox*> boxes;
};

void openUnitSystemDialog();
// The workspace command: the interface disabled and the modal flag set around the dialog, 6042 broadcast after.
int ShowUnitSystemDialog();

}  // namespace vd::window

// The density of bodies imported from a kernel storage file ("Установка плотности"): of one imported body or of
// every body of an imported structure. The number is read in the unit typed beside it, which must be a density.
#pragma once

#include <QDialog>

#include <memory>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class dmsPassport;

namespace vd::window {

class EditedObjectWatch;

class RGK_XMLDensityDialog : public QDialog {
    Q_OBJECT
public:
    RGK_XMLDensityDialog(dmsPassport* object, QWidget* parent = nullptr);
    ~RGK_XMLDensityDialog() override;

    QDoubleSpinBox* densityField() const { return density_spinbox; }
    QLineEdit* unitField() const { return unit_lineedit; }
    // Shows "—": the bodies of the structure hold different densities (or some none).
    bool isMixed() const { return mixed; }

public slots:
    // Refused (the message written out, the dialog open) for a unit that is not a density; an untouched "—"
    // changes no body; otherwise every body takes the value in SI (the common density exactly when it is left as
    // shown in its unit) and the change is committed. Nothing is written once the object is gone.
    void accept() override;
    // The value converted from the typed unit to SI; false with (4,133) or (4,135) logged.
    bool validateDensityUnits(double& value);

private:
    // Null once the object is deleted or its project closes; the dialog is then closed.
    dmsPassport* editedObject;
    QLabel* object_name_label = nullptr;
    QDoubleSpinBox* density_spinbox = nullptr;
    QLineEdit* unit_lineedit = nullptr;
    bool mixed = false;
    bool touched = false;
    // The bodies' common density (SI) is shown, as shownValue in the unit the field started with.
    bool shownStored = false;
    double shownDensity = 0;
    double shownValue = 0;
    QString shownUnit;
    std::unique_ptr<EditedObjectWatch> watch;
};

// The object menu's density commands: a new modeless dialog for the object, owned by the frame widget.
RGK_XMLDensityDialog* openDensityDialog(dmsPassport* object);

}  // namespace vd::window

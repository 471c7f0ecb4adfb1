// The precision of the numbers the tables and text views print: digits after the point (1 to 15) and the magnitude
// below which a number prints as 0, both kept in the "common" section of the visual settings.
#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QSpinBox;
namespace Ui {
class PrecisionDialog;
}

namespace vd::window {

class PrecisionDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrecisionDialog(QWidget* parent = nullptr);
    ~PrecisionDialog() override;

    QSpinBox* digits() const;
    QLineEdit* zeroThreshold() const;

public slots:
    // Stores both values and closes with 1. An empty bound stores 0; a bound that is not a finite number of at
    // least 0 is refused: the field is marked "invalid" and the dialog stays open with nothing stored.
    void accept() override;

private:
    // The controls of the form PrecisionDialog.ui.
    std::unique_ptr<::Ui::PrecisionDialog> ui_;
};

}  // namespace vd::window

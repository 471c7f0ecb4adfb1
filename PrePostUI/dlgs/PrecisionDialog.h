// The precision of the numbers the tables and text views print: digits after the point (1 to 15) and the magnitude
// below which a number prints as 0, both kept in the "common" section of the visual settings.
#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace vd::window {

class PrecisionDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrecisionDialog(QWidget* parent = nullptr);

    QSpinBox* digits() const { return digits_; }
    QLineEdit* zeroThreshold() const { return zero_; }

public slots:
    // Stores both values and closes with 1. An empty bound stores 0; a bound that is not a finite number of at
    // least 0 is refused: the field is marked "invalid" and the dialog stays open with nothing stored.
    void accept() override;

private:
    QSpinBox* digits_ = nullptr;
    QLineEdit* zero_ = nullptr;
};

}  // namespace vd::window

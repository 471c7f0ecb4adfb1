// The modal builder of one element of a list of analysis frequencies: a range on a logarithmic scale, a range with
// a uniform step, a list of frequencies or one frequency, each value with its unit, returned as text for the
// vibration command dialogs. It opens empty and checks nothing.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QSpinBox;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace vd::window {

class ModelString;

// The value with its unit: a unit written in brackets stays (the number before it trimmed, one blank, the
// bracketed rest); otherwise the trimmed text and " [unit]".
QString withFrequencyUnit(const QString& text, const QString& unit);

}  // namespace vd::window

class dlgVibrationFrequency : public QDialog {
    Q_OBJECT
public:
    explicit dlgVibrationFrequency(QWidget* parent = nullptr);
    ~dlgVibrationFrequency() override;

    QString resultText() const;
    bool appendMode() const { return appendMode_; }

    QComboBox* element() const { return element_; }
    QComboBox* units() const { return units_; }
    QLineEdit* value() const { return value_; }
    QLineEdit* start() const { return start_; }
    QLineEdit* end() const { return end_; }
    QLineEdit* step() const { return step_; }
    QSpinBox* nstep() const { return nstep_; }
    QTableView* frequencies() const { return table_; }
    vd::window::ModelString* listModel() const { return model_; }

public slots:
    void closeAndAppendResult();
    void resetVisible();
    void selectVisible();
    void appendFrequency();
    void removeFrequencies();
    void moveFrequenciesUp();
    void moveFrequenciesDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupUi();

    QComboBox* element_ = nullptr;
    QComboBox* units_ = nullptr;
    QLabel* labels_[5] = {};  // value, start, end, step, nstep
    QLineEdit* value_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QLineEdit* step_ = nullptr;
    QSpinBox* nstep_ = nullptr;
    QTableView* table_ = nullptr;
    QToolButton* buttons_[4] = {};
    QSpacerItem* spacer_ = nullptr;
    QVBoxLayout* main_ = nullptr;
    vd::window::ModelString* model_ = nullptr;
    bool appendMode_ = false;
};

// The small modal builders of one value-list item: a range on a logarithmic scale, a range with a uniform step, a
// list of values or one value, returned as text that the calling command dialog puts into its list field. The
// dialog always opens empty; it checks nothing (the caller checks the combined text).
#pragma once

#include <QDialog>
#include <QLineEdit>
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

// The caller's new field text after a builder was accepted: with append, the current text, then ", " unless it is
// empty or its trimmed form already ends with a comma, then the item; without, the item alone.
QString combinedListText(const QString& current, const QString& item, bool append);

// Runs a builder of one item (modal) for the field: when it is accepted, the field takes the combined text and
// true is returned.
template <class Builder>
bool runItemBuilder(QWidget* parent, QLineEdit* field)
{
    Builder builder(parent);
    if (builder.exec() != QDialog::Accepted)
        return false;
    field->setText(combinedListText(field->text(), builder.resultText(), builder.appendMode()));
    return true;
}

}  // namespace vd::window

class dlgValueRange : public QDialog {
    Q_OBJECT
public:
    explicit dlgValueRange(QWidget* parent = nullptr);
    ~dlgValueRange() override;

    // The item text of the current kind; empty when no kind is current.
    QString resultText() const;
    bool appendMode() const { return appendMode_; }

    QComboBox* element() const { return element_; }
    QLineEdit* value() const { return value_; }
    QLineEdit* start() const { return start_; }
    QLineEdit* end() const { return end_; }
    QLineEdit* step() const { return step_; }
    QSpinBox* nstep() const { return nstep_; }
    QTableView* values() const { return table_; }
    vd::window::ModelString* valuesModel() const { return model_; }

public slots:
    void closeAndAppendResult();
    void resetVisible();
    void selectVisible();
    void appendValue();
    void removeValues();
    void moveValuesUp();
    void moveValuesDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupUi();

    QComboBox* element_ = nullptr;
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

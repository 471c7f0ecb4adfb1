// The calculation settings dialog ("Настройки метода расчёта"): every setting of the process-wide record beside
// its built-in default, on four pages. "Да" replaces the whole record; text that does not read as a number of
// its field (or a search period under 1, or a port outside 1 .. 65535) is refused with a message and the dialog
// stays open.
#pragma once

#include <QDialog>
#include <QStringList>

#include "base/CalcSettings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vd::window {

class dlgCalcSettings : public QDialog {
    Q_OBJECT
public:
    explicit dlgCalcSettings(QWidget* parent = nullptr);
    ~dlgCalcSettings() override;

    void setValues(const CalcSettings& settings);
    void setDefaultValues(const CalcSettings& settings);
    // Reads every control into the record; false (and the reasons) when a text does not read as its field's
    // number, in which case the record keeps the fields that could not be read.
    bool getValues(CalcSettings& settings, QStringList* problems = nullptr) const;

    QTabWidget* tabs() const { return tabWidget; }

public slots:
    void accept() override;
    void reject() override;
    void reset();
    void updateGlobalMinimum();

private:
    QTabWidget* tabWidget = nullptr;
    QPushButton *button_reset = nullptr, *button_accept = nullptr, *button_reject = nullptr;
};

// Runs the dialog over the process-wide record with the frame widget as parent.
void openCalcSettingsDialog();
// The frame's command: while a calculation runs (the frame's run state not 0) the record is being read by the
// run, so the dialog does not open and a message says why; otherwise the interface is disabled around the dialog.
int onCalcSettingsCommand();

}  // namespace vd::window

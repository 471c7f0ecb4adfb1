// The program settings dialog ("Свойства"): result recording, input tips, the welcome window, display and sound,
// calculation progress and autosave, kept in the visual and path settings. Nothing is written until "Да".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vd::window {

class CheckBox;

class dlgSettings : public QDialog {
    Q_OBJECT
public:
    explicit dlgSettings(QWidget* parent = nullptr);
    ~dlgSettings() override;

public slots:
    void accept() override;
    void chooseComplexCommand();
    void updateComplexCommand();
    void updateCalcProgress();
    void updateAutoSave();
    void resetSettings();
    void readSettings();
    void writeSettings();

private:
    CheckBox* box(const char* name) const;
    QLineEdit* complex_command_file = nullptr;
    QLineEdit* auto_save_interval = nullptr;
    QLabel* label_complex_command_file = nullptr;
    QLabel* label_auto_save_interval = nullptr;
    QToolButton* button_complex_command_file = nullptr;
};

// Runs the dialog with the frame widget as parent; true when it was accepted.
bool openSettingsDialog();
// The frame's settings command: the interface disabled around the dialog, then the settings applied.
int ShowProgramSettings();

}  // namespace vd::window

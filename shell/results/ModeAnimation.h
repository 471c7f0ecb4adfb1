// The mode animation of a normal-modes command: the modeless dialog that shows one mode at a time in the
// model's 3-D views and animates it over a number of cycles, and the display it drives: the run driver's
// atoms put into the complex mode shape at a phase, from the reference state recorded when the display
// was prepared.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "solver/frequency/FrequencyModel.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class dmsComNormalModesUser;
class SystemStateLayout;
struct RunDriver;

namespace vdresp {

// What the dialog asks of the computation driver.
class ModeShapeDisplay {
public:
    virtual ~ModeShapeDisplay() = default;
    // Builds the atoms of the fixed model, takes the shape records over and records the reference state;
    // false (with the reason logged) when the model cannot be built.
    virtual bool Prepare(const std::vector<ModeShapeRecord>& real, const std::vector<ModeShapeRecord>& imaginary) = 0;
    // Every atom displaced from its current state by (cos φ Re − sin φ Im) × factor of mode n (from 1).
    virtual bool ShowModeShape(int mode, double phase, double factor) = 0;
    // The recorded reference state back into every atom.
    virtual void RestoreAtomStates() = 0;
    // The driver's frequency lists and shape buffers emptied.
    virtual void ClearModalResults() = 0;
    // The atoms taken apart again.
    virtual void ReleasePreparation() = 0;
};

// The display on the run driver of the current store (none without a fixed model).
class RunDriverModeDisplay : public ModeShapeDisplay {
public:
    explicit RunDriverModeDisplay(RunDriver* driver);
    ~RunDriverModeDisplay() override;
    bool Prepare(const std::vector<ModeShapeRecord>& real, const std::vector<ModeShapeRecord>& imaginary) override;
    bool ShowModeShape(int mode, double phase, double factor) override;
    void RestoreAtomStates() override;
    void ClearModalResults() override;
    void ReleasePreparation() override;

private:
    RunDriver* driver_;
    std::unique_ptr<SystemStateLayout> layout_;
    bool prepared_ = false;
};

// Makes the display a dialog drives; the run driver's by default (tests put their own in).
using ModeDisplayFactory = std::function<std::unique_ptr<ModeShapeDisplay>()>;
void SetModeDisplayFactory(ModeDisplayFactory factory);

class dlgViewFreqResults : public QDialog {
    Q_OBJECT
public:
    dlgViewFreqResults(dmsComNormalModesUser* command, QWidget* parent);
    ~dlgViewFreqResults() override;

    void startAnimation();
    void nextFrame();
    void applyParameters();
    void buildPhaseList();

    const std::vector<double>& phases() const { return phases_; }
    int frameIndex() const { return frameIndex_; }
    int modeNumber() const { return modeNumber_; }
    double factor() const { return factor_; }
    QTimer* timer() const { return timer_; }
    bool prepared() const { return prepared_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The steps of the constructor: the rows of labels, fields and boxes; the dialog centred on the screen that
    // holds the centre of the main frame window; the first mode's values and the display prepared for the shapes.
    void buildFields();
    void centreOnFrameScreen();
    void prepareDisplay();
    void showFields();
    void showShape(double phase, unsigned message);

    QTimer* timer_;
    dmsComNormalModesUser* command_;
    std::unique_ptr<ModeShapeDisplay> display_;
    int modeCount_ = 0;
    int modeNumber_ = 1;
    int framesPerCycle_ = 24;
    int cycles_ = 3;
    double dampedFrequency_ = 0, undampedFrequency_ = 0, damping_ = 0;
    double factor_ = 1.0;
    std::vector<double> phases_;
    int frameIndex_ = 0;
    bool prepared_ = false;
    bool closed_ = false;

    QSpinBox* modeBox_;
    QSpinBox* framesBox_;
    QSpinBox* cyclesBox_;
    QDoubleSpinBox* factorBox_;
    QLineEdit* countField_;
    QLineEdit* dampedField_;
    QLineEdit* undampedField_;
    QLineEdit* dampingField_;
};

// Opens the dialog for the command (modeless, on the frame widget); true at once. Without current results or
// without a mode it is refused with a message and nothing opens.
bool ShowModeAnimation(dmsComNormalModesUser& command);

}  // namespace vdresp

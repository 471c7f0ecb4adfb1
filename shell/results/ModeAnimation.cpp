#include "shell/results/ModeAnimation.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/commands/dmsComNormalModes.h"
#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/QtBridge.h"
#include "shell/results/NormalModesViewer.h"
#include "shell/vdShell_0E.h"
#include "solver/core/RunDriver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"
#include "solver/frequency/ModeShapeSet.h"

namespace vdresp {
namespace {

ModeDisplayFactory& factory()
{
    static ModeDisplayFactory made;
    return made;
}

void markNewState()
{
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    if (marks.newVelocityState)
        marks.newVelocityState();
}

void broadcast(unsigned message)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(message, 0, 0);
}

QFont tenPoint()
{
    QFont font;
    font.setPointSize(10);
    return font;
}

QLabel* label(const char* name, const char* text, QWidget* parent)
{
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFont(tenPoint());
    // The form keeps its fixed size: a text wider than its row goes on to a second line instead of being cut.
    made->setWordWrap(true);
    return made;
}

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* made = new QLineEdit(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFixedWidth(60);
    made->setReadOnly(true);
    return made;
}

QString threeDecimals(double value) { return QString::number(value, 'f', 3); }

double element(const std::vector<double>& values, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)]
                                                                         : 0.0;
}

}  // namespace

// ---- the display on the run driver ----

RunDriverModeDisplay::RunDriverModeDisplay(RunDriver* driver) : driver_(driver) {}

RunDriverModeDisplay::~RunDriverModeDisplay() { ReleasePreparation(); }

bool RunDriverModeDisplay::Prepare(const std::vector<ModeShapeRecord>& real,
                                   const std::vector<ModeShapeRecord>& imaginary)
{
    if (!driver_) {
        logError(2, 97);
        return false;
    }
    if (driver_->frequencyModel || driver_->kernel)
        driver_->ReleaseFrequencyModel();
    if (!driver_->PrepareFrequencyModel()) {
        driver_->ReleaseFrequencyModel();
        return false;
    }
    prepared_ = true;
    driver_->realShapes = real;
    driver_->imaginaryShapes = imaginary;
    layout_ = std::make_unique<SystemStateLayout>(driver_->atoms,
                                                  std::vector<Mekvora::InternalVariable::InternalVariableObject*>{});
    layout_->stateChanged = &markNewState;
    layout_->Capture();
    return true;
}

bool RunDriverModeDisplay::ShowModeShape(int mode, double phase, double factor)
{
    if (!prepared_ || mode < 1)
        return false;
    if (!ApplyModeShape(driver_->atoms, driver_->realShapes, driver_->imaginaryShapes, static_cast<std::size_t>(mode),
                        phase, factor))
        return false;
    if (driver_->model)
        driver_->model->UpdateAttachmentPoints(*driver_);
    return true;
}

void RunDriverModeDisplay::RestoreAtomStates()
{
    if (!prepared_ || !layout_)
        return;
    layout_->Restore();
    if (driver_->model)
        driver_->model->UpdateAttachmentPoints(*driver_);
}

void RunDriverModeDisplay::ClearModalResults()
{
    if (driver_)
        driver_->ClearFrequencyResults();
}

void RunDriverModeDisplay::ReleasePreparation()
{
    if (!prepared_)
        return;
    prepared_ = false;
    layout_.reset();
    driver_->ReleaseFrequencyModel();
}

void SetModeDisplayFactory(ModeDisplayFactory made) { factory() = std::move(made); }

// ---- the dialog ----

dlgViewFreqResults::dlgViewFreqResults(dmsComNormalModesUser* command, QWidget* parent)
    : QDialog(parent), timer_(new QTimer(this)), command_(command)
{
    setObjectName(QStringLiteral("dlgViewFreqResults"));
    setFixedSize(350, 260);
    setFont(tenPoint());
    setWindowTitle(QStringLiteral("Просмотр результатов частотного анализа"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    buildFields();
    auto* start = new QPushButton(QStringLiteral("Старт"), this);
    start->setObjectName(QStringLiteral("pushButton_1"));
    start->setGeometry(170, 230, 75, 23);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("pushButton_2"));
    close->setGeometry(260, 230, 75, 23);
    centreOnFrameScreen();
    prepareDisplay();

    connect(start, &QPushButton::clicked, this, &dlgViewFreqResults::startAnimation);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(timer_, &QTimer::timeout, this, &dlgViewFreqResults::nextFrame);
    for (QSpinBox* box : {modeBox_, framesBox_, cyclesBox_})
        connect(box, &QSpinBox::valueChanged, this, &dlgViewFreqResults::applyParameters);
    connect(factorBox_, &QDoubleSpinBox::valueChanged, this, &dlgViewFreqResults::applyParameters);

    showShape(0, 6035);
    buildPhaseList();
    timer_->setInterval(ModeAnimationInterval(framesPerCycle_));
    DisableProjectCommands();
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->SetRunState(7);
}

void dlgViewFreqResults::buildFields()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("layoutWidget"));
    area->setGeometry(20, 17, 314, 206);
    auto* rows = new QVBoxLayout(area);
    rows->setObjectName(QStringLiteral("verticalLayout"));
    rows->setContentsMargins(0, 0, 0, 0);
    // Room within the fixed height for a label that wraps on to a second line.
    rows->setSpacing(2);
    auto row = [&](const char* name) {
        auto* made = new QHBoxLayout;
        made->setObjectName(QString::fromLatin1(name));
        made->setSpacing(6);
        rows->addLayout(made);
        return made;
    };
    auto spin = [&](const char* name, int width) {
        auto* box = new QSpinBox(area);
        box->setObjectName(QString::fromLatin1(name));
        box->setFixedWidth(width);
        box->setMinimum(1);
        box->setFont(tenPoint());
        return box;
    };
    QHBoxLayout* line = row("horizontalLayout_1");
    line->addWidget(label("label_1", "Номер формы", area));
    line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    modeBox_ = spin("spinBox_1", 45);
    line->addWidget(modeBox_);
    line->addWidget(label("label", "из", area));
    countField_ = field("lineEdit", area);
    line->addWidget(countField_);
    line = row("horizontalLayout_2");
    line->addWidget(label("label_2", "Расчетная частота, [Hz]:", area));
    dampedField_ = field("lineEdit_1", area);
    line->addWidget(dampedField_);
    line = row("horizontalLayout_7");
    line->addWidget(label("label_7", "Частота без учета демпфирования, [Hz]:", area));
    undampedField_ = field("lineEdit_2", area);
    line->addWidget(undampedField_);
    line = row("horizontalLayout_3");
    line->addWidget(label("label_3", "Относительное демпфирование:", area));
    dampingField_ = field("lineEdit_3", area);
    line->addWidget(dampingField_);
    line = row("horizontalLayout_4");
    line->addWidget(label("label_4", "Число кадров за цикл:", area));
    framesBox_ = spin("spinBox_2", 60);
    framesBox_->setMaximum(1000);
    line->addWidget(framesBox_);
    line = row("horizontalLayout_5");
    line->addWidget(label("label_5", "Число циклов:", area));
    cyclesBox_ = spin("spinBox_3", 60);
    cyclesBox_->setMaximum(1000);
    line->addWidget(cyclesBox_);
    line = row("horizontalLayout_6");
    line->addWidget(label("label_6", "Множитель форм деформации:", area));
    factorBox_ = new QDoubleSpinBox(area);
    factorBox_->setObjectName(QStringLiteral("doubleSpinBox_1"));
    factorBox_->setFixedWidth(60);
    factorBox_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    factorBox_->setDecimals(3);
    factorBox_->setRange(0.001, 100);
    factorBox_->setSingleStep(0.001);
    factorBox_->setValue(1);
    factorBox_->setFont(tenPoint());
    line->addWidget(factorBox_);
}

void dlgViewFreqResults::centreOnFrameScreen()
{
    QScreen* screen = nullptr;
    if (QWidget* frame = vd::window::frameWidget())
        screen = QGuiApplication::screenAt(frame->mapToGlobal(frame->rect().center()));
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    if (screen)
        move(screen->geometry().center() - rect().center());
}

void dlgViewFreqResults::prepareDisplay()
{
    modeCount_ = static_cast<int>(command_->dampedFrequencies.size());
    dampedFrequency_ = element(command_->dampedFrequencies, 0);
    undampedFrequency_ = element(command_->undampedFrequencies, 0);
    damping_ = element(command_->relativeDamping, 0);
    modeBox_->setMaximum(std::max(modeCount_, 1));
    modeBox_->setValue(1);
    framesBox_->setValue(24);
    cyclesBox_->setValue(3);

    display_ = factory() ? factory()() : nullptr;
    if (!display_) {
        dmsObjectStore* store = dmsObjectStore::Current();
        display_ = std::make_unique<RunDriverModeDisplay>(store ? store->runDriver.get() : nullptr);
    }
    prepared_ = display_->Prepare(command_->realShapes, command_->imaginaryShapes);
    countField_->setText(QString::number(modeCount_));
    showFields();
}

dlgViewFreqResults::~dlgViewFreqResults()
{
    if (!closed_) {
        QCloseEvent event;
        closeEvent(&event);
    }
}

void dlgViewFreqResults::showFields()
{
    dampedField_->setText(threeDecimals(dampedFrequency_));
    undampedField_->setText(threeDecimals(undampedFrequency_));
    dampingField_->setText(threeDecimals(damping_));
}

void dlgViewFreqResults::showShape(double phase, unsigned message)
{
    if (!prepared_)
        return;
    display_->RestoreAtomStates();
    display_->ShowModeShape(modeNumber_, phase, factor_);
    broadcast(message);
}

void dlgViewFreqResults::buildPhaseList() { phases_ = ModeAnimationPhases(framesPerCycle_, cycles_); }

void dlgViewFreqResults::startAnimation()
{
    frameIndex_ = 0;
    timer_->start();
}

void dlgViewFreqResults::nextFrame()
{
    if (frameIndex_ >= static_cast<int>(phases_.size())) {
        timer_->stop();
        return;
    }
    showShape(phases_[static_cast<std::size_t>(frameIndex_)], 6034);
    ++frameIndex_;
}

void dlgViewFreqResults::applyParameters()
{
    timer_->stop();
    // The spin box holds the mode within 1 .. the number of modes the command keeps.
    modeNumber_ = ClampModeNumber(modeBox_->value(), modeCount_);
    framesPerCycle_ = framesBox_->value();
    cycles_ = cyclesBox_->value();
    factor_ = factorBox_->value();
    dampedFrequency_ = element(command_->dampedFrequencies, modeNumber_ - 1);
    undampedFrequency_ = element(command_->undampedFrequencies, modeNumber_ - 1);
    damping_ = element(command_->relativeDamping, modeNumber_ - 1);
    showFields();
    showShape(0, 6035);
    buildPhaseList();
    timer_->setInterval(ModeAnimationInterval(framesPerCycle_));
}

void dlgViewFreqResults::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        timer_->stop();
        display_->ClearModalResults();
        if (prepared_)
            display_->RestoreAtomStates();
        display_->ReleasePreparation();
        prepared_ = false;
        broadcast(6035);
        EnableProjectCommands();
        if (vdShell_0E* frame = vdShell_0E::Instance()) {
            frame->SetRunState(1);
            frame->EnableCommandIfAvailable(1212);
        }
        // The display moved the model and put it back: the command's results stay current.
        command_->resultsStamp = PositionChangeCounter();
    }
    QDialog::closeEvent(event);
}

bool ShowModeAnimation(dmsComNormalModesUser& command)
{
    if (!command.HasResults() || command.dampedFrequencies.empty()) {
        logError(34, 13);
        showMessageBox(0, nullptr);
        return false;
    }
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->DisableCommand(1212);
    auto* dialog = new dlgViewFreqResults(&command, vd::window::frameWidget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return true;
}

}  // namespace vdresp

#include "PrePostUI/dlgs/settings/IntegratorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "base/Unit.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/platform/QtBridge.h"
#include "base/TextCodec.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

double readNumber(const QString& text) { return text.trimmed().toDouble(); }

// Numbers the frame reads back: the shortest text that reads as the same double.
QString exactNumber(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// The run fields of the frame's project bar, written as the frame reads them when a run starts: the run duration
// (101, only while enabled) in the current system's time unit followed by that unit, the output step (103) in
// decimal and the step the run begins with (105). The bar has no field of the minimal output interval: 105 is the
// initial step, which the run takes from there, so the interval in it would start the run with a step of 0.
// The bar keeps its own copy of the run fields and writes all of them back when the user changes one of its
// fields: the copy takes the new values too, or Enter in the time field would put the old output step and
// initial step back in place of the ones accepted here.
void showRunFieldsInProjectBar(double duration, int outputStep, double initialStep)
{
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    if (!bar)
        return;
    vdbars::RunSettings& kept = bar->settings();
    kept.endTime = duration;
    kept.outputStep = outputStep;
    kept.initialStep = initialStep;
    if (QLineEdit* field = bar->field(101); field && field->isEnabled()) {
        Unit time;
        time.exponents[kTime] = 1;
        time.quantityCode = kQuantityTime;
        const UnitSystem* system = currentUnitSystem();
        const std::string unit = system ? system->unitName(kQuantityTime) : std::string("s");
        const double shown = system ? time.valueInCurrentSystem(duration) : duration;
        field->setText(exactNumber(shown) + QStringLiteral(" [") + QString::fromStdString(unit) + QLatin1Char(']'));
    }
    if (QLineEdit* field = bar->field(103))
        field->setText(QString::number(outputStep));
    if (QLineEdit* field = bar->field(105))
        field->setText(exactNumber(initialStep));
}

// A truncated integer; a value outside the int range (or no number) gives 0.
int readInteger(const QString& text)
{
    const double value = std::trunc(readNumber(text));
    if (!std::isfinite(value) || std::abs(value) > 2147483647.0)
        return 0;
    return static_cast<int>(value);
}

// A non-finite number is refused: "nan" passes every comparison and "inf" every lower bound. So is a text that is
// there but reads as no number ("0,05" with a decimal comma, "abc"): read as 0 it passed the checks and stood as a
// tolerance, an output interval or a splitting power of 0. An empty field is 0.
bool finiteOrRefused(double value, const QString& text)
{
    bool number = text.trimmed().isEmpty();
    if (!number)
        text.trimmed().toDouble(&number);
    if (number && std::isfinite(value))
        return true;
    logUtf8Message("E: Некорректное значение: " + text.trimmed().toStdString());
    return false;
}

}  // namespace

dlgIntegratorParameters::dlgIntegratorParameters(dmsComDynamicsSys* command, QWidget* parent)
    : QDialog(parent), command_(command)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildForm();
    connect(method_, &QComboBox::currentIndexChanged, this, &dlgIntegratorParameters::updateInput);
    centreDialog(this);
    if (command_)
        load();
}

void dlgIntegratorParameters::buildForm()
{
    setObjectName(QStringLiteral("dlgIntegratorParameters"));
    setWindowTitle(QStringLiteral("Параметры интегрирования"));
    setFixedSize(400, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* label = new QLabel(QStringLiteral("Метод интегрирования:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    for (const char* caption : {"Рунге-Кутт с постоянным шагом", "Рунге-Кутт с автоматическим выбором шага",
                                "Явный Эйлер", "Неявный Эйлер", "Неявный Гир с постоянным шагом",
                                "Неявный Парк с постоянным шагом", "Неявный Парк с автоматическим выбором шага"})
        method_->addItem(QString::fromUtf8(caption));
    layout->addWidget(method_);

    auto row = [this](QGridLayout* grid, int r, const char* labelName, const char* caption, const char* editName) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromUtf8(labelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(editName));
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        return edit;
    };
    auto* group = new QGroupBox(QStringLiteral("Параметры метода"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(group);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 3);
    begH_ = row(grid, 0, "label_2", "Стандартный шаг [s]:", "begH");
    factor2x_ = row(grid, 1, "label_3", "Степень 2-х кратного дробления\nстандартных шагов:", "factor2x");
    minH_ = row(grid, 2, "label_4", "Минимальный шаг [s]:", "minH");
    maxH_ = row(grid, 3, "label_5", "Максимальный шаг [s]:", "maxH");
    absError_ = row(grid, 4, "label_6", "Абсолютная погрешность:", "absError");
    relError_ = row(grid, 5, "label_7", "Относительная погрешность:", "relError");
    layout->addWidget(group);

    auto* output = new QGroupBox(QStringLiteral("Вывод информации"), this);
    output->setObjectName(QStringLiteral("groupBox_2"));
    auto* outGrid = new QGridLayout(output);
    outGrid->setObjectName(QStringLiteral("gridLayout_2"));
    outGrid->setColumnStretch(0, 5);
    outGrid->setColumnStretch(1, 3);
    outStep_ = row(outGrid, 1, "label_8", "Шаг вывода:", "outStep");
    dTmin_ = row(outGrid, 2, "label_9", "Интервал вывода (не чаще) [s]:", "dTmin");
    auto* boxes = new QHBoxLayout();
    boxes->setObjectName(QStringLiteral("horizontalLayout"));
    outBeforeEvent_ = new QCheckBox(QStringLiteral("Вывод перед событием"), output);
    outBeforeEvent_->setObjectName(QStringLiteral("outBeforeEvent"));
    outAfterEvent_ = new QCheckBox(QStringLiteral("Вывод после события"), output);
    outAfterEvent_->setObjectName(QStringLiteral("outAfterEvent"));
    boxes->addWidget(outBeforeEvent_);
    boxes->addWidget(outAfterEvent_);
    outGrid->addLayout(boxes, 3, 0, 1, 2);
    layout->addWidget(output);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox_);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &dlgIntegratorParameters::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void dlgIntegratorParameters::load()
{
    working_ = command_->params;
    // While the model is fixed a run takes its length, its output step and its initial step from the time
    // machine's fields, which the user may have changed since: the dialog shows those.
    if (IsModelFixedOrRunning()) {
        RunServices& services = CurrentRunServices();
        double interval = working_.interval, minOutputInterval = working_.minOutputInterval, step = working_.step;
        std::int32_t outputStep = working_.outputStep;
        if (services.ReadRunFields(interval, outputStep, minOutputInterval)) {
            working_.interval = interval;
            working_.outputStep = outputStep;
        }
        if (services.ReadInitialStep(step) && step > 0)
            working_.step = step;
    }
    shown_.clear();
    auto show = [this](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        shown_.emplace_back(edit, text);
    };
    auto number = [](double value) { return QString::number(value, 'g', 6); };
    show(begH_, number(working_.step));
    show(minH_, number(working_.minStep));
    show(maxH_, number(working_.maxStep));
    show(absError_, number(working_.absTolerance));
    show(relError_, number(working_.relTolerance));
    show(dTmin_, number(working_.minOutputInterval));
    show(factor2x_, QString::number(working_.splitDegree));
    show(outStep_, QString::number(working_.outputStep));
    outBeforeEvent_->setChecked(working_.outputBeforeEvent);
    outAfterEvent_->setChecked(working_.outputAfterEvent);
    method_->setCurrentIndex(working_.methodIndex);
    updateInput();
}

QString dlgIntegratorParameters::textOf(const QLineEdit* field, double loaded) const
{
    for (const auto& [edit, text] : shown_)
        if (edit == field && field->text() == text)
            return exactNumber(loaded);
    return field->text();
}

void dlgIntegratorParameters::updateInput()
{
    const int i = method_->currentIndex();
    factor2x_->setEnabled(i == 4 || i == 5 || i == 6);
    const bool automatic = i == 1 || i == 6;
    for (QLineEdit* edit : {minH_, maxH_, absError_, relError_})
        edit->setEnabled(automatic);
}

bool dlgIntegratorParameters::readSettings(DynamicsRunParameters& s, int method, const QString& begH,
                                           const QString& factor2x, const QString& minH, const QString& maxH,
                                           const QString& absError, const QString& relError, const QString& outStep,
                                           const QString& dTmin)
{
    DynamicsRunParameters next = s;
    next.methodIndex = method;
    next.step = readNumber(begH);
    next.minStep = readNumber(minH);
    next.maxStep = readNumber(maxH);
    next.absTolerance = readNumber(absError);
    next.relTolerance = readNumber(relError);
    next.minOutputInterval = readNumber(dTmin);
    next.splitDegree = readInteger(factor2x);
    const double outStepNumber = readNumber(outStep);
    next.outputStep = readInteger(outStep);
    if (!(next.step > 0)) {
        logError(4, 26);
        return false;
    }
    if (!finiteOrRefused(next.step, begH))
        return false;
    if (next.minOutputInterval < 0) {
        logError(2, 102);
        addMessageArg(fromUtf8(QString::number(next.minOutputInterval, 'g', 6).toStdString()));
        return false;
    }
    if (!finiteOrRefused(next.minOutputInterval, dTmin))
        return false;
    if (!(next.minStep > 0)) {
        logError(4, 18);
        return false;
    }
    if (next.minStep > next.maxStep) {
        logError(4, 22);
        return false;
    }
    if (!finiteOrRefused(next.minStep, minH) || !finiteOrRefused(next.maxStep, maxH))
        return false;
    if (next.absTolerance < 0) {
        logError(4, 23);
        return false;
    }
    if (next.relTolerance < 0) {
        logError(4, 24);
        return false;
    }
    if (!finiteOrRefused(next.absTolerance, absError) || !finiteOrRefused(next.relTolerance, relError))
        return false;
    // The splitting power is truncated to a whole number; one beyond the int range would be read as 0.
    const double splitNumber = std::trunc(readNumber(factor2x));
    if (!finiteOrRefused(std::abs(splitNumber) <= 2147483647.0 ? splitNumber : std::nan(""), factor2x))
        return false;
    // Results go out every n-th step: a count below one would divide by zero.
    if (!std::isfinite(outStepNumber) || next.outputStep < 1) {
        logUtf8Message("E: Шаг вывода должен быть целым числом не меньше 1: " + outStep.trimmed().toStdString());
        return false;
    }
    s = next;
    return true;
}

void dlgIntegratorParameters::accept()
{
    if (!command_)
        return;
    DynamicsRunParameters next = working_;
    next.outputBeforeEvent = outBeforeEvent_->isChecked();
    next.outputAfterEvent = outAfterEvent_->isChecked();
    // The fields show six digits: one left as it was shown stands for the value it was loaded with, not for its
    // rounded text.
    const DynamicsRunParameters& w = working_;
    if (!readSettings(next, method_->currentIndex(), textOf(begH_, w.step), factor2x_->text(), textOf(minH_, w.minStep),
                      textOf(maxH_, w.maxStep), textOf(absError_, w.absTolerance), textOf(relError_, w.relTolerance),
                      outStep_->text(), textOf(dTmin_, w.minOutputInterval))) {
        showMessageBox(0, this);
        return;
    }
    command_->params = next;
    working_ = next;
    RunServices& services = CurrentRunServices();
    services.PublishRunFields(next.interval, next.outputStep, next.minOutputInterval);
    services.PublishInitialStep(next.step);
    showRunFieldsInProjectBar(next.interval, next.outputStep, next.step);
    QDialog::accept();
}

bool openIntegratorParametersDialog(dmsComDynamicsSys* command)
{
    dlgIntegratorParameters dialog(command, frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

}  // namespace vd::window

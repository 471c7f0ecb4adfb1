#include "PrePostUI/dlgs/commands/NonlinearVibrationDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/FrequencyElementDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"
#include "PrePostUI/dlgs/commands/VibrationDialog.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/editing/ValueListText.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "base/MessageLog.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kFunctionType = 1020;
constexpr int kAbstractFunction = 3666;
constexpr int kSensorType = 1015;
constexpr int kSensorDefinedType = 1049;

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumHeight(26);
    return edit;
}

}  // namespace

namespace vd::window {

int abstractFunctionStatus(const std::string& text, const PickLimit& limit)
{
    if (text.empty())
        return kCellEmpty;
    dmsPassport* object = findObjectByName(text);
    if (!object)
        return 2;
    dmsPassport* target = object->GetTarget();
    if (target->TypeCode() != kFunctionType || target->MethodCode() != kAbstractFunction)
        return 5;
    if (!limit.allows(object->ListOrdinal()))
        return 10;
    return kCellValid;
}

bool isAbstractFunctionPickable(dmsPassport* object)
{
    return object && isPickable(object->ListOrdinal()) && object->TypeCode() == kFunctionType &&
           object->MethodCode() == kAbstractFunction;
}

}  // namespace vd::window

dlgCommandNonlinearVibration::dlgCommandNonlinearVibration(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___NONLINEAR_VIBRATION@#!"), parent)
{
    setupUi();
    model_ = new ModelOutput(table_);
    setupTableView(table_, model_);
    auto* functionFocus = new FocusListener(this);
    auto* sensorFocus = new FocusListener(this);
    function_->installEventFilter(functionFocus);
    sensor_->installEventFilter(sensorFocus);
    using D = dlgCommandNonlinearVibration;
    connect(frequencyAdd_, &QToolButton::clicked, this, &D::chooseFrequency);
    connectRowButtons(rowButtons_, this, &D::appendOutput, &D::moveOutputUp, &D::moveOutputDown, &D::removeOutput);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &D::selectOutput);
    connect(functionFocus, &FocusListener::focusIn, this, &D::selectFunction);
    connect(sensorFocus, &FocusListener::focusIn, this, &D::selectSensor);
    connect(commandField_, &QLineEdit::editingFinished, this, &D::validateCommandName);
    connect(frequencies_, &QLineEdit::editingFinished, this, &D::validateFrequencies);
    connect(function_, &QLineEdit::editingFinished, this, &D::validateFunction);
    connect(sensor_, &QLineEdit::editingFinished, this, &D::validateSensor);
    connectFrameEvents(this, &D::pickObject, accept_);
    prepareCommand(commandField_);
    fillCommandChooser(outCommand_);
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &D::validateOutputCommand);
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandNonlinearVibration::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandNonlinearVibration"));
    resize(520, 640);
    setWindowTitle(QStringLiteral("Настройки вибрационного анализа нелинейной системы"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    auto* top = new QGridLayout();
    top->setSpacing(3);
    commandField_ = lineEdit(this, "command");
    function_ = lineEdit(this, "signalFunction");
    sensor_ = lineEdit(this, "signalSensor");
    top->addWidget(new QLabel(QStringLiteral("Имя команды:"), this), 0, 0);
    top->addWidget(commandField_, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Функция гармонического воздействия:"), this), 1, 0);
    top->addWidget(function_, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Датчик входного сигнала:"), this), 2, 0);
    top->addWidget(sensor_, 2, 1);
    top->setColumnStretch(1, 1);
    main->addLayout(top);

    addParameterTableGroup(this, main, QStringLiteral("Датчики выходных сигналов"), "outputSensors", table_,
                           rowButtons_, QStringLiteral("outputSensor"));

    auto* freqGroup = new QGroupBox(QStringLiteral("Список частот для анализа"), this);
    auto* freqLayout = new QHBoxLayout(freqGroup);
    freqLayout->setSpacing(3);
    frequencies_ = lineEdit(freqGroup, "frequencies");
    freqLayout->addWidget(frequencies_);
    frequencyAdd_ = toolButton(freqGroup, "frequencyAdd", ":/icons/add_frequency.png",
                               QStringLiteral("Добавить частоты для анализа"));
    freqLayout->addWidget(frequencyAdd_);
    main->addWidget(freqGroup);

    auto* settings = new QGroupBox(QStringLiteral("Параметры расчёта"), this);
    auto* form = new QFormLayout(settings);
    form->setSpacing(3);
    cycles_ = new QSpinBox(settings);
    cycles_->setObjectName(QStringLiteral("cycles"));
    cycles_->setMinimumHeight(26);
    cycles_->setRange(1, 9999);
    cycles_->setValue(10);
    startCycles_ = new QSpinBox(settings);
    startCycles_->setObjectName(QStringLiteral("startCycles"));
    startCycles_->setMinimumHeight(26);
    startCycles_->setRange(0, 9999);
    startCycles_->setValue(0);
    outCommand_ = new QComboBox(settings);
    outCommand_->setObjectName(QStringLiteral("inputCommand"));
    outCommand_->setMinimumHeight(26);
    form->addRow(QStringLiteral("Число полных колебаний:"), cycles_);
    form->addRow(QStringLiteral("Число полных колебаний до начала сбора информации:"), startCycles_);
    form->addRow(QStringLiteral("Команда, определяющая параметры интегрирования:"), outCommand_);
    main->addWidget(settings);

    addAcceptRejectRow(this, main, accept_, reject_, QStringLiteral("acceptButton"), QStringLiteral("rejectButton"));

    QWidget* order[] = {commandField_,  function_,      sensor_,        table_,       rowButtons_[0],
                        rowButtons_[1], rowButtons_[2], rowButtons_[3], frequencies_, frequencyAdd_,
                        cycles_,        startCycles_,   outCommand_,    accept_,      reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void dlgCommandNonlinearVibration::loadCommand()
{
    dmsPassport* c = command();
    function_->setText(ui::fullNameText(c->GetParamRaw(0)));
    validateFunction();
    sensor_->setText(ui::fullNameText(c->GetParamRaw(1)));
    validateSensor();
    model_->setPickLimit(pickLimit().ordinal());
    loadSensorList(c->GetParamRaw(2), model_);
    for (QToolButton* b : rowButtons_)
        b->setEnabled(model_->isEditable());
    frequencies_->setText(ui::dialogText(valueListText(c->GetParamRaw(3))));
    if (dmsPassport* n = c->GetParamRaw(4); n && variableValue(n) > 0)
        cycles_->setValue(static_cast<int>(variableValue(n)));
    rememberShownObject(cycles_, c->GetParamRaw(4));
    // The integration command is matched by its full dotted name.
    outCommand_->setCurrentIndex(0);
    if (dmsPassport* run = c->GetParamRaw(5)) {
        const QString name = ui::fullNameText(run);
        for (int i = 1; i < outCommand_->count(); ++i)
            if (outCommand_->itemText(i) == name) {
                outCommand_->setCurrentIndex(i);
                break;
            }
    }
    loadOutputCommand(outCommand_, nullptr);
    startCycles_->setValue(c->GetParamRaw(6) ? static_cast<int>(variableValue(c->GetParamRaw(6))) : 0);
    rememberShownObject(startCycles_, c->GetParamRaw(6));
}

void dlgCommandNonlinearVibration::markStatus(QLineEdit* field, int status, const QString& emptyText)
{
    QString message;
    if (status == kCellEmpty)
        message = emptyText;
    else if (status != kCellValid)
        message = QString::fromStdString(cellStatusTip(status));
    setFieldState(field, status == kCellValid, message, false);
    markField(field, status > kCellValid, status > kCellValid ? message : QString());
}

void dlgCommandNonlinearVibration::validateFunction()
{
    markStatus(function_, abstractFunctionStatus(ui::modelText(function_->text()), pickLimit()),
               QStringLiteral("Необходимо указать имя функции"));
}

void dlgCommandNonlinearVibration::validateSensor()
{
    markStatus(sensor_, checkSensorCell(ui::modelText(sensor_->text()), PickLimit()).status,
               QStringLiteral("Необходимо указать имя датчика"));
}

void dlgCommandNonlinearVibration::validateFrequencies() { validateValueListField(frequencies_); }

void dlgCommandNonlinearVibration::appendOutput() { appendTableRow(table_); }
void dlgCommandNonlinearVibration::removeOutput() { removeTableRows(table_); }
void dlgCommandNonlinearVibration::moveOutputUp() { moveTableRowsUp(table_); }
void dlgCommandNonlinearVibration::moveOutputDown() { moveTableRowsDown(table_); }

void dlgCommandNonlinearVibration::selectFunction()
{
    table_->selectionModel()->clear();
    broadcast(kMsgPickFilter, kFunctionType, reinterpret_cast<std::intptr_t>(&isAbstractFunctionPickable));
}

void dlgCommandNonlinearVibration::selectSensor()
{
    table_->selectionModel()->clear();
    announceSensorPick(pickLimit().ordinal());
}

void dlgCommandNonlinearVibration::selectOutput()
{
    if (table_->selectionModel()->currentIndex().isValid())
        announceSensorPick(pickLimit().ordinal());
}

void dlgCommandNonlinearVibration::chooseFrequency()
{
    if (runItemBuilder<dlgVibrationFrequency>(this, frequencies_))
        validateFrequencies();
}

void dlgCommandNonlinearVibration::pickObject(dmsPassport* pObject)
{
    if (!pObject || !isPickable(pObject->ListOrdinal()))
        return;
    QWidget* focus = focusWidget();
    if (focus == function_) {
        if (pObject->TypeCode() == kFunctionType && pObject->MethodCode() == kAbstractFunction) {
            function_->setText(ui::fullNameText(pObject));
            function_->selectAll();
        }
        return;
    }
    if (focus == sensor_) {
        if (pObject->TypeCode() == kSensorType) {
            sensor_->setText(ui::fullNameText(pObject));
            sensor_->selectAll();
        }
        return;
    }
    const QModelIndex index = table_->selectionModel()->currentIndex();
    if (pObject->TypeCode() != kSensorType || !index.isValid())
        return;
    table_->setFocus(Qt::OtherFocusReason);
    model_->setCellText(index, ui::fullNameText(pObject));
    table_->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool dlgCommandNonlinearVibration::acceptStep()
{
    QString report = fieldReport({commandField_, function_, sensor_, frequencies_, outCommand_});
    const QString table = outputTableReport(model_);
    if (!table.isEmpty())
        report += (report.isEmpty() ? QString() : QStringLiteral("\n")) + table;
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = ui::attachObjectByName(0, function_->text(), kFunctionType, c);
    ok = ok && ui::attachObjectByName(1, sensor_->text(), kSensorType, c);
    // A named output list is the user's own object and stays.
    ok = ok && (!model_->isEditable() || storeSensorList(2, model_, c));
    ok = ok && parseValueList(3, ui::modelText(frequencies_->text().trimmed()), c);
    ok = ok && writeCount(4, cycles_);
    ok = ok && writeOutputCommand(5, outCommand_);
    if (startCycles_->value() == 0)
        c->SetParam(6, nullptr);
    else
        ok = ok && writeCount(6, startCycles_);
    return finishEdits(ok);
}

dlgCommandNonlinearVibration* openNonlinearVibrationDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandNonlinearVibration(command, frameWidget());
    dialog->show();
    return dialog;
}

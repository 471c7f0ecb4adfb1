#include "PrePostUI/dlgs/commands/PositionTraceDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/ConditionModel.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"

using namespace vd::window;

namespace {
constexpr int kPosTraceMethod = 5561;
constexpr int kCommandType = 1801;
}  // namespace

dlgCommandPosTrace::dlgCommandPosTrace(dmsPassport* command, QWidget* parent)
    : ConditionTableDialog(command, QStringLiteral("!#@COMMAND___TRACE_POS@#!"), true, parent)
{
    setupUi();
    connectTable();
    prepareCommand(commandField_);
    fillCommandChooser(outCommand_);
    if (dmsPassport* c = this->command()) {
        useAsMain_->setChecked(mainCommandOf(kPosTraceMethod) == c);
        model_->setPickLimit(pickLimit().ordinal());
        points_->setValue(c->GetParamRaw(0) ? static_cast<int>(variableValue(c->GetParamRaw(0))) : 0);
        rememberShownObject(points_, c->GetParamRaw(0));
        fillConditionModel(conditionEntries(c->GetParamRaw(1)), *model_);
        if (dmsPassport* run = c->GetParamRaw(2)) {
            const QString name = ui::objectNameText(run);
            for (int i = 1; i < outCommand_->count(); ++i)
                if (outCommand_->itemText(i) == name) {
                    outCommand_->setCurrentIndex(i);
                    break;
                }
        }
        one_->setChecked(isFlagValue(c->GetParamRaw(3), kLastPoint));
    }
    beginEditing();
}

void dlgCommandPosTrace::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandPosTrace"));
    resize(600, 560);
    setWindowTitle(QStringLiteral("Настройка расчета траектории положений"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    QVBoxLayout* main = buildNameAndTable();
    auto* group = new QGroupBox(QStringLiteral("Параметры расчета"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(group);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество точек:"), group), 0, 0);
    points_ = new QSpinBox(group);
    points_->setObjectName(QStringLiteral("N_points"));
    points_->setMinimumHeight(26);
    points_->setRange(2, 9999);
    grid->addWidget(points_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Дополнительная команда:"), group), 1, 0);
    outCommand_ = new QComboBox(group);
    outCommand_->setObjectName(QStringLiteral("outCommand"));
    outCommand_->setMinimumHeight(26);
    grid->addWidget(outCommand_, 1, 1);
    auto* radios = new QHBoxLayout();
    radios->setObjectName(QStringLiteral("horizontalLayout_3"));
    radios->setSpacing(3);
    radios->setContentsMargins(0, 8, 0, 0);
    all_ = new QRadioButton(QStringLiteral("Вывод всех точек"), group);
    all_->setObjectName(QStringLiteral("traceAll"));
    all_->setChecked(true);
    one_ = new QRadioButton(QStringLiteral("Вывод только последней точки"), group);
    one_->setObjectName(QStringLiteral("traceOne"));
    radios->addWidget(all_);
    radios->addWidget(one_);
    radios->addStretch(1);
    grid->addLayout(radios, 2, 0, 1, 2);
    main->addWidget(group);
    buildMainCommandFoot(main, QStringLiteral("Использовать в качестве главной команды расчета траектории положений"));
    chainTabOrder({commandField_, conditions_, points_, outCommand_, all_, one_, useAsMain_, accept_, reject_});
}

bool dlgCommandPosTrace::acceptStep()
{
    if (!checkTable())
        return false;
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = writeCount(0, points_);
    ok = ok && writeConditionModel(1, *model_, c);
    if (outCommand_->currentIndex() <= 0)
        c->SetParam(2, nullptr);
    else
        ok = ok && ui::attachObjectByName(2, outCommand_->currentText(), kCommandType, c);
    ok = ok && attachFlagObject(3, one_->isChecked(), kLastPoint, c);
    return finishWithMain(ok, kPosTraceMethod);
}

dlgCommandPosTrace* openPositionTraceDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandPosTrace(command, frameWidget());
    dialog->show();
    return dialog;
}

#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ModelString.h"

using namespace vd::window;

namespace vd::window {

QString combinedListText(const QString& current, const QString& item, bool append)
{
    QString text;
    if (append) {
        text = current;
        if (!text.isEmpty() && !text.trimmed().endsWith(QLatin1Char(',')))
            text += QStringLiteral(", ");
    }
    return text + item;
}

}  // namespace vd::window

namespace {

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(26);
    return button;
}

}  // namespace

dlgValueRange::dlgValueRange(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setupUi();
    model_ = new ModelString(table_, QStringLiteral("Список частот"));
    model_->setEditable(true);
    setupTableView(table_, model_);
    connectRowButtons(buttons_, this, &dlgValueRange::appendValue, &dlgValueRange::moveValuesUp,
                      &dlgValueRange::moveValuesDown, &dlgValueRange::removeValues);
    connect(element_, &QComboBox::currentIndexChanged, this, &dlgValueRange::selectVisible);
    centreDialog(this);
    selectVisible();
}

dlgValueRange::~dlgValueRange() = default;

void dlgValueRange::setupUi()
{
    setObjectName(QStringLiteral("dlgValueRange"));
    resize(420, 540);
    setWindowTitle(QStringLiteral("Добавить диапазон значений"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    main_ = new QVBoxLayout(this);
    main_->setSpacing(9);

    auto* top = new QHBoxLayout();
    top->setSpacing(2);
    top->addWidget(new QLabel(QStringLiteral("Тип элемента:"), this));
    element_ = new QComboBox(this);
    element_->setObjectName(QStringLiteral("element"));
    element_->setMinimumHeight(26);
    element_->addItems({QStringLiteral("Диапазон значений  в логарифмической шкале"),
                        QStringLiteral("Диапазон значений с равномерным шагом"),
                        QStringLiteral("Список произвольно заданных значений"), QStringLiteral("Заданное значение")});
    top->addWidget(element_, 1);
    main_->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("Параметры элемента"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(3);
    auto* grid = new QGridLayout();
    grid->setSpacing(3);
    grid->setColumnStretch(1, 1);
    auto line = [&](int row, const char* labelName, const QString& label, const char* name, QLabel*& labelOut) {
        labelOut = new QLabel(label, group);
        labelOut->setObjectName(QString::fromLatin1(labelName));
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumHeight(26);
        grid->addWidget(labelOut, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    value_ = line(0, "label_value", QStringLiteral("Значение:"), "value", labelValue_);
    start_ = line(1, "label_start", QStringLiteral("Левая граница:"), "start", labelStart_);
    end_ = line(2, "label_end", QStringLiteral("Правая граница:"), "end", labelEnd_);
    step_ = line(3, "label_step", QStringLiteral("Шаг:"), "step", labelStep_);
    labelNstep_ = new QLabel(QStringLiteral("Число шагов за декаду:"), group);
    labelNstep_->setObjectName(QStringLiteral("label_nstep"));
    nstep_ = new QSpinBox(group);
    nstep_->setObjectName(QStringLiteral("nstep"));
    nstep_->setMinimumHeight(26);
    nstep_->setRange(1, 1000);
    nstep_->setValue(1);
    grid->addWidget(labelNstep_, 4, 0);
    grid->addWidget(nstep_, 4, 1);
    groupLayout->addLayout(grid);
    table_ = new QTableView(group);
    table_->setObjectName(QStringLiteral("table_values"));
    groupLayout->addWidget(table_);
    auto* rowButtons = new QHBoxLayout();
    rowButtons->setSpacing(3);
    rowButtons->addStretch(1);
    buttons_[0] = toolButton(group, "button_value_append", ":/icons/add.png", QStringLiteral("Добавить частоту"));
    buttons_[1] =
        toolButton(group, "button_value_up", ":/icons/move_up.png", QStringLiteral("Переместить частоту выше"));
    buttons_[2] =
        toolButton(group, "button_value_down", ":/icons/move_down.png", QStringLiteral("Переместить частоту ниже"));
    buttons_[3] = toolButton(group, "button_value_remove", ":/icons/remove.png", QStringLiteral("Удалить частоту"));
    for (QToolButton* b : buttons_)
        rowButtons->addWidget(b);
    groupLayout->addLayout(rowButtons);
    main_->addWidget(group, 1);

    spacer_ = new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Expanding);
    main_->addItem(spacer_);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(3);
    QPushButton* replaceAll = pushButton(this, "button_replace_all", QStringLiteral("Заменить все"));
    bottom->addWidget(replaceAll);
    bottom->addStretch(1);
    QPushButton* append = pushButton(this, "button_append", QStringLiteral("Добавить"));
    QPushButton* reject = pushButton(this, "button_reject", QStringLiteral("Отмена"));
    bottom->addWidget(append);
    bottom->addWidget(reject);
    main_->addLayout(bottom);

    connect(reject, &QPushButton::clicked, this, &QDialog::reject);
    connect(replaceAll, &QPushButton::clicked, this, &QDialog::accept);
    connect(append, &QPushButton::clicked, this, &dlgValueRange::closeAndAppendResult);

    QWidget* order[] = {element_,    value_,      start_,      end_,        step_,      nstep_, table_,
                        buttons_[0], buttons_[1], buttons_[2], buttons_[3], replaceAll, append, reject};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QString dlgValueRange::resultText() const
{
    switch (element_->currentIndex()) {
    case 0:
        return QStringLiteral("rangeLg(%1, %2, %3)")
            .arg(start_->text().trimmed(), end_->text().trimmed(), nstep_->text().trimmed());
    case 1:
        return QStringLiteral("range(%1, %2, %3)")
            .arg(start_->text().trimmed(), end_->text().trimmed(), step_->text().trimmed());
    case 2: {
        QStringList items;
        for (const QString& text : model_->texts())
            items << text.trimmed();
        return QStringLiteral("list(%1)").arg(items.join(QStringLiteral(", ")).trimmed());
    }
    case 3: return value_->text();
    default: return {};
    }
}

void dlgValueRange::closeAndAppendResult()
{
    appendMode_ = true;
    QDialog::accept();
}

void dlgValueRange::resetVisible()
{
    const int k = element_->currentIndex();
    spacer_->changeSize(20, 7, QSizePolicy::Minimum, k == 2 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    for (QWidget* w : {static_cast<QWidget*>(value_), static_cast<QWidget*>(labelValue_)})
        w->setVisible(k == 3);
    for (QWidget* w : {static_cast<QWidget*>(start_), static_cast<QWidget*>(end_), static_cast<QWidget*>(labelStart_),
                       static_cast<QWidget*>(labelEnd_)})
        w->setVisible(k == 0 || k == 1);
    step_->setVisible(k == 1);
    labelStep_->setVisible(k == 1);
    nstep_->setVisible(k == 0);
    labelNstep_->setVisible(k == 0);
    table_->setVisible(k == 2);
    for (QToolButton* b : buttons_)
        b->setVisible(k == 2);
    main_->invalidate();
}

void dlgValueRange::selectVisible()
{
    resetVisible();
    const int k = element_->currentIndex();
    QLineEdit* first = k == 0 || k == 1 ? start_ : k == 3 ? value_ : nullptr;
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
}

void dlgValueRange::appendValue() { appendTableRow(table_); }
void dlgValueRange::removeValues() { removeTableRows(table_); }
void dlgValueRange::moveValuesUp() { moveTableRowsUp(table_); }
void dlgValueRange::moveValuesDown() { moveTableRowsDown(table_); }

void dlgValueRange::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && table_->selectionModel())
        removeTableRows(table_);
    event->accept();
}

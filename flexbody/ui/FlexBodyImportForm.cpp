#include "flexbody/ui/FlexBodyImportForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/Dialog.h"

namespace vd::window {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("dlgFlexBodyImport", text); }

template <class W>
W* make(QWidget* parent, const char* name, const char* text = nullptr)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { widget->setText(QString()); })
        if (text)
            widget->setText(tr(text));
    return widget;
}

QLabel* boldLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = make<QLabel>(parent, name, text);
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QSpacerItem* verticalSpacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }
QSpacerItem* horizontalSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

}  // namespace

void FlexBodyImportForm::setupUi(Dialog* dialog)
{
    dialog->setObjectName(QStringLiteral("dlgFlexBodyImport"));
    dialog->resize(1000, 540);
    dialog->setMinimumSize(1000, 540);
    dialog->setMaximumSize(1000, 540);
    dialog->setWindowTitle(tr("Импорт редуцированной модели упругого тела"));
    auto* outer = new QVBoxLayout(dialog);
    pages = make<QStackedWidget>(dialog, "pages");
    outer->addWidget(pages);
    outer->addItem(verticalSpacer());

    setupFilePage();
    setupBlocksPage();
    setupModesPage();
    setupDampingPage();
    setupButtonRow(dialog, outer);
    setupTabOrder();
    pages->setCurrentIndex(0);
}

// Page 0: the file and what it holds.
void FlexBodyImportForm::setupFilePage()
{
    page = make<QWidget>(pages, "page");
    auto* v0 = new QVBoxLayout(page);
    v0->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    label = boldLabel(page, "label", "Файл редуцированной модели (*.mnf, *.mfb):");
    openPath = make<QLineEdit>(page, "openPath");
    openButton = make<QToolButton>(page, "openButton");
    openButton->setFixedSize(26, 26);
    openButton->setIcon(QIcon(QStringLiteral(":/icons/browse_x18.png")));
    openButton->setIconSize(QSize(18, 18));
    openButton->setToolTip(tr("Открыть файл редуцированной модели"));
    row->addWidget(label);
    row->addWidget(openPath);
    row->addWidget(openButton);
    v0->addLayout(row);
    fileStatus = make<QTableView>(page, "fileStatus");
    v0->addWidget(fileStatus);
    correctMass = make<QGroupBox>(page, "correctMass");
    correctMass->setTitle(tr("Скорректировать массу модели"));
    correctMass->setCheckable(true);
    correctMass->setChecked(false);
    correctMass->setEnabled(false);
    auto* massGrid = new QGridLayout(correctMass);
    label_3 = make<QLabel>(correctMass, "label_3", "Исходная масса");
    label_4 = make<QLabel>(correctMass, "label_4", "Принятая масса");
    label_3->setAlignment(Qt::AlignCenter);
    label_4->setAlignment(Qt::AlignCenter);
    label_2 = make<QLabel>(correctMass, "label_2", "Масса модели, kg:");
    defaultMass = make<QLineEdit>(correctMass, "defaultMass");
    defaultMass->setReadOnly(true);
    mass = make<QLineEdit>(correctMass, "mass");
    recalcButton = make<QPushButton>(correctMass, "recalcButton", "Обновить массу");
    massGrid->addWidget(label_3, 0, 1);
    massGrid->addWidget(label_4, 0, 2);
    massGrid->addWidget(label_2, 1, 0);
    massGrid->addWidget(defaultMass, 1, 1);
    massGrid->addWidget(mass, 1, 2);
    massGrid->addWidget(recalcButton, 1, 3);
    v0->addWidget(correctMass);
    viewContents = make<QCheckBox>(page, "viewContents", "Просмотреть текущие данные КЭ-модели");
    viewContents->setEnabled(false);
    v0->addWidget(viewContents);
    v0->addItem(verticalSpacer());
    pages->addWidget(page);
}

// Page 1: the blocks of the file.
void FlexBodyImportForm::setupBlocksPage()
{
    filePage = make<QWidget>(pages, "filePage");
    filePageGrid = new QGridLayout(filePage);
    filePageGrid->setContentsMargins(0, 0, 0, 0);
    label_5 = boldLabel(filePage, "label_5", "Просмотр текущих данных КЭ-модели");
    filePageGrid->addWidget(label_5, 0, 0, 1, 2);
    fileBlocks = make<QListView>(filePage, "fileBlocks");
    filePageGrid->addWidget(fileBlocks, 1, 0);
    filePageGrid->setColumnStretch(0, 2);
    filePageGrid->setColumnStretch(1, 5);
    pages->addWidget(filePage);
}

// Page 2: the modes.
void FlexBodyImportForm::setupModesPage()
{
    page_3 = make<QWidget>(pages, "page_3");
    auto* h2 = new QHBoxLayout(page_3);
    h2->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout();
    label_6 = boldLabel(page_3, "label_6", "Обобщённые формы");
    label_7 = make<QLabel>(page_3, "label_7", "Управление просмотром:");
    left->addWidget(label_6);
    left->addWidget(label_7);
    auto* buttons = new QGridLayout();
    startButton = make<QPushButton>(page_3, "startButton", "Старт");
    upButton = make<QPushButton>(page_3, "upButton", "Предыдущая");
    stopButton = make<QPushButton>(page_3, "stopButton", "Стоп");
    downButton = make<QPushButton>(page_3, "downButton", "Следующая");
    buttons->addWidget(startButton, 0, 0);
    buttons->addWidget(upButton, 0, 1);
    buttons->addWidget(stopButton, 1, 0);
    buttons->addWidget(downButton, 1, 1);
    left->addLayout(buttons);
    groupBox_2 = make<QGroupBox>(page_3, "groupBox_2");
    groupBox_2->setTitle(tr("Выбор форм"));
    auto* choice = new QVBoxLayout(groupBox_2);
    selectAll = make<QRadioButton>(groupBox_2, "selectAll", "Все");
    selectCustom = make<QRadioButton>(groupBox_2, "selectCustom", "Вручную");
    selectRange = make<QRadioButton>(groupBox_2, "selectRange", "По максимальной частоте и количеству");
    selectCustom->setChecked(true);
    choice->addWidget(selectAll);
    choice->addWidget(selectCustom);
    choice->addWidget(selectRange);
    auto* limits = new QGridLayout();
    labelMaxFreq = make<QLabel>(groupBox_2, "labelMaxFreq", "Частота, Hz:");
    maxFreq = make<QLineEdit>(groupBox_2, "maxFreq");
    labelMaxCount = make<QLabel>(groupBox_2, "labelMaxCount", "Количество:");
    maxCount = make<QLineEdit>(groupBox_2, "maxCount");
    for (QWidget* w : {static_cast<QWidget*>(labelMaxFreq), static_cast<QWidget*>(maxFreq),
                       static_cast<QWidget*>(labelMaxCount), static_cast<QWidget*>(maxCount)})
        w->setEnabled(false);
    limits->addWidget(labelMaxFreq, 0, 0);
    limits->addWidget(maxFreq, 0, 1);
    limits->addWidget(labelMaxCount, 1, 0);
    limits->addWidget(maxCount, 1, 1);
    choice->addLayout(limits);
    left->addWidget(groupBox_2);
    allowSolid = make<QCheckBox>(page_3, "allowSolid", "Разрешить выбор твердотельных форм");
    left->addWidget(allowSolid);
    left->addItem(verticalSpacer());
    h2->addLayout(left, 1);
    forms = make<QTableView>(page_3, "forms");
    h2->addWidget(forms, 1);
    pages->addWidget(page_3);
}

// Page 3: damping and writing.
void FlexBodyImportForm::setupDampingPage()
{
    page_4 = make<QWidget>(pages, "page_4");
    auto* v3 = new QVBoxLayout(page_4);
    v3->setContentsMargins(0, 0, 0, 0);
    label_11 = boldLabel(page_4, "label_11", "Модель демпфирования");
    v3->addWidget(label_11);
    frame = make<QFrame>(page_4, "frame");
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    auto* dampingGrid = new QGridLayout(frame);
    dampingKsi = make<QRadioButton>(frame, "dampingKsi", "Коэффициент затухания - функция частоты");
    dampingKsi->setChecked(true);
    dampingRayleigh = make<QRadioButton>(frame, "dampingRayleigh", "Матрица демпфирования по Релею");
    label_12 = make<QLabel>(frame, "label_12", "[C] = alpha*[K] + beta*[M]");
    labelKsi = make<QLabel>(frame, "labelKsi", "ksi:");
    ksi = make<QLineEdit>(frame, "ksi");
    ksi->setText(QStringLiteral("default"));
    labelAlpha = make<QLabel>(frame, "labelAlpha", "alpha, s:");
    alpha = make<QLineEdit>(frame, "alpha");
    labelBeta = make<QLabel>(frame, "labelBeta", "beta, 1/s:");
    beta = make<QLineEdit>(frame, "beta");
    for (QWidget* w : {static_cast<QWidget*>(labelAlpha), static_cast<QWidget*>(alpha),
                       static_cast<QWidget*>(labelBeta), static_cast<QWidget*>(beta)})
        w->setEnabled(false);
    for (QLabel* l : {labelKsi, labelAlpha, labelBeta})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dampingGrid->addWidget(dampingKsi, 0, 0);
    dampingGrid->addWidget(dampingRayleigh, 1, 0);
    dampingGrid->addWidget(label_12, 2, 0);
    dampingGrid->addItem(horizontalSpacer(), 0, 1);
    dampingGrid->addWidget(labelKsi, 0, 2);
    dampingGrid->addWidget(ksi, 0, 3);
    dampingGrid->addWidget(labelAlpha, 1, 2);
    dampingGrid->addWidget(alpha, 1, 3);
    dampingGrid->addWidget(labelBeta, 2, 2);
    dampingGrid->addWidget(beta, 2, 3);
    v3->addWidget(frame);
    label_10 = make<QLabel>(page_4, "label_10", "Формы и демпфирование:");
    v3->addWidget(label_10);
    damping = make<QTableView>(page_4, "damping");
    damping->setMinimumHeight(220);
    v3->addWidget(damping);
    singlePrecision = make<QCheckBox>(page_4, "singlePrecision", "Сохранить в файл в одинарной точности");
    v3->addWidget(singlePrecision);
    auto* saveRow = new QHBoxLayout();
    label_16 = make<QLabel>(page_4, "label_16", "Файл редуцированной модели (*.mfb):");
    savePath = make<QLineEdit>(page_4, "savePath");
    saveButton = make<QPushButton>(page_4, "saveButton", "Сохранить");
    saveAsButton = make<QPushButton>(page_4, "saveAsButton", "Сохранить как...");
    saveAsButton->setIcon(QIcon(QStringLiteral(":/icons/file_save.png")));
    saveAsButton->setIconSize(QSize(18, 18));
    saveRow->addWidget(label_16);
    saveRow->addWidget(savePath);
    saveRow->addWidget(saveButton);
    saveRow->addWidget(saveAsButton);
    v3->addLayout(saveRow);
    pages->addWidget(page_4);
}

// The button row under the pages.
void FlexBodyImportForm::setupButtonRow(Dialog* dialog, QVBoxLayout* outer)
{
    auto* bottom = new QHBoxLayout();
    backButton = make<QPushButton>(dialog, "backButton", "Закрыть");
    precisionButton = make<QPushButton>(dialog, "precisionButton", " Точность вещественных чисел...");
    precisionButton->setIcon(QIcon(QStringLiteral(":/icons/window_format.png")));
    precisionButton->setIconSize(QSize(18, 18));
    resetButton = make<QPushButton>(dialog, "resetButton", "По умолчанию");
    applyButton = make<QPushButton>(dialog, "applyButton", "Применить");
    nextButton = make<QPushButton>(dialog, "nextButton", "Далее");
    nextButton->setEnabled(false);
    bottom->addWidget(backButton);
    bottom->addWidget(precisionButton);
    bottom->addItem(horizontalSpacer());
    bottom->addWidget(resetButton);
    bottom->addWidget(applyButton);
    bottom->addWidget(nextButton);
    outer->addLayout(bottom);
}

void FlexBodyImportForm::setupTabOrder()
{
    QWidget* order[] = {backButton,   precisionButton, resetButton,  applyButton,     nextButton,  openPath,
                        openButton,   fileStatus,      correctMass,  defaultMass,     mass,        recalcButton,
                        viewContents, fileBlocks,      forms,        startButton,     upButton,    stopButton,
                        downButton,   selectAll,       selectCustom, selectRange,     maxFreq,     maxCount,
                        allowSolid,   dampingKsi,      ksi,          dampingRayleigh, alpha,       beta,
                        damping,      singlePrecision, savePath,     saveButton,      saveAsButton};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace vd::window

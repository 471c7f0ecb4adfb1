/*
 * Builds the calculation settings window from two tables and moves a settings record in and out of
 * its widgets. One table ties a key to a member of the record, the other places that key on a
 * page; what joins them is the widget's object name, derived from the key. openCalcSettingsDialog
 * fills the fields from the process-wide record and runs the dialog, and edits stay in the widgets
 * until accept() parses them into a copy, which replaces the record if no field was refused. The
 * command handler adds a check of the run state and keeps the interface disabled while the dialog
 * is open.
 */
#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "base/MessageLog.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {
namespace {

enum class Kind { Flag, Count, Real };

// Binds a key to one member of CalcSettings. Exactly one of the three member pointers is set, the
// one that matches kind, so code must test kind before it dereferences any of them.
struct Field {
    const char* key;
    Kind kind;
    bool CalcSettings::*flag = nullptr;
    std::int32_t CalcSettings::*count = nullptr;
    double CalcSettings::*real = nullptr;
};

// The key text and the member pointer come from the same token, so they cannot drift apart. The
// price is that renaming a member of CalcSettings also renames its widget, and the key in kRows
// has to follow.
#define FLAG(k)                                                                                                        \
    Field { #k, Kind::Flag, &CalcSettings::k, nullptr, nullptr }
#define COUNT(k)                                                                                                       \
    Field { #k, Kind::Count, nullptr, &CalcSettings::k, nullptr }
#define REAL(k)                                                                                                        \
    Field { #k, Kind::Real, nullptr, nullptr, &CalcSettings::k }

// The 48 fields in the record's order.
const Field kFields[] = {
    FLAG(corrPos),
    FLAG(corrVel),
    FLAG(autoDoLinksKinematic),
    FLAG(endParkDelta),
    FLAG(endParkAV),
    FLAG(endParkAVDelta),
    FLAG(flagNumCalcForceJac_ALL),
    FLAG(is_use_rgk_distance_calculator),
    FLAG(is_check_global_minimum_distance),
    FLAG(setOptimalValues),
    COUNT(NLT_iterNoG),
    COUNT(NLT_maxIter),
    COUNT(maxIterAddDiag),
    COUNT(maxIterVel),
    COUNT(iterParkMax),
    COUNT(NStepEqtnStabilization),
    COUNT(distance_max_iter),
    COUNT(start_n_branches),
    COUNT(start_n_tree_iterations),
    COUNT(n_global_minimum_check_time_step_factor),
    COUNT(FlowVisionCosim_port),
    REAL(zero),
    REAL(geom_zero),
    REAL(minAtomMass),
    REAL(maxVel),
    REAL(maxAcc),
    REAL(ERR_VDC_PosPrecision),
    REAL(ERR_VDC_VelPrecision),
    REAL(TEqtnStabilization),
    REAL(ksiEqtnStabilization),
    REAL(AbsAccStabilizationLimit),
    REAL(RelAccStabilizationLimit),
    REAL(limitDeviation_GM),
    REAL(NLT_goalPrecision),
    REAL(goalPrecisionVel),
    REAL(d1_AddDiagRel),
    REAL(limitDeviation_FJ),
    REAL(k_link),
    REAL(damp_link),
    REAL(precisionP),
    REAL(dX),
    REAL(absErrDeltaPark),
    REAL(relErrDeltaPark),
    REAL(absErrAVPark),
    REAL(relErrAVPark),
    REAL(distance_tolerance),
    REAL(superellipsoid_parameter),
    REAL(bounding_box_min_size_factor),
};

#undef FLAG
#undef COUNT
#undef REAL

// The contact search divides its step counter by this one.
constexpr const char* kPeriodKey = "n_global_minimum_check_time_step_factor";
// A network port.
constexpr const char* kPortKey = "FlowVisionCosim_port";

// A Title is a bold caption without a key, a Number is a label with two line edits (default and
// current), and a Check is a single box that carries its own caption.
enum class Cell { Title, Number, Check };

// Places one item on a page. The page number runs from 0 to 3 and indexes the arrays in the
// constructor. The span counts grid columns for titles and check boxes; a Number ignores it and
// takes three columns starting at its own: label, default, current.
struct Row {
    int page, row, column;
    Cell cell;
    const char* label;  // the label's object name (a check box is named by its key)
    const char* caption;
    const char* key;
    int span;
};

// Every key of kFields has one row here. A key without a row would get no widget: setValues and
// getValues pass over a missing widget, so such a setting would keep its old value unnoticed. The
// order of the rows within a page is also the Tab order, which is why a left-hand block is listed
// before the block to its right.
const Row kRows[] = {
    // "Общие настройки"
    {0, 1, 0, Cell::Title, "label_30", "Общие параметры", nullptr, 3},
    {0, 2, 0, Cell::Number, "label_3", "Точность контроля чисел", "zero", 1},
    {0, 3, 0, Cell::Number, "label_5", "Точность контроля геометрических величин", "geom_zero", 1},
    {0, 4, 0, Cell::Number, "label_7", "Максимальная скорость", "maxVel", 1},
    {0, 5, 0, Cell::Number, "label_8", "Максимальное ускорение", "maxAcc", 1},
    {0, 6, 0, Cell::Number, "label_9", "Минимальная масса", "minAtomMass", 1},
    {0, 1, 3, Cell::Title, "label_33", "Параметры коррекции и стабилизации уравнений связи", nullptr, 3},
    {0, 2, 3, Cell::Number, "label_4", "Базовый период колебаний стабилизации", "TEqtnStabilization", 1},
    {0, 3, 3, Cell::Number, "label_6", "Минимальное число шагов интегрирования в периоде колебаний стабилизации",
     "NStepEqtnStabilization", 1},
    {0, 4, 3, Cell::Number, "label_10", "Коэффициент затухания колебаний стабилизации", "ksiEqtnStabilization", 1},
    {0, 5, 3, Cell::Number, "label_11", "Предел абсолютной добавки стабилизации ускорения связей",
     "AbsAccStabilizationLimit", 1},
    {0, 6, 3, Cell::Number, "label_12", "Предел относительной добавки стабилизации ускорения связей",
     "RelAccStabilizationLimit", 1},
    {0, 7, 3, Cell::Check, nullptr, "Включить коррекцию скоростей атомов", "corrVel", 3},
    {0, 8, 3, Cell::Check, nullptr, "Включить коррекцию положений атомов", "corrPos", 3},
    {0, 10, 0, Cell::Title, "label_13", "Параметры решения нелинейной задачи положения для уравнений связей", nullptr,
     3},
    {0, 11, 0, Cell::Number, "label_15", "Число проходов без пересчета матрицы производных", "NLT_iterNoG", 1},
    {0, 12, 0, Cell::Number, "label_16", "Максимальное число итераций", "NLT_maxIter", 1},
    {0, 13, 0, Cell::Number, "label_17", "Целевая точность соблюдения связей", "NLT_goalPrecision", 1},
    {0, 10, 3, Cell::Title, "label_14", "Параметры расчёта кинематических связей", nullptr, 3},
    {0, 11, 3, Cell::Number, "label_18", "Допустимое отклонение параметров атомов при расчёте якобианов связей",
     "limitDeviation_GM", 1},
    {0, 12, 3, Cell::Number, "label_19",
     "Величина начального добавка в диагональный элемент GMG-матрицы относительно его значения", "d1_AddDiagRel", 1},
    {0, 13, 3, Cell::Number, "label_20", "Максимальное число итераций добавлений в диагональные элементы GMG-матрицы",
     "maxIterAddDiag", 1},
    {0, 15, 0, Cell::Title, "label_21", "Параметры решения задачи скоростей для уравнений связи", nullptr, 3},
    {0, 16, 0, Cell::Number, "label_23", "Максимальное число итераций", "maxIterVel", 1},
    {0, 17, 0, Cell::Number, "label_24", "Целевая точность соблюдения связей", "goalPrecisionVel", 1},
    {0, 15, 3, Cell::Title, "label_22", "Параметры точности совершения событий", nullptr, 3},
    {0, 16, 3, Cell::Number, "label_25", "Минимальный интервал совершения событий", "precisionP", 1},
    {0, 17, 3, Cell::Number, "label_26", "Относительная точность характеристик совершения событий", "dX", 1},
    {0, 19, 0, Cell::Title, "label_27", "Допустимые погрешности соблюдения связей", nullptr, 3},
    {0, 20, 0, Cell::Number, "label_28", "Допустимая погрешность положения связей", "ERR_VDC_PosPrecision", 1},
    {0, 21, 0, Cell::Number, "label_29", "Допустимая погрешность скорости связей", "ERR_VDC_VelPrecision", 1},
    {0, 19, 3, Cell::Title, "label_46", "Команды исследования", nullptr, 3},
    {0, 20, 3, Cell::Check, nullptr,
     "Установка оптимальных значений по результатам выполнения команд оптимизации и решения краевой задачи",
     "setOptimalValues", 3},
    // "Настройки неявных методов"
    {1, 1, 0, Cell::Check, nullptr, "Численный расчёт всех исходных якобианов даже при наличии аналитического решения",
     "flagNumCalcForceJac_ALL", 1},
    {1, 2, 0, Cell::Check, nullptr, "Автозамена кинематических связей на силовые при неявных методах интегрирования",
     "autoDoLinksKinematic", 1},
    {1, 3, 0, Cell::Title, "label_44", "Методы завершения расчёта динамического состояния", nullptr, 1},
    {1, 4, 0, Cell::Check, nullptr, "Завершение по значению коррекции интегрируемых переменных", "endParkDelta", 1},
    {1, 5, 0, Cell::Check, nullptr,
     "Завершение по значению невязки ускорений атомов и скоростей интегрируемых датчиков", "endParkAV", 1},
    {1, 6, 0, Cell::Check, nullptr,
     "Завершение по значению невязки ускорений атомов и скоростей интегрируемых датчиков с учетом допустимой "
     "абсолютной погрешности приращения коррекции интегрируемых переменных",
     "endParkAVDelta", 1},
    {1, 1, 1, Cell::Number, "label_34", "Жёсткость кинематических связей при их расчёте как силовых", "k_link", 1},
    {1, 2, 1, Cell::Number, "label_35", "Относительное демпфирование кинематических связей при их расчёте как силовых",
     "damp_link", 1},
    {1, 3, 1, Cell::Number, "label_36",
     "Максимальное число итераций при расчете динамического состояния для неявного метода интегрирования",
     "iterParkMax", 1},
    {1, 4, 1, Cell::Number, "label_37",
     "Допустимое отклонение параметров атомов и интегрируемых датчиков при расчете якобианов активных сил",
     "limitDeviation_FJ", 1},
    {1, 5, 1, Cell::Number, "label_38", "Допустимая абсолютная погрешность приращения интегрируемых переменных",
     "absErrDeltaPark", 1},
    {1, 6, 1, Cell::Number, "label_39", "Допустимая относительная погрешность приращения интегрируемых переменных",
     "relErrDeltaPark", 1},
    {1, 7, 1, Cell::Number, "label_40",
     "Допустимая абсолютная погрешность невязки ускорений атомов и скоростей интегрируемых датчиков", "absErrAVPark",
     1},
    {1, 8, 1, Cell::Number, "label_41",
     "Допустимая относительная погрешность невязки ускорений атомов и скоростей интегрируемых датчиков", "relErrAVPark",
     1},
    // "Настройки поиска контакта"
    {2, 1, 0, Cell::Number, "label_58", "Точность определения расстояния", "distance_tolerance", 1},
    {2, 2, 0, Cell::Number, "label_51", "Максимальное число итераций", "distance_max_iter", 1},
    {2, 4, 0, Cell::Number, "label_55", "Показатель степени суперэллипсоида для цилиндра и параллелепипеда",
     "superellipsoid_parameter", 1},
    {2, 5, 0, Cell::Number, "label_56", "Количество ветвей дерева поиска при создании контактной пары.",
     "start_n_branches", 1},
    {2, 6, 0, Cell::Number, "label_57", "Количество итераций в глубь дерева поиска при создании контактной пары.",
     "start_n_tree_iterations", 1},
    {2, 7, 0, Cell::Number, "label_48",
     "Коэффициент, определяющий минимальный допустимый размер стороны ограничивающего параллелепипеда, если он равен "
     "нулю",
     "bounding_box_min_size_factor", 1},
    {2, 9, 0, Cell::Check, nullptr, "Использовать ядро RGK для расчёта расстояния", "is_use_rgk_distance_calculator",
     3},
    {2, 10, 0, Cell::Check, nullptr, "Проверять периодически глобальный минимум при расчёте расстояния и контактов",
     "is_check_global_minimum_distance", 3},
    {2, 11, 0, Cell::Number, "label_n_global_minimum_check_time_step_factor",
     "Кратность поиска глобального минимума (каждые n шагов)", kPeriodKey, 1},
    // "Настройки косимуляции"
    {3, 1, 0, Cell::Number, "label_65", "Входящий порт", "FlowVisionCosim_port", 1},
};

// The selector matches on the read-only state, so the search period field can carry this style
// permanently: it turns grey or normal as updateGlobalMinimum switches that state.
const char* kReadOnlyStyle = "QLineEdit:read-only { background: #eee; color: gray; }";

// The widget name of a field: the key, but "autoDoLinksKin" for autoDoLinksKinematic.
QString widgetName(const char* key)
{
    // The constructor, setValues, setDefaultValues and getValues take names from here, so the one
    // exception stays consistent. Looking that field up by its raw key would find nothing.
    const QString name = QString::fromLatin1(key);
    return name == QLatin1String("autoDoLinksKinematic") ? QStringLiteral("autoDoLinksKin") : name;
}

// Must not be given a Flag, since it would read the real pointer, which is null there; both
// callers test the kind first.
QString numberText(const CalcSettings& s, const Field& f)
{
    if (f.kind == Kind::Count)
        return QString::number(s.*f.count, 10);
    // Fifteen significant digits bring back any decimal typed with up to fifteen digits unchanged
    // and still look tidy: 0.1 shows as "0.1", where seventeen digits would give
    // "0.10000000000000001".
    return QString::number(s.*f.real, 'g', 15);
}

QLabel* boldCentred(const QString& text, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    return label;
}

// Qt evaluates style rules that depend on a dynamic property when a widget is polished, so setting
// "invalid" alone would leave the old look on the screen. Taking the style off and applying it
// again forces a new evaluation.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

// The steps depend on each other: the rows must exist before the Tab order is chained, and before
// the defaults and the toggled connection look widgets up by name. The current fields stay empty
// here; a caller has to run setValues first, or getValues would refuse the empty texts.
dlgCalcSettings::dlgCalcSettings(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("dlgCalcSettings"));
    resize(1100, 800);
    setMinimumSize(800, 400);
    auto* gridLayout_5 = new QGridLayout(this);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    gridLayout_5->addWidget(tabWidget, 0, 0);

    const char* pageNames[4] = {"tab", "tab_2", "tab_3", "tab_4"};
    const char* pageTitles[4] = {"Общие настройки", "Настройки неявных методов", "Настройки поиска контакта",
                                 "Настройки косимуляции"};
    const char* gridNames[4] = {"gridLayout_2", "gridLayout", "gridLayout_3", "gridLayout_4"};
    QGridLayout* grids[4] = {};
    QList<QWidget*> order{tabWidget};
    for (int p = 0; p < 4; ++p) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(pageNames[p]));
        auto* pageLayout = new QVBoxLayout(page);
        // Page 0 gets verticalLayout_2 and page 3 verticalLayout_5, while the scroll areas below
        // are numbered from one, with the number left out on the first page.
        pageLayout->setObjectName(QStringLiteral("verticalLayout_%1").arg(p + 2));
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(p == 0 ? QStringLiteral("scrollArea") : QStringLiteral("scrollArea_%1").arg(p + 1));
        scroll->setWidgetResizable(true);
        auto* contents = new QWidget;
        contents->setObjectName(p == 0 ? QStringLiteral("scrollAreaWidgetContents")
                                       : QStringLiteral("scrollAreaWidgetContents_%1").arg(p + 1));
        // The layout has to be on the contents widget before setWidget hands it to the scroll
        // area; Qt does not show contents whose layout is installed later. Adding rows to the grid
        // afterwards is fine.
        grids[p] = new QGridLayout(contents);
        grids[p]->setObjectName(QString::fromLatin1(gridNames[p]));
        scroll->setWidget(contents);
        pageLayout->addWidget(scroll);
        tabWidget->addTab(page, QString::fromUtf8(pageTitles[p]));
        order << scroll;
        for (const Row& row : kRows) {
            // The whole table is scanned once for each page, so a row is placed by its page number
            // and not by where it stands in the table.
            if (row.page != p)
                continue;
            QWidget* host = contents;
            const QString caption = QString::fromUtf8(row.caption);
            switch (row.cell) {
            case Cell::Title: {
                QLabel* title = boldCentred(caption, host, true);
                title->setObjectName(QString::fromLatin1(row.label));
                grids[p]->addWidget(title, row.row, row.column, 1, row.span);
                break;
            }
            case Cell::Check: {
                auto* box = new CheckBox(host);
                box->setObjectName(widgetName(row.key));
                box->setText(caption);
                box->setWordWrap(true);
                grids[p]->addWidget(box, row.row, row.column, 1, row.span);
                order << box;
                break;
            }
            case Cell::Number: {
                auto* label = new QLabel(caption, host);
                label->setObjectName(QString::fromLatin1(row.label));
                label->setWordWrap(true);
                auto* shownDefault = new QLineEdit(host);
                // The prefix keeps the two edits of a setting apart: "default_zero" is the fixed
                // display and "zero" the field that getValues reads.
                shownDefault->setObjectName(QStringLiteral("default_") + widgetName(row.key));
                shownDefault->setReadOnly(true);
                shownDefault->setStyleSheet(QString::fromLatin1(kReadOnlyStyle));
                auto* current = new QLineEdit(host);
                current->setObjectName(widgetName(row.key));
                for (QLineEdit* edit : {shownDefault, current})
                    edit->setFixedWidth(90);
                grids[p]->addWidget(label, row.row, row.column);
                grids[p]->addWidget(shownDefault, row.row, row.column + 1);
                grids[p]->addWidget(current, row.row, row.column + 2);
                order << shownDefault << current;
                // The search period starts locked and its label grey, which matches the box that
                // governs it: a new check box is unticked and emits toggled only on a change. If
                // setValues ticks it, updateGlobalMinimum unlocks the field.
                if (QLatin1String(row.key) == QLatin1String(kPeriodKey)) {
                    current->setReadOnly(true);
                    current->setStyleSheet(QString::fromLatin1(kReadOnlyStyle));
                    label->setEnabled(false);
                }
                break;
            }
            }
        }
    }
    // Column headers, section spacers and the closing spacer of each page.
    const auto headers = [&](int p, int row, int column, const char* first, const char* second) {
        // The header labels need the scrolled contents as their parent, and that is the widget the
        // grid was installed on.
        QWidget* host = grids[p]->parentWidget();
        QLabel* a = boldCentred(QStringLiteral("По умолчанию"), host, false);
        a->setObjectName(QString::fromLatin1(first));
        QLabel* b = boldCentred(QStringLiteral("Текущие"), host, false);
        b->setObjectName(QString::fromLatin1(second));
        grids[p]->addWidget(a, row, column);
        grids[p]->addWidget(b, row, column + 1);
    };
    // The column passed is that of the default field, one to the right of the label. On page 0 the
    // number rows start in columns 0 and 3, so the headers stand at 1 and 4; on the second page
    // they start in column 1, so its headers stand at 2.
    headers(0, 0, 1, "label", "label_2");
    headers(0, 0, 4, "label_31", "label_32");
    headers(1, 0, 2, "label_42", "label_43");
    headers(2, 0, 1, "label_47", "label_45");
    headers(3, 0, 1, "label_66", "label_67");
    const auto fixedSpacer = [](QGridLayout* grid, int row, int columns) {
        grid->addItem(new QSpacerItem(20, 11, QSizePolicy::Minimum, QSizePolicy::Fixed), row, 0, 1, columns);
    };
    const auto closing = [](QGridLayout* grid, int row, int columns) {
        grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0, 1, columns);
    };
    // These rows are left free in kRows between the sections of page 0, which end at rows 8, 13
    // and 17. A section that grows needs its following rows and these numbers moved with it.
    for (int row : {9, 14, 18})
        fixedSpacer(grids[0], row, 6);
    closing(grids[0], 22, 6);
    closing(grids[1], 9, 4);
    fixedSpacer(grids[2], 8, 4);
    closing(grids[2], 14, 4);
    // Column 3 lies to the right of the single row on this page, whose label, default and current
    // fields fill columns 0 to 2.
    grids[3]->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    closing(grids[3], 2, 4);
    for (QGridLayout* grid : grids) {
        // Spare width goes to the caption columns, as the line edits have a fixed width of 90.
        // Page 0 has a second block of captions, in column 3, which shares the width equally.
        grid->setColumnStretch(0, 1);
        if (grid == grids[0])
            grid->setColumnStretch(3, 1);
    }

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    button_reset = new QPushButton(QStringLiteral("По умолчанию"), this);
    button_reset->setObjectName(QStringLiteral("button_reset"));
    button_accept = new QPushButton(QStringLiteral("Да"), this);
    button_accept->setObjectName(QStringLiteral("button_accept"));
    button_reject = new QPushButton(QStringLiteral("Отмена"), this);
    button_reject->setObjectName(QStringLiteral("button_reject"));
    for (QPushButton* b : {button_reset, button_accept, button_reject}) {
        horizontalLayout->addWidget(b);
        order << b;
        // Enter accepts, as in the program settings: the first button of the row would otherwise be the default,
        // and Enter in a field put the defaults into every field in place of what was typed.
        b->setAutoDefault(b == button_accept);
        b->setDefault(b == button_accept);
    }
    gridLayout_5->addLayout(horizontalLayout, 1, 0);
    setWindowTitle(QStringLiteral("Настройки метода расчёта"));
    tabWidget->setCurrentIndex(0);
    // Chained at the end because setTabOrder needs both widgets in the same window, and the pages
    // join this one through addTab. The chain runs from the tab bar through each page's scroll
    // area and fields to the buttons.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    fitToFrameScreen(this);

    // A default-constructed record is the source of the built-in defaults, both for this column
    // and for reset(), so the button always restores what the column shows.
    setDefaultValues(CalcSettings{});
    connect(button_accept, &QPushButton::clicked, this, &dlgCalcSettings::accept);
    connect(button_reject, &QPushButton::clicked, this, &dlgCalcSettings::reject);
    connect(button_reset, &QPushButton::clicked, this, &dlgCalcSettings::reset);
    // The lookup relies on the row of that key being a Check in kRows. updateGlobalMinimum repeats
    // it without a null test, so removing the row or changing its kind would crash there.
    connect(findChild<CheckBox*>(QStringLiteral("is_check_global_minimum_distance")), &QCheckBox::toggled, this,
            &dlgCalcSettings::updateGlobalMinimum);
}

dlgCalcSettings::~dlgCalcSettings() = default;

// Writes the record into the current fields and wipes the marks of an earlier refusal, so values
// loaded by reset() do not keep a red mark or tooltip that belonged to the text before. Ticking
// the global minimum box here also fires updateGlobalMinimum.
void dlgCalcSettings::setValues(const CalcSettings& s)
{
    for (const Field& f : kFields) {
        if (f.kind == Kind::Flag) {
            if (auto* box = findChild<CheckBox*>(widgetName(f.key)))
                box->setChecked(s.*f.flag);
        } else if (auto* edit = findChild<QLineEdit*>(widgetName(f.key))) {
            edit->setText(numberText(s, f));
            edit->setProperty("invalid", false);
            edit->setToolTip(QString());
            repolish(edit);
        }
    }
}

// Fills the display column alone. Flags have no default widget, so they are passed over.
void dlgCalcSettings::setDefaultValues(const CalcSettings& s)
{
    for (const Field& f : kFields)
        if (f.kind != Kind::Flag)
            if (auto* edit = findChild<QLineEdit*>(QStringLiteral("default_") + widgetName(f.key)))
                edit->setText(numberText(s, f));
}

// Works through the fields in kFields order and does not stop at the first bad text, so one
// attempt marks every wrong field and lists every reason. Good values are written to s even when
// the result is false, which is why accept() passes a copy.
bool dlgCalcSettings::getValues(CalcSettings& s, QStringList* problems) const
{
    bool all = true;
    for (const Field& f : kFields) {
        if (f.kind == Kind::Flag) {
            if (const auto* box = findChild<CheckBox*>(widgetName(f.key)))
                s.*f.flag = box->isChecked();
            continue;
        }
        auto* edit = findChild<QLineEdit*>(widgetName(f.key));
        if (!edit)
            continue;
        const QString text = edit->text().trimmed();
        bool ok = false;
        QString reason;
        if (f.kind == Kind::Count) {
            // Base 10 refuses "0x10", and "1.5", an empty text and numbers beyond the range of int
            // are refused as well. The bounds below then apply to two keys; other counts accept
            // zero and negative values.
            const int value = text.toInt(&ok, 10);
            if (!ok)
                reason = QStringLiteral("не целое число");
            else if (QLatin1String(f.key) == QLatin1String(kPeriodKey) && value < 1) {
                ok = false;
                reason = QStringLiteral("должно быть не меньше 1");
            } else if (QLatin1String(f.key) == QLatin1String(kPortKey) && (value < 1 || value > 65535)) {
                // The co-simulation listens on the low 16 bits: 70000 would be port 4464, 0 a port of the
                // system's choosing that the solver could not know.
                ok = false;
                reason = QStringLiteral("должно быть от 1 до 65535");
            } else
                s.*f.count = value;
        } else {
            const double value = text.toDouble(&ok);
            ok = ok && std::isfinite(value);
            if (!ok)
                reason = QStringLiteral("не число");
            else
                s.*f.real = value;
        }
        // Set on success too, so a corrected field loses its mark and tooltip on the next attempt.
        edit->setProperty("invalid", !ok);
        edit->setToolTip(ok ? QString() : reason);
        repolish(edit);
        if (!ok) {
            all = false;
            if (problems) {
                // A Field knows only its key, so the text the user sees on the form is fetched
                // from the row with the same key.
                QString caption;
                for (const Row& row : kRows)
                    if (row.key && QLatin1String(row.key) == QLatin1String(f.key))
                        caption = QString::fromUtf8(row.caption);
                // The three texts go in through one arg() call, which substitutes them in a single
                // pass: a typed "%3" stays as typed and is not taken for a placeholder. A period
                // of 0 gives a line ending in «0» — должно быть не меньше 1.
                problems->append(QStringLiteral("«%1»: «%2» — %3").arg(caption, edit->text(), reason));
            }
        }
    }
    return all;
}

void dlgCalcSettings::accept()
{
    // Read into a copy: a refused text leaves the process-wide record whole.
    CalcSettings read = calcSettings();
    // The problems arrive one per field and are joined into a single message, so several mistakes
    // cost the user one box. Returning without QDialog::accept() is what keeps the dialog open.
    QStringList problems;
    if (!getValues(read, &problems)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("Значения не приняты:\n") + problems.join(QLatin1Char('\n')), QMessageBox::Ok,
                        this);
        vdwin::runModal(box);
        return;
    }
    // Assigned before the dialog closes, so the record is already up to date when runModal returns
    // to the caller.
    calcSettings() = read;
    QDialog::accept();
}

void dlgCalcSettings::reject() { QDialog::reject(); }

// Changes the widgets alone. The process-wide record keeps its values until the user accepts, so
// cancelling after a reset loses nothing.
void dlgCalcSettings::reset() { setValues(CalcSettings{}); }

// Connected to toggled(bool) but takes no argument; it asks the box itself, so it can also be
// called directly.
void dlgCalcSettings::updateGlobalMinimum()
{
    const bool checked = findChild<CheckBox*>(QStringLiteral("is_check_global_minimum_distance"))->isChecked();
    auto* period = findChild<QLineEdit*>(QString::fromLatin1(kPeriodKey));
    // Read-only instead of disabled, so the period can still be selected and copied. setValues
    // writes to it in either state, because read-only stops the user and not setText.
    period->setReadOnly(!checked);
    repolish(period);
    findChild<QLabel*>(QStringLiteral("label_n_global_minimum_check_time_step_factor"))->setEnabled(checked);
}

// The fields must be filled before the dialog runs, as the constructor sets just the default
// column. Nothing is done with the result: accept() has stored the record itself.
void openCalcSettingsDialog()
{
    dlgCalcSettings dialog(frameWidget());
    dialog.setValues(calcSettings());
    vdwin::runModal(dialog);
}

// Returns 0 whether the dialog opened or was refused. Without a shell instance there is no run
// state to ask, and the dialog opens.
int onCalcSettingsCommand()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    // Refused only while a command runs or a run is replayed (2 and up): idle in research mode (1) nothing
    // reads them, and the next run takes them as they are then.
    if (shell && shell->RunState() >= 2) {
        logUtf8Message("E: Настройки метода расчёта нельзя изменить во время расчёта: расчёт читает их");
        flushMessages();
        showQtMessageBox(0);
        return 0;
    }
    // The hook may be unset, so it is tested before both calls. The two calls must stay paired
    // around the modal dialog: a return added between them would leave the interface disabled.
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(false);
    openCalcSettingsDialog();
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(true);
    return 0;
}

}  // namespace vd::window

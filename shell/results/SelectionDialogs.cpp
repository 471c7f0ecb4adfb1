#include "shell/results/SelectionDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"

namespace vdresp {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

QString frequencyText(double f)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", f);
    return QStringLiteral("Текущая частота: ") + QString::fromLatin1(buffer);
}

// A row of "Принять" and "Отмена".
void AddAcceptCancel(QDialog& dialog, QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Принять"), &dialog);
    ok->setObjectName(QStringLiteral("accept"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

// The dialog made wide enough for its whole title: the title's text in the title bar's font, beside the window's
// icon and its buttons, but never wider than the screen leaves; a title that is longer still is cut to what fits
// with an ellipsis. The layout alone made the window as wide as its list, too narrow for a long title.
void FitTitle(QDialog& dialog)
{
    constexpr int kTitleBarRest = 130;  // the icon, the three buttons and the title's margins
    const QString title = dialog.windowTitle();
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    constexpr int kBorders = 16;  // the window's frame on both sides
    const int widest = (screen ? screen->availableGeometry().width() : 1366) - kBorders;
    const int wanted = std::min(metrics.horizontalAdvance(title) + kTitleBarRest, widest);
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), wanted));
    if (metrics.horizontalAdvance(title) + kTitleBarRest > widest)
        dialog.setWindowTitle(metrics.elidedText(title, Qt::ElideRight, widest - kTitleBarRest));
}

template <class Button>
std::vector<Button*> AddButtons(QListWidget* list, const std::vector<std::string>& names)
{
    std::vector<Button*> buttons;
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(list);
        auto* button = new Button(qt(name), list);
        list->setItemWidget(item, button);
        buttons.push_back(button);
    }
    return buttons;
}

}  // namespace

std::optional<std::pair<int, std::vector<bool>>> AskSensorGraphsAtFrequency(const NonlinearVibrationRuns& runs,
                                                                            QWidget* parent)
{
    // Without runs there is no frequency to start from: no dialog.
    if (runs.frequencies.empty())
        return std::nullopt;
    QDialog dialog(parent ? parent : vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("SensorGraphs"));
    dialog.setWindowTitle(QStringLiteral("I: Графики датчиков"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Датчики для просмотра результатов"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("curves"));
    std::vector<std::string> names{runs.functionName};
    names.insert(names.end(), runs.sensorNames.begin(), runs.sensorNames.end());
    std::vector<bool> mask(names.size(), true);
    const auto boxes = AddButtons<QCheckBox>(list, names);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QObject::connect(boxes[i], &QCheckBox::stateChanged, &dialog,
                         [&mask, box = boxes[i], i] { mask[i] = box->isChecked(); });
        boxes[i]->setChecked(true);
    }
    layout->addWidget(list);
    layout->addWidget(new QLabel(QStringLiteral("Частота команды динамики"), &dialog));
    auto* slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setObjectName(QStringLiteral("frequency"));
    slider->setRange(0, static_cast<int>(runs.frequencies.size()) - 1);
    slider->setSingleStep(1);
    layout->addWidget(slider);
    auto* current = new QLabel(frequencyText(runs.frequencies.front()), &dialog);
    current->setObjectName(QStringLiteral("current"));
    layout->addWidget(current);
    int index = 0;
    QObject::connect(slider, &QSlider::valueChanged, &dialog, [&](int value) {
        index = value;
        current->setText(frequencyText(runs.frequencies[static_cast<std::size_t>(value)]));
    });
    bool accepted = false;
    auto* ok = new QPushButton(QStringLiteral("Принять"), &dialog);
    ok->setObjectName(QStringLiteral("accept"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        accepted = true;
        dialog.accept();
    });
    layout->addWidget(ok);
    FitTitle(dialog);
    vdwin::runModal(dialog);
    if (!accepted)
        return std::nullopt;
    return std::make_pair(index, mask);
}

FunctionAndArgument AskFunctionAndArgumentSensors(const QString& title, const std::vector<std::string>& functions,
                                                  const std::vector<std::string>& arguments, QWidget* parent)
{
    QDialog dialog(parent ? parent : vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("FunctionAndArgument"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QWidget(&dialog);
    auto* rowLayout = new QHBoxLayout(row);
    auto* functionBox = new QGroupBox(QStringLiteral("Датчики (функции)"), row);
    auto* functionList = new QListWidget(functionBox);
    functionList->setObjectName(QStringLiteral("functions"));
    (new QHBoxLayout(functionBox))->addWidget(functionList);
    auto* argumentBox = new QGroupBox(QStringLiteral("Датчики (аргумент)"), row);
    auto* argumentList = new QListWidget(argumentBox);
    argumentList->setObjectName(QStringLiteral("arguments"));
    (new QHBoxLayout(argumentBox))->addWidget(argumentList);
    rowLayout->addWidget(functionBox);
    rowLayout->addWidget(argumentBox);
    layout->addWidget(row);
    const auto checks = AddButtons<QCheckBox>(functionList, functions);
    const auto radios = AddButtons<QRadioButton>(argumentList, arguments);
    if (!radios.empty()) {
        argumentList->setCurrentRow(0);
        radios.front()->setChecked(true);
    }
    AddAcceptCancel(dialog, layout);
    FunctionAndArgument result;
    result.mask.assign(functions.size(), false);
    FitTitle(dialog);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return result;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (checks[i]->isChecked()) {
            result.mask[i] = true;
            result.ok = true;
        }
    for (std::size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            result.argument = static_cast<std::int64_t>(i);
    if (result.argument < 0)
        result.ok = false;
    return result;
}

std::optional<std::vector<bool>> AskResultData(const QString& title, const std::vector<std::string>& names,
                                               QWidget* parent)
{
    QDialog dialog(parent ? parent : vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("ResultData"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Данные для просмотра результатов"), &dialog);
    auto* list = new QListWidget(box);
    list->setObjectName(QStringLiteral("data"));
    (new QHBoxLayout(box))->addWidget(list);
    layout->addWidget(box);
    const auto checks = AddButtons<QCheckBox>(list, names);
    AddAcceptCancel(dialog, layout);
    FitTitle(dialog);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    std::vector<bool> mask(names.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (checks[i]->isChecked())
            mask[i] = any = true;
    if (!any)
        return std::nullopt;
    return mask;
}

}  // namespace vdresp

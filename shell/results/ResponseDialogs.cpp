/*
 * Asks the user how to view frequency-response results and returns the choice, or no value if the
 * dialog was not accepted. A shared dialog class supplies the title, the accept button, the radio
 * rows and the sensor list; the amplitude and phase questions build on one common function, while
 * the single-sensor question fills its own list. Each dialog lives on the stack of its function,
 * so the buttons can still be read after it has closed.
 */
#include "shell/results/ResponseDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"

namespace vdresp {
namespace {

// Names and titles are held in the program's code page, so they go through UTF-8 before they reach
// Qt.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// The common frame: the title of the characteristic, a vertical layout and the accepted flag that only
// "Принять" sets.
class ChoiceDialog : public QDialog {
public:
    // The key selects the title: 0 for the amplitude, 1 for the phase and 2 for the
    // amplitude-phase characteristic. A key without an entry in the table leaves the title unset.
    ChoiceDialog(int titleKey, QWidget* parent)
        : QDialog(parent ? parent : vd::window::frameWidget()), layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("ResponseChoice%1").arg(titleKey));
        const auto& titles = ResponseTitleTable();
        if (auto it = titles.find(titleKey); it != titles.end())
            setWindowTitle(qt(it->second));
    }
    void AddAcceptButton()
    {
        auto* button = new QPushButton(QStringLiteral("Принять"), this);
        button->setObjectName(QStringLiteral("accept"));
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this] {
            // Set before the dialog closes; Escape or the window's close button never comes
            // through here, so the flag stays false and the caller returns no value.
            accepted = true;
            accept();
        });
    }
    // A labelled pair of radio buttons (ids 1 and 2, the first checked).
    QButtonGroup* AddRadioRow(const char* label, const char* first, const char* second, const char* name)
    {
        layout->addWidget(new QLabel(QString::fromUtf8(label), this));
        auto* row = new QHBoxLayout;
        // Each row needs a group of its own: the radio buttons of all rows have the dialog as
        // parent, and without groups Qt would allow only one checked button among them all.
        auto* group = new QButtonGroup(this);
        group->setObjectName(QString::fromLatin1(name));
        auto* a = new QRadioButton(QString::fromUtf8(first), this);
        auto* b = new QRadioButton(QString::fromUtf8(second), this);
        group->addButton(a, 1);
        group->addButton(b, 2);
        a->setChecked(true);
        row->addWidget(a);
        row->addWidget(b);
        layout->addLayout(row);
        return group;
    }
    // The sensors with their check boxes, all checked; the mask follows the boxes.
    void AddSensorList(const VibrationVisData& data, std::vector<bool>& mask)
    {
        layout->addWidget(new QLabel(QStringLiteral("Датчики для просмотра результатов"), this));
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("sensors"));
        // Sized before the boxes are connected, because their handlers write to the mask by index.
        mask.assign(data.names.size(), true);
        for (std::size_t i = 0; i < data.names.size(); ++i) {
            auto* item = new QListWidgetItem(list);
            auto* box = new QCheckBox(qt(data.names[i]), list);
            list->setItemWidget(item, box);
            // The handler keeps a reference to the caller's mask, so the mask must stay alive and
            // keep its size while the dialog runs.
            connect(box, &QCheckBox::stateChanged, this, [box, i, &mask] { mask[i] = box->isChecked(); });
            box->setChecked(true);
        }
        layout->addWidget(list);
    }
    QVBoxLayout* layout;
    bool accepted = false;
};

// The amplitude flag picks the title and adds the row for the characteristic's scale with a
// dividing line; the other rows are common to both questions.
std::optional<ResponseFormat> AskFormat(const VibrationVisData& data, QWidget* parent, bool amplitude)
{
    ChoiceDialog dialog(amplitude ? 0 : 1, parent);
    ResponseFormat format;
    dialog.AddSensorList(data, format.mask);
    // The order in which groups are added is the order of the returned ids, so a new row or a swap
    // changes what callers read at each position.
    std::vector<QButtonGroup*> groups;
    if (amplitude) {
        groups.push_back(dialog.AddRadioRow("Формат шкалы характеристик:", "Логарифмическая шкала", "Линейная шкала",
                                            "characteristicScale"));
        auto* line = new QFrame(&dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        dialog.layout->addWidget(line);
    }
    groups.push_back(
        dialog.AddRadioRow("Формат шкалы аргумента:", "Логарифмическая шкала", "Линейная шкала", "argumentScale"));
    groups.push_back(dialog.AddRadioRow("Единицы измерения аргумента:", "Частота [Hz]", "Круговая частота [rad/s]",
                                        "argumentUnits"));
    dialog.AddAcceptButton();
    vdwin::runModal(dialog);
    if (!dialog.accepted)
        return std::nullopt;
    // Each id is 1 for the first button and 2 for the second: an amplitude choice of linear
    // characteristic, logarithmic argument and rad/s gives 2, 1, 2.
    for (QButtonGroup* group : groups)
        format.ids.push_back(group->checkedId());
    return format;
}

}  // namespace

std::optional<ResponseFormat> AskAmplitudeResponseFormat(const VibrationVisData& data, QWidget* parent)
{
    return AskFormat(data, parent, true);
}

std::optional<ResponseFormat> AskPhaseResponseFormat(const VibrationVisData& data, QWidget* parent)
{
    return AskFormat(data, parent, false);
}

std::optional<int> AskAmplitudePhaseSensor(const VibrationVisData& data, QWidget* parent)
{
    ChoiceDialog dialog(2, parent);
    dialog.layout->addWidget(new QLabel(QStringLiteral("Датчик для просмотра результатов"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("sensors"));
    // Kept in the order of the names, so that a button's position is also the index of its sensor.
    std::vector<QRadioButton*> buttons;
    for (std::size_t i = 0; i < data.names.size(); ++i) {
        auto* item = new QListWidgetItem(list);
        auto* button = new QRadioButton(qt(data.names[i]), list);
        list->setItemWidget(item, button);
        // The first sensor is chosen beforehand, so accepting without a click gives 0. No button
        // group is needed, since radio buttons within one parent exclude each other.
        button->setChecked(i == 0);
        buttons.push_back(button);
    }
    dialog.layout->addWidget(list);
    dialog.AddAcceptButton();
    vdwin::runModal(dialog);
    if (!dialog.accepted)
        return std::nullopt;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return static_cast<int>(i);
    // Reached when the list is empty, as there is then no button to be checked.
    return std::nullopt;
}

}  // namespace vdresp

/*
 * Shows the unit systems and the unit of each listed quantity in combo boxes, and on acceptance
 * puts the choice into the shared current unit system. Picking a system only copies its units into
 * the boxes. The current system changes in writeUnits, which first takes the picked system whole
 * and then passes each box to setCurrentUnit; the first unit that differs turns the current system
 * into the "user" one. ShowUnitSystemDialog wraps the dialog for the workspace, with the interface
 * disabled and the modal flag set while it is open.
 */
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/ModelUnits.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vd::window {
namespace {

// The code is the quantity's index in a UnitSystem and the key in the dialog's boxes; box and
// label are object names. The column is the combo box's, and the label goes one column to its
// left.
struct QuantityRow {
    int code;
    const char* box;
    const char* label;
    const char* caption;
    int row, column;
};

// Rows must stay within 0 to 8 and columns at 1 or 4, since the tab order loop looks nowhere else.
// Code 17 has no row here, so it gets no box.
const QuantityRow kQuantities[] = {
    {3, "time", "label_2", "Время ( time ):", 0, 1},
    {1, "length", "label_3", "Длина ( length ):", 1, 1},
    {4, "angle", "label_6", "Угол ( angle ):", 2, 1},
    {2, "mass", "label_7", "Масса ( mass ):", 3, 1},
    {5, "force", "label_8", "Сила ( force ):", 4, 1},
    {6, "work", "label_12", "Работа ( work ):", 5, 1},
    {7, "pressure", "label_13", "Давление ( pressure ):", 6, 1},
    {8, "power", "label_14", "Мощность ( power ):", 7, 1},
    {9, "frequency", "label_15", "Частота ( frequency ):", 8, 1},
    {10, "temperature", "label_4", "Температура ( temperature ):", 0, 4},
    {11, "current", "label_5", "Сила тока ( current ):", 1, 4},
    {12, "voltage", "label_9", "Напряжение ( voltage ):", 2, 4},
    {13, "resistance", "label_10", "Сопротивление ( resistance ):", 3, 4},
    {14, "capacity", "label_11", "Ёмкость ( capacity ):", 4, 4},
    {15, "charge", "label_16", "Заряд ( charge ):", 5, 4},
    {16, "induction", "label_17", "Индукция ( induction ):", 6, 4},
    {19, "inductance", "label_18", "Индуктивность ( inductance ):", 7, 4},
    {18, "magnet_flux", "label_19", "Магнитный поток ( magnet_flux ):", 8, 4},
};

const std::pair<QString, QString>& userNames()
{
    static const std::pair<QString, QString> names{QStringLiteral("user"), QStringLiteral("Пользовательская")};
    return names;
}

// Filling the system box and searching it both go through this function, so the "user" system is
// found again under its translated caption.
QString shownName(const std::string& name)
{
    const QString text = QString::fromStdString(toUtf8(name));
    return text == userNames().first ? userNames().second : text;
}

// The result points into the caller's text and must not outlive it; text made only of blanks gives
// an empty view.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool setCurrentUnit(int code, std::string_view text)
{
    UnitSystem* current = currentUnitSystem();
    if (!current || code < 1 || code > kQuantityCount)
        return false;
    const std::string_view unitText = trimmed(text);
    // Both texts have to parse, as the dimensions are compared on the parsed units; all checks
    // come before the first change, so a refusal leaves the system as it was.
    Unit wanted, present;
    if (!parseUnit(wanted, unitText) || !parseUnit(present, current->unitName(code)) || !wanted.sameDimension(present))
        return false;
    // Spelling is compared here, not value: another spelling of the same unit counts as a change
    // and makes the system the user's own.
    if (unitText == current->unitName(code))
        return true;
    current->text(code) = std::string(unitText);
    if (current->name() != "user") {
        auto& list = unitSystemList();
        // An earlier user system is looked for at the end of the list only, where the push below
        // puts it. With a list A, B, user and B being changed, the old user entry goes and the new
        // copy takes its place, so the list keeps three entries.
        if (!list.empty() && list.back() && list.back()->name() == "user")
            list.pop_back();
        // Index 0 holds the system's name. It is set before the copy is made, so that the entry in
        // the list is called "user" too.
        current->text(0) = "user";
        list.push_back(std::make_unique<UnitSystem>(*current));
    } else {
        // The user's system in the list follows the current one.
        for (auto& system : unitSystemList())
            if (system && system->name() == "user")
                *system = *current;
    }
    return true;
}

dlgUnitSystem::dlgUnitSystem(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgUnitSystem"));
    setWindowTitle(QStringLiteral("Единицы измерения"));
    resize(700, 420);
    setMinimumSize(700, 420);
    auto* verticalLayout = new QVBoxLayout(this);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->addWidget(new QLabel(QStringLiteral("Система единиц измерения:"), this));
    unitSystem = new QComboBox(this);
    unitSystem->setObjectName(QStringLiteral("unitSystem"));
    horizontalLayout->addWidget(unitSystem, 1);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout"));
    for (const QuantityRow& q : kQuantities) {
        auto* label = new QLabel(QString::fromUtf8(q.caption), frame);
        label->setObjectName(QString::fromLatin1(q.label));
        auto* box = new QComboBox(frame);
        box->setObjectName(QString::fromLatin1(q.box));
        box->setEditable(false);
        grid->addWidget(label, q.row, q.column - 1);
        grid->addWidget(box, q.row, q.column);
        boxes.insert(q.code, box);
    }
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    verticalLayout->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* acceptButton = new QPushButton(QStringLiteral("Да"), this);
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    auto* rejectButton = new QPushButton(QStringLiteral("Отмена"), this);
    rejectButton->setObjectName(QStringLiteral("rejectButton"));
    buttons->addWidget(acceptButton);
    buttons->addWidget(rejectButton);
    verticalLayout->addLayout(buttons);
    connect(rejectButton, &QPushButton::clicked, this, &QDialog::reject);
    // Tab order: the system, then the two halves row by row, then the buttons.
    QList<QWidget*> order{unitSystem};
    for (int row = 0; row < 9; ++row)
        for (int column : {1, 4})
            for (const QuantityRow& q : kQuantities)
                if (q.row == row && q.column == column)
                    order << boxes.value(q.code);
    order << acceptButton << rejectButton;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Without a frame the point stays (0, 0); when no screen contains the point, the primary one
    // is used.
    QPoint centre;
    if (QWidget* frameWindow = frameWidget())
        centre = frameWindow->frameGeometry().center();
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The distance between the two centres is added to the present position. On a 1920 by 1080
    // screen at the origin, a 700 by 420 dialog at (0, 0) has its centre at (349, 209) and the
    // screen at (959, 539), so it moves to (610, 330).
    if (screen)
        move(screen->geometry().center() - frameGeometry().center() + pos());

    // The boxes are filled before the system box is connected; otherwise the first system added
    // would become its current entry and run selectUnits in the middle of the filling.
    readUnits();
    connect(unitSystem, &QComboBox::currentIndexChanged, this, &dlgUnitSystem::selectUnits);
    connect(acceptButton, &QPushButton::clicked, this, &dlgUnitSystem::accept);
}

dlgUnitSystem::~dlgUnitSystem() = default;

// Adds to the boxes without emptying them, so it is meant to run once per dialog; a second call
// would list the systems again.
void dlgUnitSystem::readUnits()
{
    QSet<QString> offered;
    for (const UnitSymbolEntry& entry : unitSymbolTable) {
        QComboBox* box = boxes.value(entry.quantityCode);
        if (!box || entry.quantityCode == kQuantityDimensionless)
            continue;
        const QString symbol = QString::fromStdString(toUtf8(entry.symbol));
        box->addItem(symbol);
        offered.insert(symbol);
    }
    // Adds the units that a system uses but the symbol table did not supply, so that setUnits can
    // find them.
    const auto offer = [&](const UnitSystem& system) {
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            const QString name = QString::fromStdString(toUtf8(system.unitName(it.key())));
            if (!offered.contains(name)) {
                it.value()->addItem(name);
                offered.insert(name);
            }
        }
    };
    for (const auto& system : unitSystemList()) {
        if (!system)
            continue;
        unitSystem->addItem(shownName(system->name()));
        offer(*system);
    }
    // The current units may hold one that a model's text gave and no listed system has.
    if (const UnitSystem* current = currentUnitSystem()) {
        offer(*current);
        setUnits(*current);
    }
}

void dlgUnitSystem::setUnits(const UnitSystem& unit_system)
{
    // A text that the box does not offer leaves its present choice standing.
    const auto show = [](QComboBox* box, const QString& text) {
        const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            box->setCurrentIndex(at);
    };
    // Without the block, a changed system entry would run selectUnits, which calls setUnits again
    // with the system from the list instead of the one passed in. The earlier blocking state is
    // restored, not simply switched off.
    const bool blocked = unitSystem->blockSignals(true);
    show(unitSystem, shownName(unit_system.name()));
    unitSystem->blockSignals(blocked);
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        show(it.value(), QString::fromStdString(toUtf8(unit_system.unitName(it.key()))));
}

void dlgUnitSystem::selectUnits()
{
    // The box row serves directly as the index in the list, so both must keep the same order.
    const int row = unitSystem->currentIndex();
    const auto& list = unitSystemList();
    if (row >= 0 && row < static_cast<int>(list.size()) && list[static_cast<std::size_t>(row)])
        setUnits(*list[static_cast<std::size_t>(row)]);
}

void dlgUnitSystem::writeUnits()
{
    // The system is made current before the single units are compared with it. If B is picked and
    // its units are left alone, each setCurrentUnit finds its text unchanged and B stays current
    // under its own name; one box set differently turns it into "user".
    const int row = unitSystem->currentIndex();
    const auto& list = unitSystemList();
    if (row >= 0 && row < static_cast<int>(list.size()) && list[static_cast<std::size_t>(row)])
        setCurrentUnitSystem(*list[static_cast<std::size_t>(row)]);
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        setCurrentUnit(it.key(), fromUtf8(it.value()->currentText().toStdString()));
    if (vdManager_5s* manager = vdManager_5s::Current()) {
        manager->SetModified(true);
        // The open model is written in the units chosen, and shown in them when its project is current again.
        if (dmsObjectStore* store = manager->Store(); store && store->Root())
            KeepCurrentUnitSystem(*store->Root());
    }
    // Sent after the units are stored, so that windows answering the message already read the new
    // ones.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6042, 0, 0);
}

void dlgUnitSystem::accept()
{
    // Cancelling goes straight to QDialog::reject and never comes through here, so it writes
    // nothing.
    writeUnits();
    QDialog::accept();
}

void openUnitSystemDialog()
{
    // Made anew for each opening from the systems as they are then; kept as the frame's child after it closed, every
    // opening left one more hidden dialog behind.
    dlgUnitSystem dialog(frameWidget());
    vdwin::runModal(dialog);
}

int ShowUnitSystemDialog()
{
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(false);
    SetModalFlag(true);
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell)
        shell->Broadcast(6039, 1, -1);
    // The flag is cleared by the destructor, on every way out of the function, and therefore only
    // after the closing broadcast below has been sent.
    struct ClearFlag {
        ~ClearFlag() { SetModalFlag(false); }
    } clear;
    openUnitSystemDialog();
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(true);
    // Sent after a cancelled dialog as well; after an accepted one it follows the broadcast that
    // writeUnits has already made.
    if (shell)
        shell->Broadcast(6042, 0, 0);
    return 0;
}

}  // namespace vd::window

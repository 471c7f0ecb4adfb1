/*
 * Builds a two-page sheet in its constructor and shows it modally. The constructor makes the tabs
 * and controls, reads the current project once to fill in the name and the switch, and places the
 * window last. The plain pointer members refer to child widgets that Qt deletes with the sheet;
 * the button set is held separately by a unique_ptr. OpenEquilibriumSheet keeps the sheet on the
 * stack for the length of the modal run.
 */
#include "shell/objmenu/EquilibriumSheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/objmenu/ToolbarSet.h"
#include "shell/platform/QtBridge.h"

namespace objmenu {
namespace {

// Message 104 of this program's string table names the normal-modes run; the sheet carries its own caption.
constexpr const char* kCaption = "Положение равновесия";
constexpr int kConditionChange = 5554;

// A setting must match both the type and the method code; null entries are skipped. An empty list
// gives false, which turns the switch on.
bool holdsActiveConditionChange(const dmsObjectStore& store)
{
    for (const dmsPassport* setting : store.activeSettings)
        if (setting && setting->TypeCode() == typecode::COMMAND && setting->MethodCode() == kConditionChange)
            return true;
    return false;
}

}  // namespace

EquilibriumSheet::EquilibriumSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EquilibriumSheet"));
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);

    auto* condition = new QWidget;
    condition->setObjectName(QStringLiteral("ConditionEqulibrium"));
    // This page has no layout and its controls stand at fixed coordinates, so its size has to hold
    // them: the name field ends at 110 + 210 = 320 of 330.
    condition->setFixedSize(330, 150);
    auto* label = new QLabel(QStringLiteral("Имя команды:"), condition);
    label->setGeometry(10, 14, 100, 22);
    name_ = new QLineEdit(condition);
    name_->setObjectName(QStringLiteral("200"));
    name_->setGeometry(110, 12, 210, 24);
    noActive_ = new QCheckBox(QStringLiteral("Нет активной команды условий состояния"), condition);
    noActive_->setObjectName(QStringLiteral("202"));
    noActive_->setGeometry(10, 48, 310, 22);
    buttons_ = std::make_unique<ToolbarSet>(condition);
    const struct {
        int id;
        int bitmap;
        int tip;
        bool checkable;
    } rows[] = {{416, 1416, 251, false}, {417, 1417, 187, false}, {415, 238, 248, true}, {206, 132, 196, false}};
    int x = 10;
    for (const auto& row : rows) {
        // The step of 40 puts the buttons at x 10, 50, 90 and 130.
        buttons_->AddToolbarAt(QPoint(x, 90), row.id, row.checkable, row.tip, FramePicture(row.bitmap), QSize(24, 24));
        x += 40;
    }
    pages_->addTab(condition, QStringLiteral("Условия"));

    auto* parameters = new QWidget;
    parameters->setObjectName(QStringLiteral("ParameterEqulibrium"));
    pages_->addTab(parameters, QStringLiteral("Параметры"));

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without a current store the name stays empty and the switch off. A store without a root
    // gives no name but still sets the switch.
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        if (assembly* root = store->Root())
            name_->setText(
                QString::fromStdString(toUtf8(store->MakeUniqueName(root->GetNameTable(), typecode::COMMAND))));
        noActive_->setChecked(!holdsActiveConditionChange(*store));
    }
    // The sheet stands in the middle of the screen.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The free space is split evenly, so the size must be final by now, which is why
        // adjustSize runs first. On a screen 1920 wide at x 0, a sheet 360 wide lands at x 780.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// Defined here, where ToolbarSet is a complete type: the header only declares it, and a unique_ptr
// cannot delete an incomplete type.
EquilibriumSheet::~EquilibriumSheet() = default;

int OpenEquilibriumSheet(QWidget* parent)
{
    EquilibriumSheet sheet(parent);
    vdwin::runModal(sheet);
    return 0;
}

}  // namespace objmenu

#include "shell/objmenu/UnitSelector.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

std::vector<std::string>& UnitTextHistory()
{
    static std::vector<std::string> history;
    return history;
}

int& LastUnitSelection()
{
    static int last = -1;
    return last;
}

void ClearUnitTextHistory()
{
    UnitTextHistory().clear();
    LastUnitSelection() = -1;
}

namespace {

QString OpenDialogText()
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(358, text);
    // Message texts are in the code page.
    return text.empty() || text.rfind("(", 0) == 0 ? QString::fromUtf8("Ввести единицы...")
                                                   : QString::fromStdString(toUtf8(text));
}

// Before the list opens it is completed with the units typed elsewhere since it was made.
class ListOpening : public QObject {
public:
    ListOpening(QComboBox* list, UnitSelector* selector) : QObject(list), selector_(selector)
    {
        list->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            selector_->RefreshList();
        return false;
    }

private:
    UnitSelector* selector_;
};

}  // namespace

bool ReadUnitText(const std::string& text, Unit& unit, int& line, int& column)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    line = column = 0;
    dmsPassport* scalar = ParseInModel(typecode::SCALAR, -1, "1 " + text, line, column, nullptr, -1);
    if (!scalar)
        return false;
    Unit read;
    const bool ok = scalar->GetTarget()->GetUnit(read);
    if (scalar->IsUnnamed() && !scalar->HasUsers())
        store->DeleteObject(scalar);
    if (!ok)
        return false;
    unit = read;
    return true;
}

UnitSelector::UnitSelector(QAbstractButton* toggle, QComboBox* list) : toggle_(toggle), list_(list)
{
    if (list_) {
        list_->clear();
        list_->addItem(OpenDialogText());
        list_->addItem(QStringLiteral(" [ ]"));
        for (const std::string& text : UnitTextHistory())
            list_->addItem(QString::fromUtf8(text));
        const int last = LastUnitSelection();
        list_->setCurrentIndex(last >= 0 && last < list_->count() ? last : 1);
        list_->setEnabled(false);
        QObject::connect(list_, QOverload<int>::of(&QComboBox::activated), list_, [this](int) {
            ApplySelection();
            Changed();
        });
        new ListOpening(list_, this);
    }
    if (toggle_) {
        toggle_->setCheckable(true);
        toggle_->setChecked(false);
        QObject::connect(toggle_, &QAbstractButton::toggled, toggle_, [this](bool on) {
            if (on == enabled_)
                return;
            SetEnabled(on);
            Changed();
        });
    }
}

void UnitSelector::SetEnabled(bool on)
{
    enabled_ = on;
    if (toggle_ && toggle_->isChecked() != on)
        toggle_->setChecked(on);
    if (!list_)
        return;
    list_->setEnabled(on);
    if (on)
        ApplySelection();
}

void UnitSelector::Changed()
{
    if (changed_)
        changed_();
}

void UnitSelector::ApplySelection()
{
    if (!list_)
        return;
    const int index = list_->currentIndex();
    if (index == 0) {
        Unit chosen;
        SelectUnitsDialog dialog(chosen, list_->window());
        SetUnit(vdwin::runModal(dialog) == QDialog::Accepted ? chosen : unit_);
        return;
    }
    Unit parsed;
    if (index > 0 && parseUnit(parsed, list_->itemText(index).toStdString()))
        unit_ = parsed;
    LastUnitSelection() = index;
}

void UnitSelector::SetUnit(const Unit& unit)
{
    unit_ = unit;
    if (!list_)
        return;
    std::string text;
    formatUnit(unit, text);
    // A unit without dimension takes the neutral entry, also one of its own quantity: "[%]" prints "[1]", which
    // does not read back ("1" alone is no unit text), so remembered it would be an entry that selects nothing.
    // The text is listed and remembered as printed, the leading blank of a composed unit (" [m2]") included: the
    // reference book's list remembers the same texts, and a second spelling would list the unit twice.
    int index = 1;
    if (!unit.isDimensionless() && text.find('[') != std::string::npos) {
        const QString wanted = QString::fromUtf8(text).trimmed();
        index = -1;
        for (int i = 0; i < list_->count() && index < 0; ++i)
            if (list_->itemText(i).trimmed().startsWith(wanted, Qt::CaseInsensitive))
                index = i;
        if (index < 0) {
            list_->addItem(QString::fromUtf8(text));
            index = list_->count() - 1;
            LastUnitSelection() = index;
            auto& history = UnitTextHistory();
            if (std::find(history.begin(), history.end(), text) == history.end())
                history.push_back(text);
        }
    }
    list_->setCurrentIndex(index);
}

void UnitSelector::RefreshList()
{
    if (!list_)
        return;
    for (const std::string& text : UnitTextHistory()) {
        bool found = false;
        for (int i = 2; i < list_->count() && !found; ++i)
            found = list_->itemText(i).toStdString() == text;
        if (!found)
            list_->addItem(QString::fromUtf8(text));
    }
}

SelectUnitsDialog::SelectUnitsDialog(Unit& result, QWidget* parent) : QDialog(parent), result_(result)
{
    setObjectName(QStringLiteral("SELECT_UNITS"));
    setWindowTitle(QString::fromUtf8("Единицы измерения"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("c100"));
    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(16);
    text_->setFont(mono);
    text_->setPlaceholderText(QStringLiteral("[mm]"));
    text_->setMinimumSize(320, 60);
    layout->addWidget(text_);
    // The unit menu: a unit symbol chosen there is written at the cursor.
    auto* symbols = new QToolButton(this);
    symbols->setObjectName(QStringLiteral("c200"));
    symbols->setText(QStringLiteral("[ ]"));
    symbols->setToolTip(QString::fromUtf8("Единицы измерения"));
    symbols->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(symbols);
    for (const char* unit : {"[m]", "[mm]", "[kg]", "[s]", "[rad]", "[deg]", "[N]", "[N m]", "[Pa]", "[m/s]"})
        menu->addAction(QString::fromLatin1(unit), this,
                        [this, unit] { text_->insertPlainText(QString::fromLatin1(unit)); });
    symbols->setMenu(menu);
    layout->addWidget(symbols, 0, Qt::AlignLeft);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (Accept())
            accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool SelectUnitsDialog::Accept()
{
    int line = 0, column = 0;
    Unit unit;
    if (!ReadUnitText(text_->toPlainText().toStdString(), unit, line, column)) {
        flushMessages();
        // The error position (1-based) is marked in the text.
        QTextCursor cursor(text_->document()->findBlockByNumber(std::max(0, line - 1)));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, column - 1 - 2));
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        text_->setTextCursor(cursor);
        text_->setFocus();
        return false;
    }
    result_ = unit;
    return true;
}

}  // namespace objmenu

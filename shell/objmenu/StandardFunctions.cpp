/*
 * Builds a popup menu of the built-in functions, runs it and inserts the picked one into a text
 * field. ShowStandardFunctionChooser asks the current picker for an id; the default picker builds
 * the menu, blocks while it is open and returns what a button's click stored. The picker sits in
 * one shared static, so replacing it changes later calls of the chooser for any field.
 */
#include "shell/objmenu/StandardFunctions.h"

#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include "model/expressions/BuiltinFunctions.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectInsertion.h"

namespace objmenu {

namespace {

// Shows a button's tip while the pointer is on it, above the button.
class TipOnHover : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && event->type() == QEvent::Enter && !button->toolTip().isEmpty())
            QToolTip::showText(button->mapToGlobal(QPoint(0, -24)), button->toolTip(), button);
        // False lets the event travel on, so the button still gets its own hover handling.
        return false;
    }
};

int DefaultPicker(QWidget* owner, QPoint at)
{
    // Stays 0 when the menu is dismissed without a click, which the chooser takes as no choice.
    int chosen = 0;
    const std::unique_ptr<QMenu> menu = MakeStandardFunctionMenu(owner, chosen);
    menu->exec(at);
    return chosen;
}

StandardFunctionPicker& Picker()
{
    static StandardFunctionPicker picker = &DefaultPicker;
    return picker;
}

}  // namespace

std::vector<StandardFunctionItem> StandardFunctionItems()
{
    std::vector<StandardFunctionItem> items;
    for (int id = kBuiltinFirstId; id <= kBuiltinLastId; ++id) {
        const BuiltinFunctionEntry* entry = FindBuiltinFunction(id);
        if (!entry)
            continue;
        StandardFunctionItem item;
        item.id = id;
        item.name = entry->name ? entry->name : "";
        item.description = LoadResourceText(entry->textId);
        // Counted from the id, not from the items listed so far: with a first id of 201, the ids
        // 206 and 211 open new columns.
        item.newColumn = id > kBuiltinFirstId && (id - kBuiltinFirstId) % 5 == 0;
        items.push_back(std::move(item));
    }
    return items;
}

std::unique_ptr<QMenu> MakeStandardFunctionMenu(QWidget* owner, int& chosenId)
{
    // The owner is also the Qt parent and deletes its children, so it must outlive the returned
    // pointer.
    auto menu = std::make_unique<QMenu>(owner);
    QMenu* const shown = menu.get();
    auto* grid = new QWidget(shown);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto* tips = new TipOnHover(grid);
    int row = 0, column = 0;
    for (const StandardFunctionItem& item : StandardFunctionItems()) {
        if (item.newColumn) {
            row = 0;
            ++column;
        }
        auto* button = new QToolButton(grid);
        button->setText(QString::fromStdString(item.name));
        button->setToolTip(QString::fromStdString(item.description));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->installEventFilter(tips);
        const int id = item.id;
        // chosenId is captured by reference and must live as long as the menu can be clicked; the
        // id is copied because the list of items is gone after the loop.
        QObject::connect(button, &QToolButton::clicked, shown, [shown, id, &chosenId] {
            chosenId = id;
            shown->close();
        });
        layout->addWidget(button, row++, column);
    }
    auto* action = new QWidgetAction(shown);
    action->setDefaultWidget(grid);
    shown->addAction(action);
    return menu;
}

bool ShowStandardFunctionChooser(QWidget* owner, TextField& field, QPoint at)
{
    const int id = Picker()(owner, at);
    if (id <= 0)
        return false;
    return InsertStandardFunction(field, BuiltinFunctionName(id));
}

// A null picker brings the default one back.
void SetStandardFunctionPicker(StandardFunctionPicker picker) { Picker() = picker ? picker : &DefaultPicker; }

}  // namespace objmenu

#include "shell/objmenu/StandardFunctions.h"

#include <QMenu>
#include <QToolTip>

#include "model/expressions/BuiltinFunctions.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectInsertion.h"

namespace objmenu {

namespace {

int DefaultPicker(QWidget* owner, QPoint at)
{
    QMenu menu(owner);
    menu.setToolTipsVisible(true);
    for (const StandardFunctionItem& item : StandardFunctionItems()) {
        QAction* action = menu.addAction(QString::fromStdString(item.name));
        action->setData(item.id);
        action->setToolTip(QString::fromStdString(item.description));
    }
    // The description of the highlighted function stands above the menu.
    QObject::connect(&menu, &QMenu::hovered, &menu, [&menu, at](QAction* action) {
        if (action && !action->toolTip().isEmpty())
            QToolTip::showText(QPoint(at.x(), at.y() - 24), action->toolTip(), &menu);
    });
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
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
        item.newColumn = id > kBuiltinFirstId && (id - kBuiltinFirstId) % 5 == 0;
        items.push_back(std::move(item));
    }
    return items;
}

bool ShowStandardFunctionChooser(QWidget* owner, TextField& field, QPoint at)
{
    const int id = Picker()(owner, at);
    if (id <= 0)
        return false;
    return InsertStandardFunction(field, BuiltinFunctionName(id));
}

void SetStandardFunctionPicker(StandardFunctionPicker picker) { Picker() = picker ? picker : &DefaultPicker; }

}  // namespace objmenu

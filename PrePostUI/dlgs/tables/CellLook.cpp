/*
 * Gives table cells their colours and titles, and turns cell text into bound command parameters.
 * The two colour functions split the statuses the same way, so background and text colour agree.
 * Both bind functions convert the text with modelText and end in BindTo on the slot; one looks up
 * an existing object, the other parses a new scalar and registers it with the owner first.
 */
#include "PrePostUI/dlgs/tables/CellLook.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QtGlobal>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsPassport.h"

namespace vd::window {

QVariant cellBackground(int status)
{
    // An empty QVariant makes the view fall back to its own palette, so these cells look like
    // ordinary ones.
    if (status == 0 || status == 1)
        return {};
    return QBrush(status == 19 ? QColor(240, 240, 240) : QColor(255, 227, 227));
}

QVariant cellForeground(int status)
{
    if (status == 0 || status == 1)
        return {};
    return QBrush(status == 19 ? QColor(160, 160, 160) : QColor(Qt::red));
}

QString columnTitle(int kind)
{
    if (kind == 0)
        return {};
    // Built on the first call and kept. Kinds 2 and 3 share one title, so a kind cannot be
    // recovered from its text.
    static const QHash<int, QString> titles = {
        {1, QStringLiteral("Имя скаляра")},
        {2, QStringLiteral("Имя датчика")},
        {3, QStringLiteral("Имя датчика")},
        {4, QStringLiteral("Имя силового элемента")},
        {5, QStringLiteral("Условие состояния")},
        {6, QStringLiteral("Тип значения")},
        {7, QStringLiteral("Значение")},
        {8, QStringLiteral("Начальное значение")},
        {9, QStringLiteral("Требуемое значение")},
        {10, QStringLiteral("Нижняя граница")},
        {11, QStringLiteral("Верхняя граница")},
        {12, QStringLiteral("Суммарное приращение")},
        {13, QStringLiteral("Количество точек")},
        {14, QStringLiteral("Масштабный коэффициент")},
        {15, QStringLiteral("Весовой коэффициент")},
        {16, QStringLiteral("Абсолютная погрешность")},
        {17, QStringLiteral("Закон распределения")},
        {18, QStringLiteral("1 параметр закона")},
        {19, QStringLiteral("2 параметр закона")},
        {20, QStringLiteral("Тип экстремума")},
    };
    const auto found = titles.find(kind);
    if (found == titles.end()) {
        // Thrown out of headerData this would end the program inside Qt: the header shows no title instead.
        qWarning("Unknown column kind %d", kind);
        return {};
    }
    return found.value();
}

bool bindNamedObject(const QString& name, int typeCode, dmsPassport* slot)
{
    const std::string text = ui::modelText(name);
    dmsPassport* found = findObjectByName(text);
    if (!found) {
        logErrorArg(4, 78, text);
        return false;
    }
    // The type is read from the target, while the slot is bound to the found object itself.
    if (found->GetTarget()->TypeCode() != typeCode) {
        logError(4, 12);
        return false;
    }
    // A null slot is noticed only here, after the name and type checks, and gives false without a
    // log entry.
    return slot && slot->BindTo(found, true, false);
}

bool bindValueText(const QString& text, dmsPassport* slot, dmsPassport* owner)
{
    int line = 0;
    int column = 0;
    dmsPassport* scalar = ParseInModel(1021, -1, ui::modelText(text), line, column, nullptr, -1);
    if (!scalar || !slot)
        return false;
    registerSubObject(scalar, owner, true);
    return slot->BindTo(scalar, true, false);
}

}  // namespace vd::window

#include "PrePostUI/dlgs/tables/CellLook.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QtGlobal>

namespace vd::window {

QVariant cellBackground(int status)
{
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

}  // namespace vd::window

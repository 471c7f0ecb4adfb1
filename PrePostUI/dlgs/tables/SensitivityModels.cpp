/*
 * Hands the shared identification model a table kind and the column titles in column order; the
 * hypercube table differs by its kind and a fourth title, and neither constructor adds anything
 * else.
 */
#include "PrePostUI/dlgs/tables/SensitivityModels.h"

namespace vd::window {

SensitivityModel::SensitivityModel(QObject* parent)
    : IdentificationModel(
          parent, Table::Sensitivity,
          {QStringLiteral("Имя скаляра"), QStringLiteral("Левая граница"), QStringLiteral("Правая граница")})
{
}

SensitivityHCModel::SensitivityHCModel(QObject* parent)
    : IdentificationModel(parent, Table::SensitivityHC,
                          {QStringLiteral("Имя скаляра"), QStringLiteral("Левая граница"),
                           QStringLiteral("Правая граница"), QStringLiteral("Число точек")})
{
}

}  // namespace vd::window

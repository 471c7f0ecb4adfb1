// The port tables of the Engee set-up: one row per model input (a project sensor and the unit its value is handed
// over in, checked as typed) and one per model output (the name of the output sensor and its unit text, checked
// only for quotation marks).
#pragma once

#include <optional>

#include "PrePostUI/dlgs/tables/TableRows.h"
#include "base/Unit.h"

namespace vd::window {

struct EngeeInputRow {
    QString name;
    QString unitText;
    std::optional<Unit> unit;
    CellCheck nameCheck;
    CellCheck unitCheck;
};

struct EngeeOutputRow {
    QString name;
    QString unitText;
    CellCheck nameCheck;
    CellCheck unitCheck;
};

class EngeeInputModel : public TableRows<EngeeInputRow> {
    Q_OBJECT
public:
    explicit EngeeInputModel(QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex& index) override;
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;
};

class EngeeOutputModel : public TableRows<EngeeOutputRow> {
    Q_OBJECT
public:
    explicit EngeeOutputModel(QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex&) override {}
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;
};

}  // namespace vd::window

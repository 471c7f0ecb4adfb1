// The element, pair and output-sensor lists of the settings dialogs.
#pragma once

#include <optional>

#include "PrePostUI/dlgs/tables/TableRows.h"
#include "base/Unit.h"

namespace vd::window {

// A row is the bare text itself, with no stored verdict, so validate() has nothing to report about
// a single row. Requests to pick an object are ignored.
class ElemsModel : public TableRows<QString> {
    Q_OBJECT
public:
    explicit ElemsModel(QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex&) override {}
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;
};

struct PairRow {
    // Shown in columns 0, 1 and 2 in this order. This model lets all three be filled
    // independently; a derived model may restrict that by overriding setData().
    QString first, second, named;
};

class PairsModel : public TableRows<PairRow> {
    Q_OBJECT
public:
    explicit PairsModel(QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex&) override {}
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;
};

struct SensorRow {
    QString name;
    // Empty until a name passes its check or a sensor is picked, and emptied again when a later
    // name fails.
    std::optional<Unit> unit;
    // Describes the current name only, so whatever changes the name must renew it too.
    CellCheck nameCheck;
};

class SensorModel : public TableRows<SensorRow> {
    Q_OBJECT
public:
    explicit SensorModel(QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex& index) override;
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;
};

}  // namespace vd::window

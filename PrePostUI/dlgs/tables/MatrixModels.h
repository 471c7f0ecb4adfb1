// The list dialog's matrix of texts and its pairs table, whose named-pair column excludes the two member columns,
// with the editors that keep a matrix in view mode and the members of a named pair from being typed.
#pragma once

#include <string>
#include <vector>

#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/TextDelegate.h"

class QAbstractButton;

namespace vd::window {

class MatrixModel : public TableRows<std::vector<std::string>> {
    Q_OBJECT
public:
    explicit MatrixModel(QObject* parent) : TableRows(parent, {}) {}

    int columnCountNow() const { return columns_; }
    // Replaces every row inside a model reset; the column count follows the first row.
    void setMatrix(std::vector<std::vector<std::string>> rows);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    ValidationResult validate() const override { return {}; }
    void appendEmptyRow() override;
    void requestPick(const QModelIndex&) override {}
    // A dimensionless variable's full name into the cell; anything else leaves it.
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;

public slots:
    void setColumnCount(int count);

protected:
    int columns() const override { return columns_; }

private:
    int columns_ = 1;
};

class PairsModelCustom : public PairsModel {
    Q_OBJECT
public:
    using PairsModel::PairsModel;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
};

class TextDelegateMatrix : public TextDelegate {
    Q_OBJECT
public:
    TextDelegateMatrix(QAbstractButton* viewMode, QObject* parent) : TextDelegate(parent), viewMode_(viewMode) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractButton* viewMode_;
};

class TextDelegatePairs : public TextDelegate {
    Q_OBJECT
public:
    using TextDelegate::TextDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vd::window

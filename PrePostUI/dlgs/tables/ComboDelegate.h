// The editor of a column of fixed choices: a combo box of the texts over the cell, opened with its list shown; the
// cell's edit value is the position of the chosen text.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace vd::window {

class ComboDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ComboDelegate(QStringList texts, QObject* parent);

    const QStringList& texts() const { return texts_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QStringList texts_;
};

}  // namespace vd::window

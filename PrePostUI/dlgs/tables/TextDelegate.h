// The one-line text editor of the settings dialogs' table cells. It keeps the editors it has open, so that a
// dialog can hand a half-typed text to the model before it works on the rows.
#pragma once

#include <QSet>
#include <QStyledItemDelegate>

namespace vd::window {

class TextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    const QSet<QWidget*>& openEditors() const { return openEditors_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // Enters an editor a subclass made in the set of open editors.
    void rememberEditor(QWidget* editor) const { openEditors_.insert(editor); }

private:
    mutable QSet<QWidget*> openEditors_;
};

// Hands every open editor's text to the model (commitData of the delegate), in the set's order.
void commitOpenEditors(TextDelegate* delegate);

}  // namespace vd::window

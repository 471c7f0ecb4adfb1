/*
 * Edits a table cell in a one-line text box and keeps a set of the boxes that are open.
 * createEditor enters a box in the set, and destroyEditor takes it out before the base class
 * disposes of it, so commitOpenEditors is not handed a box that has gone.
 */
#include "PrePostUI/dlgs/tables/TextDelegate.h"

#include <QLineEdit>

namespace vd::window {

QWidget* TextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& /*index*/) const
{
    auto* editor = new QLineEdit(parent);
    openEditors_.insert(editor);
    return editor;
}

void TextDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    openEditors_.remove(editor);
    QAbstractItemDelegate::destroyEditor(editor, index);
}

void TextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.model())
        line->setText(index.model()->data(index, Qt::DisplayRole).toString());
}

void TextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && model)
        model->setData(index, QVariant(line->text()), Qt::EditRole);
}

void TextDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& /*index*/) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

void commitOpenEditors(TextDelegate* delegate)
{
    if (!delegate)
        return;
    // Loops over a copy: a receiver of commitData may close an editor, and destroyEditor would
    // then change the delegate's own set in the middle of the loop.
    const QSet<QWidget*> open = delegate->openEditors();
    for (QWidget* editor : open)
        emit delegate->commitData(editor);
}

}  // namespace vd::window

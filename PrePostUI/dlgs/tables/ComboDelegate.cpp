#include "PrePostUI/dlgs/tables/ComboDelegate.h"

#include <QComboBox>

namespace vd::window {

ComboDelegate::ComboDelegate(QStringList texts, QObject* parent) : QStyledItemDelegate(parent), texts_(std::move(texts))
{
}

QWidget* ComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                     const QModelIndex& /*index*/) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(texts_);
    // A choice made in the list is the edit: it is stored and the editor closes.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo] {
        auto* self = const_cast<ComboDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void ComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void ComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}

void ComboDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& /*index*/) const
{
    editor->setGeometry(option.rect);
    // One click or key that starts editing shows the choices at once.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->showPopup();
}

}  // namespace vd::window

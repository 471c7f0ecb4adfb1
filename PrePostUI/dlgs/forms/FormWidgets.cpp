#include "PrePostUI/dlgs/forms/FormWidgets.h"

#include "PrePostUI/dlgs/forms/ColumnsDescription.h"
#include "PrePostUI/dlgs/forms/FormTable.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/PathText.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vd::window {

namespace {

QToolButton* makeButton(QWidget* parent, const QString& tip, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setIcon(QIcon(icon));
    button->setFixedSize(26, 26);
    button->setIconSize(QSize(18, 18));
    return button;
}

bool replaceInLayout(QLayout* layout, QWidget* placeholder, QWidget* replacement)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == placeholder) {
            delete layout->replaceWidget(placeholder, replacement, Qt::FindDirectChildrenOnly);
            return true;
        }
        if (replaceInLayout(item->layout(), placeholder, replacement))
            return true;
    }
    return false;
}

QString fromModelPath(const std::string& text)
{
    return QString::fromStdString(projectstorage::AnsiToPath(text).string());
}

QModelIndexList selectedRows(QItemSelectionModel* selection)
{
    return selection ? selection->selectedRows(0) : QModelIndexList();
}

}  // namespace

QString currentProjectFolder()
{
    std::string file;
    if (vdManager_5s* manager = vdManager_5s::Current())
        file = manager->ProjectPath();
    if (file.empty())
        if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root())
            file = store->Root()->sourcePath;
    if (file.empty())
        return {};
    return QFileInfo(fromModelPath(file)).absolutePath();
}

bool replacePlaceholder(QWidget* placeholder, QWidget* replacement)
{
    QWidget* parent = placeholder->parentWidget();
    bool replaced = false;
    if (parent) {
        replacement->setParent(parent);
        replaced = replaceInLayout(parent->layout(), placeholder, replacement);
        if (!replaced) {
            replacement->setGeometry(placeholder->geometry());
            replacement->setVisible(!placeholder->isHidden());
        }
    }
    placeholder->hide();
    placeholder->setParent(nullptr);
    placeholder->deleteLater();
    return replaced;
}

FileWidgetListener::FileWidgetListener(QWidget* placeholder)
{
    auto* container = new QWidget;
    setParent(container);
    edit = new QLineEdit(container);
    edit->setObjectName(placeholder->objectName());
    edit->setProperty("object", placeholder->property("object"));
    if (auto* old = qobject_cast<QLineEdit*>(placeholder)) {
        edit->setText(old->text());
        edit->setEnabled(old->isEnabled());
    }
    button = makeButton(container, QStringLiteral("Выбор файла"), QStringLiteral(":/icons/browse_x18.png"));
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit);
    layout->addWidget(button);
    replacePlaceholder(placeholder, container);
    connect(button, &QToolButton::clicked, this, &FileWidgetListener::browseFile);
}

void FileWidgetListener::browseFile()
{
    const QString base = currentProjectFolder();
    const QString text = edit->text();
    const QString start = QFile::exists(text) ? QDir(base).absoluteFilePath(text) : base;
    // Through the modal hook, as every modal loop of the program.
    QFileDialog chooser(edit, QString(), start);
    chooser.setObjectName(QStringLiteral("formFileChooser"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString chosen = chooser.selectedFiles().front();
    if (!chosen.isEmpty())
        edit->setText(QDir(base).relativeFilePath(chosen));
}

TableWidgetListener::TableWidgetListener(QWidget* placeholder)
{
    auto* container = new QWidget;
    setParent(container);
    view = new QTableView(container);
    view->setObjectName(placeholder->objectName());
    model = new ModelTableWidget(view);
    view->setModel(model);
    view->setItemDelegate(new TableColumnDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    selection = view->selectionModel();

    auto* append =
        makeButton(container, QStringLiteral("Добавить скаляр"), QStringLiteral(":/icons/vibration_add.png"));
    auto* up = makeButton(container, QStringLiteral("Переместить скаляр выше"), QStringLiteral(":/icons/item_up.png"));
    auto* down =
        makeButton(container, QStringLiteral("Переместить скаляр ниже"), QStringLiteral(":/icons/item_down.png"));
    auto* remove =
        makeButton(container, QStringLiteral("Удалить скаляр"), QStringLiteral(":/icons/vibration_remove.png"));
    append->setObjectName(QStringLiteral("button_append"));
    up->setObjectName(QStringLiteral("button_up"));
    down->setObjectName(QStringLiteral("button_down"));
    remove->setObjectName(QStringLiteral("button_remove"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addStretch();
    for (QToolButton* button : {append, up, down, remove})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(view);
    layout->addLayout(buttons);

    const QByteArray description = placeholder->property("columns_description").toString().toUtf8();
    for (const ColumnDescription& parsed : parseColumnsDescription(description.toStdString())) {
        TableColumn column;
        column.kind = parsed.kind;
        column.title = QString::fromStdString(parsed.title);
        column.object = QString::fromStdString(parsed.object);
        for (const std::string& item : parsed.items)
            column.items.push_back(QString::fromStdString(item));
        for (const std::string& unit : parsed.units)
            column.units.push_back(QString::fromStdString(unit));
        model->appendColumn(column);
    }
    replacePlaceholder(placeholder, container);
    connect(append, &QToolButton::clicked, this, &TableWidgetListener::appendItem);
    connect(up, &QToolButton::clicked, this, &TableWidgetListener::moveItemsUp);
    connect(down, &QToolButton::clicked, this, &TableWidgetListener::moveItemsDown);
    connect(remove, &QToolButton::clicked, this, &TableWidgetListener::removeItems);
}

void TableWidgetListener::appendItem()
{
    const int row = model->appendRow();
    view->selectRow(row);
}

void TableWidgetListener::moveItemsUp()
{
    const QModelIndexList moved = model->moveRowsUp(selectedRows(selection));
    for (const QModelIndex& index : moved)
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TableWidgetListener::moveItemsDown()
{
    const QModelIndexList moved = model->moveRowsDown(selectedRows(selection));
    for (const QModelIndex& index : moved)
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TableWidgetListener::removeItems()
{
    const int row = model->removeRows(selectedRows(selection));
    if (row >= 0 && row < model->rowCount())
        view->selectRow(row);
}

}  // namespace vd::window

#include "PrePostUI/dlgs/legacy/ObjectTable.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "base/TextCodec.h"
#include "model/core/dmsPassport.h"

namespace vd::window {

namespace {

QBrush& normalBackground()
{
    static QBrush brush;
    return brush;
}

bool& changeGuard()
{
    static bool guard = false;
    return guard;
}

std::vector<dmsPassport*>*& createdSink()
{
    static std::vector<dmsPassport*>* sink = nullptr;
    return sink;
}

QString shown(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }
std::string native(const QString& text) { return fromUtf8(text.toStdString()); }
QIcon iconOf(void* handle) { return handle ? *static_cast<QIcon*>(handle) : QIcon(QPixmap()); }

void repaint(QTableWidgetItem* cell)
{
    if (QTableWidget* table = cell->tableWidget())
        table->viewport()->update();
}

void setNormal(QTableWidgetItem* cell)
{
    cell->setBackground(normalBackground());
    repaint(cell);
}

}  // namespace

dmsListItemQt::dmsListItemQt(int kind) : QTableWidgetItem(0), dmsListItem(kind) {}

dmsListItem* CreateListItemQt(int kind) { return new dmsListItemQt(kind); }

void SetCreatedObjectSink(std::vector<dmsPassport*>* sink) { createdSink() = sink; }

bool dmsListItemQt::CheckUnit(const std::string& t, dmsPassport*)
{
    const NativeCallbacks& c = nativeCallbacks();
    bool ok = false;
    if (flag || !unit) {
        Unit* parsed = nullptr;
        ok = c.ParseUnitText && c.ParseUnitText(t, &parsed);
        if (ok && parsed)
            unit = std::shared_ptr<Unit>(parsed);
    } else {
        ok = c.CheckUnitText && c.CheckUnitText(unit.get(), t) && !t.empty();
    }
    if (ok)
        setNormal(this);
    else
        MarkItemInvalid(this);
    return ok;
}

dmsPassport* dmsListItemQt::FindObject(const std::string& t, dmsPassport* scope)
{
    if (!t.empty() && t == dmsListItem::text && !icon().isNull())
        return object;
    const NativeCallbacks& c = nativeCallbacks();
    if (dmsPassport* found = c.FindOrCreateDllVariable ? c.FindOrCreateDllVariable(t, scope) : nullptr) {
        if (createdSink() && found->IsUnnamed() &&
            std::find(createdSink()->begin(), createdSink()->end(), found) == createdSink()->end())
            createdSink()->push_back(found);
        return found;
    }
    if (!t.empty())
        MarkItemInvalid(this);
    object = nullptr;
    return nullptr;
}

bool dmsListItemQt::CheckName(const std::string& t)
{
    const NativeCallbacks& c = nativeCallbacks();
    if (c.CheckObjectName && c.CheckObjectName(t, object)) {
        setNormal(this);
        return true;
    }
    if (!t.empty())
        MarkItemInvalid(this);
    return false;
}

void dmsListItemQt::ShowText(const std::string& t) { setText(shown(t)); }

void MarkItemInvalid(QTableWidgetItem* cell)
{
    if (cell->background().color().red() != 255)
        normalBackground() = cell->background();
    cell->setBackground(QBrush(QColor(255, 0, 0, 255)));
    repaint(cell);
    QTableWidget* table = cell->tableWidget();
    QWidget* page = table ? table->parentWidget() : nullptr;
    if (!page || page->isVisible())
        return;
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (stack) {
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    } else {
        page->show();
        page->raise();
        page->activateWindow();
    }
}

void ShowObjectInItem(dmsListItemQt* cell, dmsPassport* object)
{
    ObjectCaption caption;
    caption.wantUnit = true;
    caption.fullName = true;
    if (nativeCallbacks().DescribeObject)
        nativeCallbacks().DescribeObject(object, caption);
    delete caption.unit;
    cell->object = object;
    QFont f = cell->font();
    f.setWeight(caption.bold ? QFont::Bold : QFont::Normal);
    cell->setFont(f);
    cell->ShowText(caption.text);
    cell->setIcon(iconOf(caption.icon));
    cell->setToolTip(shown(caption.toolTip));
    cell->dmsListItem::text = caption.text;
    setNormal(cell);
}

dmsTableQt::dmsTableQt(int columns, QWidget* parent)
    : QTableWidget(parent), columnCount_(columns), editable(static_cast<std::size_t>(columns), false),
      columnKinds(static_cast<std::size_t>(columns), 0)
{
    setColumnCount(columns);
    setIconSize(QSize(16, 16));
    setCornerButtonEnabled(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::itemChanged, this, &dmsTableQt::myItemChanged);
    connect(this, &QTableWidget::itemClicked, this, &dmsTableQt::myItemActivated);
    connect(this, &QTableWidget::itemDoubleClicked, this, &dmsTableQt::delSelButton);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &dmsTableQt::delSelButton);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &dmsTableQt::delSelButton);
}

void dmsTableQt::SetColumnTitles(const std::vector<std::string>& titles)
{
    QStringList labels;
    for (const std::string& t : titles)
        labels << shown(t);
    setHorizontalHeaderLabels(labels);
}

void dmsTableQt::AddRow(const std::vector<dmsListItem*>& cells)
{
    addingRow = true;
    const int row = rowCount();
    insertRow(row);
    for (std::size_t c = 0; c < cells.size() && static_cast<int>(c) < columnCount_; ++c) {
        auto* cell = dynamic_cast<dmsListItemQt*>(cells[c]);
        if (!cell)
            continue;
        cell->setFlags(editable[c] ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled
                                   : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setItem(row, static_cast<int>(c), cell);
    }
    addingRow = false;
}

void dmsTableQt::GetSelectedRows(std::vector<dmsListItem*>& cells) const
{
    for (QTableWidgetItem* selected : selectedItems()) {
        if (selected->column() != 0)
            continue;
        for (int c = 0; c < columnCount_; ++c)
            cells.push_back(dynamic_cast<dmsListItemQt*>(item(selected->row(), c)));
    }
}

void dmsTableQt::GetAllItems(std::vector<dmsListItem*>& cells) const
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount_; ++c)
            cells.push_back(dynamic_cast<dmsListItemQt*>(item(r, c)));
}

void dmsTableQt::DeleteSelectedRows()
{
    delSelButton();
    std::vector<int> rows;
    for (QTableWidgetItem* selected : selectedItems())
        if (selected->column() == 0)
            rows.push_back(selected->row());
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        removeRow(*it);
}

void dmsTableQt::DeleteAllRows()
{
    delSelButton();
    for (int r = rowCount() - 1; r >= 0; --r)
        removeRow(r);
}

void dmsTableQt::myItemActivated(QTableWidgetItem* cell)
{
    delSelButton();
    auto* listItem = dynamic_cast<dmsListItemQt*>(cell);
    if (!listItem || listItem->kind != dmsListItem::Variable)
        return;
    // A tenth of the cell's width, at least 20 pixels, at the cell's right edge (inside the cell, so that it
    // covers no other cell).
    const QRect rect = visualItemRect(cell);
    button_ = new QPushButton(QStringLiteral("..."), viewport());
    button_->resize(std::max(columnWidth(cell->column()) / 10, 20), rect.height());
    button_->move(rect.right() + 1 - button_->width(), rect.top());
    connect(button_, &QPushButton::clicked, this, &dmsTableQt::dlgSelectObj);
    buttonCell_ = listItem;
    button_->show();
}

void dmsTableQt::delSelButton()
{
    if (button_) {
        button_->hide();
        button_->deleteLater();
        button_ = nullptr;
    }
}

void dmsTableQt::dlgSelectObj()
{
    std::vector<dmsPassport*> chosen;
    SelectFilter filter;
    filter.level = selectLevel;
    dlgSelectObjects dialog(nullptr, chosen, false, nullptr, selectKind, filter);
    if (!chosen.empty() && buttonCell_) {
        changeGuard() = true;
        ShowObjectInItem(buttonCell_, chosen.front());
        changeGuard() = false;
    }
    buttonCell_ = nullptr;
    delSelButton();
}

void dmsTableQt::myItemChanged(QTableWidgetItem* cell)
{
    if (changeGuard())
        return;
    auto* listItem = dynamic_cast<dmsListItemQt*>(cell);
    if (!listItem)
        return;
    const std::string t = native(cell->text());
    delSelButton();
    switch (listItem->kind) {
    case dmsListItem::Variable: {
        dmsPassport* found = listItem->FindObject(t, scope);
        if (!found) {
            listItem->object = nullptr;
            listItem->dmsListItem::text = t;
            if (!listItem->icon().isNull()) {
                changeGuard() = true;
                listItem->setIcon(QIcon());
                changeGuard() = false;
            }
            return;
        }
        if (!addingRow)
            listItem->dmsListItem::text = t;
        if (found != listItem->object || listItem->icon().isNull()) {
            changeGuard() = true;
            ShowObjectInItem(listItem, found);
            changeGuard() = false;
        }
        const std::vector<dmsListItem*> links = listItem->linked;
        for (dmsListItem* link : links) {
            if (!listItem->object || link->kind != dmsListItem::UnitText)
                continue;
            link->flag = false;
            ObjectCaption caption;
            caption.wantUnit = true;
            if (nativeCallbacks().DescribeObject)
                nativeCallbacks().DescribeObject(listItem->object, caption);
            link->unit = caption.unit ? std::shared_ptr<Unit>(caption.unit) : nullptr;
            link->text = caption.unitText;
            link->ShowText(caption.unitText);
        }
        return;
    }
    case dmsListItem::UnitText:
        listItem->dmsListItem::text = t;
        listItem->CheckUnit(t, nullptr);
        return;
    case dmsListItem::OutputName:
        listItem->dmsListItem::text = t;
        listItem->CheckName(t);
        return;
    default: return;
    }
}

void dmsTableQt::resizeEvent(QResizeEvent* event)
{
    delSelButton();
    QTableWidget::resizeEvent(event);
}

}  // namespace vd::window

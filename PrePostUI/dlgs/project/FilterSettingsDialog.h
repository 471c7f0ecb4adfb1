// The project filter dialog ("Управление доступом к объектам"): which object types and which first-level objects
// the project tree shows while the filter is on, and the switch. It edits a plain record its opener fills from
// the model and writes back; the record changes only when the dialog is accepted.
#pragma once

#include <QHash>

#include <functional>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/project/ObjectTreeModel.h"
#include "shell/tree/MassDialogCommands.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;

namespace vd::window {

// Types (1001 .. 1054) with true for open, the first-level objects kept open (full dotted names, UTF-8), the
// switch.
using FilterConfig = vdtree::FilterSettings;

class FilterSettingsDialog : public Dialog {
    Q_OBJECT
public:
    FilterSettingsDialog(FilterConfig* config, QWidget* parent = nullptr);
    ~FilterSettingsDialog() override;

    void setTreeBuilder(const std::function<void(objectItem*)>& build);
    void setHelpFunction(const std::function<void()>& help) { helpFunction = help; }

    // The type buttons with their type codes.
    const QHash<QToolButton*, int>& buttons() const { return typeButtons; }
    ObjectTreeModel* treeModel() const { return model; }
    ObjectFilterProxyModel* proxyModel() const { return proxy; }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void openHelp() override;

private slots:
    void applyFilterConfig();
    void removeFromTable();
    void onObjectTypeChanged(int index);
    void onTreeViewDoubleClicked(const QModelIndex& index);
    void setAllToolButtonsState();
    void applyTypicalMask();
    void fillObjectTypeComboBox();
    void fillAllToolButtons();

private:
    QHash<QToolButton*, int> typeButtons;
    std::function<void()> helpFunction;
    FilterConfig* config;
    ObjectTreeModel* model = nullptr;
    ObjectFilterProxyModel* proxy = nullptr;
    QComboBox* comboBox_objectType = nullptr;
    QTreeView* treeView = nullptr;
    QListWidget* listWidget_out = nullptr;
    QPushButton *pushButton_close = nullptr, *pushButton_open = nullptr, *pushButton_mask = nullptr,
                *pushButton_on = nullptr;
    QPushButton *button_removeItem = nullptr, *button_accept = nullptr, *button_cancel = nullptr;
    std::vector<std::pair<QToolButton*, int>> typeButtonList;
};

// The filter command's dialog: made over the record with the frame widget as parent and run modally.
void runFilterSettingsDialog(const std::function<void(objectItem*)>& build, FilterConfig& config);

}  // namespace vd::window

// The older widgets' tree of model objects, filled from a root downwards through the native callbacks and
// filtered by object kind, and the small "Выбор объекта" dialog in which one object (or several) is picked
// from such a tree.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <vector>

#include "base/Unit.h"

class dmsPassport;

namespace vd::window {

struct dmsMekvoraTreeItem {
    virtual ~dmsMekvoraTreeItem() = default;
    virtual void Populate(int mode, int kind, int level, const Unit* unit, int method) = 0;
    dmsPassport* object = nullptr;
    dmsMekvoraTreeItem* parent = nullptr;
};

struct dmsMekvoraTree {
    virtual ~dmsMekvoraTree() = default;
    virtual void Fill(int kind, int level, const Unit* unit, int method) = 0;
    virtual void GetSelectedObjects(std::vector<dmsMekvoraTreeItem*>& items, int kind) = 0;
    // Null shows the root assembly.
    dmsPassport* root = nullptr;
    int mode = 0;
};

class QMekvoraTreeItem : public QTreeWidgetItem, public dmsMekvoraTreeItem {
public:
    QMekvoraTreeItem(dmsPassport* object, QMekvoraTreeItem* parentItem);
    void Populate(int mode, int kind, int level, const Unit* unit, int method) override;
};

class QMekvoraTree : public QTreeWidget, public dmsMekvoraTree {
    Q_OBJECT
public:
    QMekvoraTree();
    void Fill(int kind, int level, const Unit* unit, int method) override;
    void GetSelectedObjects(std::vector<dmsMekvoraTreeItem*>& items, int kind) override;

signals:
    void SelectObject();

public slots:
    void myDoubleClicked(QTreeWidgetItem* item, int column);
};

struct SelectFilter {
    int level = -1;
    const Unit* unit = nullptr;
    int method = 1;
};

class dlgSelectObjects : public QDialog {
    Q_OBJECT
public:
    // Shows itself modally; afterwards the list holds the chosen objects (unchanged when closed otherwise).
    dlgSelectObjects(dmsPassport* root, std::vector<dmsPassport*>& chosen, bool multi, QWidget* parent, int kind,
                     const SelectFilter& filter);

    QMekvoraTree* tree() const { return tree_; }

public slots:
    void mySelect();

private:
    QMekvoraTree* tree_ = nullptr;
    int kind_ = 1;
    std::vector<dmsPassport*>* chosen_ = nullptr;
};

}  // namespace vd::window

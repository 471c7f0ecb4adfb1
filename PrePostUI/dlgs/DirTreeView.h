// The folder tree of one file space of the model library, beside the file list of the standard-model chooser.
#pragma once

#include "PrePostUI/dlgs/FileSpace.h"

#include <QAbstractScrollArea>

class QTreeWidget;
class QTreeWidgetItem;

namespace vd::window {

class DirTreeView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(vd::window::FileSpace fileSpace READ fileSpace WRITE setFileSpace)
public:
    explicit DirTreeView(QWidget* parent = nullptr);

    FileSpace fileSpace() const { return space_; }
    // The library name of each node in display order (for tests and the chooser).
    QStringList nodePaths() const;

signals:
    void dirSelected(const QString& path);

public slots:
    // Clears the tree and shows the single root of the space, unfolded; Unset leaves it empty.
    void setFileSpace(vd::window::FileSpace space);
    void toggleFolded(int index);

private:
    void addFolders(QTreeWidgetItem* item, const QString& path);
    QList<QTreeWidgetItem*> allItems() const;

    QTreeWidget* tree_;
    FileSpace space_ = FileSpace::Unset;
};

}  // namespace vd::window

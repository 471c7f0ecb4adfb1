// The entries of one folder of the model library as icons; the middle pane of the standard-model chooser.
#pragma once

#include "PrePostUI/dlgs/FileSpace.h"

#include <QAbstractScrollArea>
#include <QStringList>

class QListWidget;

namespace vd::window {

class FileListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    QString lastModelFolder = QStringLiteral(":");
    QString lastUserModelFolder = QStringLiteral("::");

    QString currentFolder() const { return current_; }
    FileSpace fileSpace() const { return space_; }
    // The full library names of the listed entries, in order.
    QStringList entries() const { return entries_; }
    QString entryToolTip(int index) const;
    void setSelectedIndex(int index);
    int selectedIndex() const;

signals:
    void fileOpened(const QString& path);
    void dirOpened(const QString& path);
    void spaceChanged(vd::window::FileSpace space);
    void topDirChanged(bool isTop);

public slots:
    // Opens a library name: a model emits fileOpened, a folder is listed and emits dirOpened. True always.
    bool open(const QString& path);
    // Opens the selected entry; false when none is selected.
    bool open();
    bool open(int index);
    // Opens the folder above the current one; false at the top of a space.
    bool openParentDir();
    void clear();
    void setLargePixmaps(bool isLarge);

private:
    void list();

    QListWidget* view_;
    QString current_;
    QStringList entries_;
    FileSpace space_ = FileSpace::Unset;
    bool atTop_ = false;
    bool large_ = false;
};

}  // namespace vd::window

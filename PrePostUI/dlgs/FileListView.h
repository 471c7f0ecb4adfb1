// The entries of one folder of the model library, painted by hand: small icons in one column or large icons in a
// grid of as many columns as fit; the right pane of the standard-model chooser.
#pragma once

#include "PrePostUI/dlgs/FileSpace.h"
#include "PrePostUI/dlgs/PaintedListBase.h"

#include <QStringList>

#include <vector>

namespace vd::window {

class FileListView : public PaintedListBase {
    Q_OBJECT
    Q_PROPERTY(bool largePixmaps READ largePixmaps WRITE setLargePixmaps)
public:
    struct Entry {
        QPixmap icon;
        QString name;
        QString path;
        bool isFolder = false;
    };

    explicit FileListView(QWidget* parent = nullptr);

    // The last folder listed of each library (the owner returns there).
    QString lastModelFolder = QStringLiteral(":");
    QString lastUserModelFolder = QStringLiteral("::");

    QString currentFolder() const { return currentPath_; }
    FileSpace fileSpace() const { return fileSpace_; }
    bool isTopDir() const { return isTopDir_; }
    bool largePixmaps() const { return largePixmaps_; }
    const std::vector<Entry>& listed() const { return entries_; }
    // The full library names of the listed entries, in order.
    QStringList entries() const;
    // The entry's library name, with the class of a model's file after it.
    QString entryToolTip(int index) const;
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    int hoveredIndex() const { return hovered_; }
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    QSize cellSize() const { return {cellWidth_, cellHeight_}; }

signals:
    void fileOpened(const QString& path);
    void dirOpened(const QString& path);
    void spaceChanged(vd::window::FileSpace space);
    void topDirChanged(bool isTop);

public slots:
    void clear();
    // Opens the selected entry; false when none is selected.
    bool open();
    bool open(int index);
    // Opens a library name: a model emits fileOpened, a folder is listed and emits dirOpened. True always.
    bool open(const QString& path);
    // Opens the folder above the current one; false at the top of a space.
    bool openParentDir();
    void setLargePixmaps(bool is_large);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void trackMouse(const QPoint& contentPoint) override;
    // A press selects the entry, a double click opens it.
    void pressHovered() override;
    void doubleClickHovered() override;
    // The rows and columns of the cells that fit, and the scroll ranges for them.
    void updateScrollBars() override;

private:
    enum class Outcome { NotFound, Model, Folder };
    Outcome list(const QString& path, bool user, bool& isRoot);
    void updateLayout();

    std::vector<Entry> entries_;
    QString currentPath_;
    FileSpace fileSpace_ = FileSpace::Unset;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int nameWidth_ = 0;
    int rowCount_ = 0;
    int columnCount_ = 0;
    bool isTopDir_ = false;
    bool largePixmaps_ = false;
};

}  // namespace vd::window

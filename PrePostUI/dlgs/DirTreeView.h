// The folder tree of one file space of the model library, beside the file list of the standard-model chooser:
// painted by hand, folders open on a click of their arrow or a double click, open folders are remembered also
// across folding of their parents and changes of the space.
#pragma once

#include "PrePostUI/dlgs/FileSpace.h"
#include "PrePostUI/dlgs/PaintedListBase.h"

#include <QSet>

#include <vector>

namespace vd::window {

class DirTreeView : public PaintedListBase {
    Q_OBJECT
    Q_PROPERTY(vd::window::FileSpace fileSpace READ fileSpace WRITE setFileSpace)
public:
    struct Row {
        QPixmap icon;
        QString name;
        QString path;
        int level = 0;
        int indent = 0;
    };

    explicit DirTreeView(QWidget* parent = nullptr);

    FileSpace fileSpace() const { return fileSpace_; }
    const std::vector<Row>& rows() const { return rows_; }
    // The library name of each row in display order.
    QStringList nodePaths() const;
    bool isUnfolded(const QString& path) const { return unfoldedPaths_.contains(path); }
    int selectedRow() const { return selected_; }
    int hoveredRow() const { return hovered_; }
    int rowHeight() const { return rowHeight_; }

signals:
    void dirSelected(const QString& path);

public slots:
    // Replaces the rows by the root of the space; a root that was open opens again with fresh children.
    void setFileSpace(vd::window::FileSpace space);
    // Folds an open row or unfolds a folded one; false for an index outside the rows.
    bool toggleFolded(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The hovered row and whether the point is on its fold arrow.
    void trackMouse(const QPoint& contentPoint) override;
    // A press on a fold arrow folds or unfolds its row, elsewhere it selects the row and announces it.
    void pressHovered() override;
    // Folds or unfolds the row, selecting it unless the click is on its arrow.
    void doubleClickHovered() override;
    void updateScrollBars() override;

private:
    int unfold(int index);
    void updateLayout();

    std::vector<Row> rows_;
    QSet<QString> unfoldedPaths_;
    FileSpace fileSpace_ = FileSpace::Unset;
    int contentWidth_ = 0;
    int rowHeight_ = 0;
    bool foldButtonHovered_ = false;
};

}  // namespace vd::window

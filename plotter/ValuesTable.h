// The values table of one curve group: a read-only model over the group's numbers, its view, and
// the modeless dialog that shows them and copies a selection as tab-separated text.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>

class PlotGroup;
class QGridLayout;
class QPushButton;
class QVBoxLayout;

class GraphTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GraphTableModel(QObject* parent = nullptr);

    void setPlotGroup(PlotGroup* group);
    void setAbscissaTitle(const QString& title);
    PlotGroup* plotGroup() const { return group_; }
    const QList<int>& columnPlots() const { return columnPlots_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void updatePlotDataOnTitleChange(int plot_logical_index, const QString& new_user_title);
    void updatePlotDataOnPointAppend(int plot_logical_index);
    void updatePlotDataOnPlotRemoved(int plot_logical_index);

private:
    PlotGroup* group_ = nullptr;
    QList<int> columnPlots_;
    QString abscissaTitle_;
    QList<QMetaObject::Connection> connections_;
};

class GraphTableView : public QTableView {
public:
    explicit GraphTableView(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;
};

class PlotGroupValuesTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlotGroupValuesTableDialog(PlotGroup* group, QWidget* parent = nullptr);
    PlotGroup* plotGroup() const;
    void setAbscissaTitle(const QString& title);
    GraphTableView* tableView() const { return tableView_; }
    GraphTableModel* model() const { return model_; }

public slots:
    void copySelectedCells();

protected:
    // On opening, the columns take the width of their contents and the dialog the width of its table.
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
    QVBoxLayout* verticalLayout_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    GraphTableView* tableView_ = nullptr;
    GraphTableModel* model_ = nullptr;
};

// The text that copying a selection gives: the bounding grid of the cells, without wholly empty
// rows and columns, tab-separated, lines joined by line feeds.
QString selectionToText(const QModelIndexList& selected);

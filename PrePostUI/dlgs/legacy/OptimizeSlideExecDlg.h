// The window in which a sliding-tolerance optimisation runs: Start and Stop, four check lists (criterion,
// targets, equality and inequality constraints) whose checked items are the graphs to show, and the area the
// host draws its graphs in. It computes nothing; everything goes through OptimizeSlideBridge.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolBox;

namespace vd::window {

struct OptimizeSlideBridge;
struct OptimizeSlideRunData;

class OptimizeSlideExecDlg : public QDialog {
    Q_OBJECT
public:
    explicit OptimizeSlideExecDlg(QWidget* parent = nullptr);
    ~OptimizeSlideExecDlg() override;

    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* checkAllButton() const { return checkAll_; }
    QListWidget* list(int page) const { return lists_[page]; }
    QWidget* graphArea() const { return graphs_; }

private slots:
    void changeGraphsNum(QListWidgetItem* item);
    void checkAllItems();
    void startCalc();
    void stopCalc();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::uint64_t fillRunDialog(const OptimizeSlideRunData& data);
    void runFinished();
    void retranslate();

    QLabel* header_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* checkAll_ = nullptr;
    QToolBox* toolBox_ = nullptr;
    QListWidget* lists_[4] = {};
    QWidget* graphs_ = nullptr;
    OptimizeSlideBridge* bridge_ = nullptr;
    bool suppress_ = true;
};

}  // namespace vd::window

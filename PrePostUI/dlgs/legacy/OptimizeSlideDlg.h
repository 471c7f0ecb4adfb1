// The set-up of one sliding-tolerance optimisation: command name, the command to run, tolerance and iterations,
// the criterion, targets, equality and inequality constraints and the four polytope options, with the project's
// sensors in a tree from which "Add ->" copies names. It knows no model object: all goes through the bridge.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace vd::window {

class QMekvoraTree;
struct OptimizeSlideBridge;
struct OptimizeSlideSetupData;
struct OptimizeSlideSettings;

class OptimizeSlideDlg : public QDialog {
    Q_OBJECT
public:
    explicit OptimizeSlideDlg(QWidget* parent = nullptr);
    ~OptimizeSlideDlg() override;

    int exec() override;

    QMekvoraTree* tree() const { return tree_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* table(int tab) const;
    QLineEdit* field(const char* name) const;
    QLabel* criterionName() const { return critName_; }
    QPushButton* addButton() const { return add_; }
    QToolButton* button(int i) const { return buttons_[i]; }

private slots:
    void tryAccept();
    void showRemarkDlg();
    void showHelp();
    void chooseCommand();
    void selectObject();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillSetupDialog(const OptimizeSlideSetupData& data);
    bool readSetupDialog(OptimizeSlideSettings& settings);
    void retranslate();

    QMekvoraTree* tree_ = nullptr;
    QPushButton* add_ = nullptr;
    QLineEdit* com_ = nullptr;
    QLineEdit* compCom_ = nullptr;
    QLineEdit* eps_ = nullptr;
    QLineEdit* iters_ = nullptr;
    QLineEdit* options_[4] = {};
    QToolButton* buttons_[5] = {};
    QTabWidget* tabs_ = nullptr;
    QLabel* critIco_ = nullptr;
    QLabel* critName_ = nullptr;
    QRadioButton* critMin_ = nullptr;
    QRadioButton* critMax_ = nullptr;
    QTableWidget* tables_[3] = {};
    QLabel* labels_[11] = {};
    OptimizeSlideBridge* bridge_ = nullptr;
};

}  // namespace vd::window

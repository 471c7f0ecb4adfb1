// The widgets of the flexible-body import wizard's four pages and its button row, by their object names.
#pragma once

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vd::window {

class Dialog;

struct FlexBodyImportForm {
    QStackedWidget* pages;
    // page 0
    QWidget* page;
    QLabel* label;
    QLineEdit* openPath;
    QToolButton* openButton;
    QTableView* fileStatus;
    QGroupBox* correctMass;
    QLabel *label_2, *label_3, *label_4;
    QLineEdit* defaultMass;
    QLineEdit* mass;
    QPushButton* recalcButton;
    QCheckBox* viewContents;
    // page 1
    QWidget* filePage;
    QGridLayout* filePageGrid;
    QLabel* label_5;
    QListView* fileBlocks;
    // page 2
    QWidget* page_3;
    QLabel *label_6, *label_7;
    QPushButton *startButton, *upButton, *stopButton, *downButton;
    QGroupBox* groupBox_2;
    QRadioButton *selectAll, *selectCustom, *selectRange;
    QLabel *labelMaxFreq, *labelMaxCount;
    QLineEdit *maxFreq, *maxCount;
    QCheckBox* allowSolid;
    QTableView* forms;
    // page 3
    QWidget* page_4;
    QLabel* label_11;
    QFrame* frame;
    QRadioButton *dampingKsi, *dampingRayleigh;
    QLabel *label_12, *labelKsi, *labelAlpha, *labelBeta;
    QLineEdit *ksi, *alpha, *beta;
    QLabel* label_10;
    QTableView* damping;
    QCheckBox* singlePrecision;
    QLabel* label_16;
    QLineEdit* savePath;
    QPushButton *saveButton, *saveAsButton;
    // button row
    QPushButton *backButton, *precisionButton, *resetButton, *applyButton, *nextButton;

    // Builds the widgets into the dialog, page 0 current.
    void setupUi(Dialog* dialog);

private:
    void setupFilePage();
    void setupBlocksPage();
    void setupModesPage();
    void setupDampingPage();
    void setupButtonRow(Dialog* dialog, QVBoxLayout* outer);
    void setupTabOrder();
};

}  // namespace vd::window

// The widget tree of the examples window, built in code with fixed object names.
#pragma once

class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace vd::window {

class ExamplesBrowserForm {
public:
    void setupUi(QDialog* window);
    void retranslateUi(QDialog* window);

    QVBoxLayout* verticalLayout_6 = nullptr;
    QSplitter* splitter = nullptr;
    QTreeWidget* treeWidget = nullptr;
    QWidget* rightWidget = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* placeholderWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* placeholderLabel = nullptr;
    QWidget* rightPanelWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* exampleTitle = nullptr;
    QLabel* previewLabel = nullptr;
    QFrame* line = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* descriptionText = nullptr;
    QFrame* line_2 = nullptr;
    QWidget* infoWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* l3 = nullptr;
    QLabel* l_dirName = nullptr;
    QLabel* l1 = nullptr;
    QLabel* l_autor = nullptr;
    QLabel* l2 = nullptr;
    QLabel* l_createDate = nullptr;
    QLabel* l4 = nullptr;
    QLabel* l_editDate = nullptr;
    QLabel* l7 = nullptr;
    QLabel* l_version = nullptr;
    QLabel* l5 = nullptr;
    QLabel* l_modules = nullptr;
    QLabel* l6 = nullptr;
    QLabel* l_time = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* docsButton = nullptr;
    QPushButton* downloadButton = nullptr;
};

}  // namespace vd::window

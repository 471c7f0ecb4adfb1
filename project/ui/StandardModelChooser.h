// The dialog in which the user picks a standard model from the model library: built-in models (":") and
// the models of the user library folder ("::"), with a folder tree, the folder's entries and a history.
#pragma once

#include "PrePostUI/dlgs/FileSpace.h"

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vd::window {

class DirTreeView;
class FileListView;

// The chooser's widgets by their object names.
struct StandardModelChooserUi {
    QToolButton* button_back = nullptr;
    QToolButton* button_forward = nullptr;
    QToolButton* button_up = nullptr;
    QPushButton* button_user_dir = nullptr;
    QComboBox* dir = nullptr;
    QToolButton* button_small = nullptr;
    QToolButton* button_large = nullptr;
    QToolButton* button_user = nullptr;
    QSplitter* splitter = nullptr;
    DirTreeView* tree = nullptr;
    FileListView* list = nullptr;
    QLabel* label_name = nullptr;
    QLabel* label_description = nullptr;
    QPushButton* button_open = nullptr;
    QPushButton* button_view = nullptr;
    QPushButton* button_doc = nullptr;
};

class StandardModelChooser : public QDialog {
    Q_OBJECT
public:
    StandardModelChooser(bool canAdd, QWidget* parent = nullptr);
    ~StandardModelChooser() override;

    std::unique_ptr<StandardModelChooserUi> ui;
    QString selectedPath;
    bool viewOnly = false;

    // The folder dialog of chooseUserLibrary; replaceable so that tests can answer it.
    static QString (*askFolder)(QWidget* parent, const QString& caption, const QString& start);

public slots:
    bool chooseUserLibrary();
    void openFile(const QString& path);
    void viewFile();
    void appendDir(const QString& path);
    void openDir(const QString& path);
    void openDir();
    void openPreviousDir();
    void openNextDir();
    void openLastDir(bool is_user_dir);
    void updateSpace(vd::window::FileSpace space);

private:
    void buildWidgets();
};

}  // namespace vd::window

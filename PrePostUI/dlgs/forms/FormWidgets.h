// Placeholders of run-time forms turned into working editors: a line edit with "select_mode" becomes a file field
// with a browse button, a table view with "columns_description" a value table with its row buttons. Each
// listener builds the replacement, puts it into the placeholder's place in the layout and deletes the
// placeholder; the listener belongs to the replacement.
#pragma once

#include <QObject>
#include <QString>

class QItemSelectionModel;
class QLineEdit;
class QTableView;
class QToolButton;
class QWidget;

namespace vd::window {

class ModelTableWidget;

// The folder of the current project's model file (empty without a project).
QString currentProjectFolder();

class FileWidgetListener : public QObject {
    Q_OBJECT
public:
    explicit FileWidgetListener(QWidget* placeholder);

    QLineEdit* edit = nullptr;
    QToolButton* button = nullptr;

public slots:
    // Chooses a file starting at the typed file (or the project folder) and stores it relative to the project
    // folder; a cancelled choice keeps the text.
    void browseFile();
};

class TableWidgetListener : public QObject {
    Q_OBJECT
public:
    explicit TableWidgetListener(QWidget* placeholder);

    QTableView* view = nullptr;
    ModelTableWidget* model = nullptr;
    QItemSelectionModel* selection = nullptr;

public slots:
    void appendItem();
    void moveItemsUp();
    void moveItemsDown();
    void removeItems();
};

// Puts the replacement where the placeholder stands in its parent's layout (nested layouts searched); the
// placeholder is detached and deleted later. False when no layout holds it (the replacement then takes its
// parent and geometry).
bool replacePlaceholder(QWidget* placeholder, QWidget* replacement);

}  // namespace vd::window

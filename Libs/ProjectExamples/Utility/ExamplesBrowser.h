// The examples window: a tree of example projects on the left; on the right the selected example's
// title, preview picture, annotation and details, with buttons that open its documentation and copy
// its project folder. Used by the main program and by the examples program.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <span>

#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"

class QResizeEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace vd::window {

class ExamplesBrowserForm;
class PreviewCache;

// The window's ways out of the process and into modal loops. Defaults use the desktop services, the
// file dialog, message boxes and QFile::copy; tests replace them so that nothing blocks or launches.
struct ExamplesBrowserHooks {
    std::function<bool(const QUrl&)> openUrl;
    std::function<QString(QWidget* parent, const QString& caption, const QString& startFolder)> chooseFolder;
    std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)>
        message;
    std::function<bool(const QString& from, const QString& to)> copyFile;

    // The hooks in use; a member left empty falls back to its default.
    static ExamplesBrowserHooks& current();
};

class ExamplesBrowser : public QDialog {
    Q_OBJECT

public:
    // The main program's window: its tree shows the examples built into the program.
    explicit ExamplesBrowser(QWidget* parent);
    ~ExamplesBrowser() override;

    // Copies the folder source with everything visible in it into target (created when missing). Stops at
    // the first entry that fails. Links to folders are copied as links, never followed.
    static bool copyDirectory(const QString& source, const QString& target);

protected:
    // For the examples program: the tree shows the example library and is filled by the subclass.
    struct FromExamplesLibrary {};
    ExamplesBrowser(QWidget* parent, FromExamplesLibrary);

    void resizeEvent(QResizeEvent* event) override;
    // Says in the empty details pane what the loading of the examples could not do; the tree keeps
    // what was read. An example whose title could not be read is listed under fallbackName.
    void showLoadingProblems(const QStringList& problems, const QString& fallbackName);
    void populateTree(QTreeWidget* tree, std::span<const GeneratedExamples::ExampleNode> nodes,
                      QTreeWidgetItem* parentItem);

private slots:
    void onExampleSelected();
    void onOpenDocumentationClicked();
    void onDownloadProjectClicked();
    std::span<const GeneratedExamples::ExampleNode> getRootItems();
    bool updatePreviewPixmap();
    void updateAnnotation(QString text);
    void adjustRightPanel();
    virtual QString appDirPath();
    void done(int result) override;

private:
    ExamplesBrowser(QWidget* parent, bool fromLibrary);
    void cachePreview(const QString& path, const QPixmap& picture);
    const GeneratedExamples::ExampleMetadata* selectedMetadata() const;
    // Copies into a hidden sibling first and moves it into place only when the whole copy succeeded, so
    // that a folder being replaced survives a failed copy.
    static bool copyIntoPlace(const QString& source, const QString& target, bool replace);

    bool previewRescalePending = false;
    QIcon categoryIcon;
    QIcon exampleIcon;
    QPixmap preview;
    std::unique_ptr<PreviewCache> previewCache;
    std::unique_ptr<ExamplesBrowserForm> ui;
    bool fromLibrary_ = false;
};

}  // namespace vd::window

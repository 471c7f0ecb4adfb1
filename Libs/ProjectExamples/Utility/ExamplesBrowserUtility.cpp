#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"

#include "Libs/ProjectExamples/Utility/ExamplesBrowserForm.h"

#include <QTreeWidget>

ExamplesBrowserUtility::ExamplesBrowserUtility() : ExamplesBrowser(nullptr, FromExamplesLibrary{})
{
    std::span<const GeneratedExamples::ExampleNode> roots;
    QMetaObject::invokeMethod(this, "getRootItems", Qt::DirectConnection,
                              Q_RETURN_ARG(std::span<const GeneratedExamples::ExampleNode>, roots));
    populateTree(findChild<QTreeWidget*>("treeWidget"), roots, nullptr);
}

QString ExamplesBrowserUtility::appDirPath() { return QString(); }

void ExamplesBrowserUtility::done(int result) { QDialog::done(result); }

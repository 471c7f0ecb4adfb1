#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"

#include "platform/QtTranslations.h"

#include "Libs/ProjectExamples/Utility/ExamplesBrowserForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeWidget>

ExamplesBrowserUtility::ExamplesBrowserUtility() : ExamplesBrowser(nullptr, FromExamplesLibrary{})
{
    std::span<const GeneratedExamples::ExampleNode> roots;
    QMetaObject::invokeMethod(this, "getRootItems", Qt::DirectConnection,
                              Q_RETURN_ARG(std::span<const GeneratedExamples::ExampleNode>, roots));
    populateTree(findChild<QTreeWidget*>("treeWidget"), roots, nullptr);
    const QStringList arguments = QCoreApplication::arguments();
    showLoadingProblems(GeneratedExamples::examplesLibrary().problems(),
                        arguments.size() == 2 ? QFileInfo(arguments.at(1)).fileName() : QString());
}

ExamplesBrowserUtility::ExamplesBrowserUtility(GeneratedExamples::ExamplesLibrary& library,
                                               const QStringList& arguments)
    : ExamplesBrowser(nullptr, FromExamplesLibrary{})
{
    populateTree(findChild<QTreeWidget*>("treeWidget"), library.rootNodes(arguments), nullptr);
    showLoadingProblems(library.problems(), arguments.size() == 2 ? QFileInfo(arguments.at(1)).fileName() : QString());
}

QString ExamplesBrowserUtility::appDirPath() { return QString(); }

void ExamplesBrowserUtility::done(int result) { QDialog::done(result); }

// Resources compiled into a static library are registered by hand, outside any namespace.
static void registerProgramIcon() { Q_INIT_RESOURCE(ExamplesProgram); }

bool ExamplesBrowserUtility::installProgramIcon()
{
    registerProgramIcon();
    const QIcon icon(QStringLiteral(":/examples/program.png"));
    if (icon.availableSizes().isEmpty())
        return false;
    QApplication::setWindowIcon(icon);
    return true;
}

bool ExamplesBrowserUtility::installQtTranslations()
{
    return mekvora::installQtTranslations(QStringLiteral("examplesQtTranslations"));
}

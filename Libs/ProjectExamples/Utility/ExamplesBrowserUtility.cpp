#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"

#include "Libs/ProjectExamples/Utility/ExamplesBrowserForm.h"

#include <QCoreApplication>
#include <QFileInfo>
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

bool ExamplesBrowserUtility::installQtTranslations()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    static const QString kName = QStringLiteral("examplesQtTranslations");
    if (application->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(application);
    translator->setObjectName(kName);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

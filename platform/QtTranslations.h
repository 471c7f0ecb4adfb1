// Qt's own texts (dialog buttons, file dialogs) in the program's language, Russian, for every program of
// the set. Header-only, so that only Qt-linked targets that include it depend on Qt.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace mekvora {

// Installs Qt's Russian catalogue on the running application once, as a child named `name`; false when
// there is no application or the catalogue is not installed on this system.
inline bool installQtTranslations(const QString& name)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(application);
    translator->setObjectName(name);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace mekvora

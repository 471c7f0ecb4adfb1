// The offscreen platform with two screens side by side: 1366x768 at (0, 0) and 1920x1080 at (1366, 0). The
// platform reads its screens from a file named in its argument, so this is done before the application is made.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace testscreens {

// Writes the screens' file (one per test program: `tag` and the process) and names it to the platform. The
// platform lists the screens in the order of their names: "first" is the primary, the small one.
inline bool UseTwoOffscreenScreens(const char* tag)
{
    const QString config = QDir::temp().filePath(
        QStringLiteral("mekvora-%1-%2.json").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [
            {"name": "first", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96},
            {"name": "second", "x": 1366, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    return true;
}

}  // namespace testscreens

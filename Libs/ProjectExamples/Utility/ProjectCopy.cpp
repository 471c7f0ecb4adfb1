// The two actions of the examples window: opening an example's documentation and copying its project
// folder to a place the user picks.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"

namespace vd::window {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool openUrl(const QUrl& url)
{
    auto& hook = ExamplesBrowserHooks::current().openUrl;
    return hook ? hook(url) : QDesktopServices::openUrl(url);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    auto& hook = ExamplesBrowserHooks::current().chooseFolder;
    return hook ? hook(parent, caption, start) : QFileDialog::getExistingDirectory(parent, caption, start);
}

QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    auto& hook = ExamplesBrowserHooks::current().message;
    if (hook)
        return hook(parent, icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool copyFile(const QString& from, const QString& to)
{
    auto& hook = ExamplesBrowserHooks::current().copyFile;
    return hook ? hook(from, to) : QFile::copy(from, to);
}

// A name beside target, hidden, that nothing uses yet.
QString freeSibling(const QString& target, const QString& purpose)
{
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString candidate =
            info.absolutePath() + "/." + info.fileName() + "." + purpose + (n ? QString::number(n) : QString());
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool isWithin(const QString& path, const QString& folder) { return path == folder || path.startsWith(folder + "/"); }

}  // namespace

ExamplesBrowserHooks& ExamplesBrowserHooks::current()
{
    static ExamplesBrowserHooks hooks;
    return hooks;
}

void ExamplesBrowser::onOpenDocumentationClicked()
{
    const GeneratedExamples::ExampleMetadata* m = selectedMetadata();
    if (!m)
        return;
    const QString path = appDirPath() + fromView(m->documentation);
    // A path left relative (the metadata file named without its folder) is the current folder's: the desktop's
    // opener gets the full address, since it cannot place a file address without a folder.
    const QString file = QDir::isRelativePath(path) ? QFileInfo(path).absoluteFilePath() : path;
    if (!openUrl(QUrl::fromLocalFile(file)))
        message(this, QMessageBox::Warning, "Ошибка", QString("Не удалось открыть файл %1.").arg(file));
}

void ExamplesBrowser::onDownloadProjectClicked()
{
    const GeneratedExamples::ExampleMetadata* m = selectedMetadata();
    if (!m)
        return;
    // A project folder written with a closing separator, as "." or through ".." is the folder it names, and its
    // name is that folder's: never an empty one, nor "." or ".." (which made the chosen folder itself seem to be
    // in the way, and saved the project in a hidden "._1").
    QString source = appDirPath() + fromView(m->project);
    if (QDir::isRelativePath(source))
        source = QFileInfo(source).absoluteFilePath();
    source = QDir::cleanPath(source);
    const QString chosen = chooseFolder(this, "Выберите папку для сохранения проекта", QDir::homePath());
    if (chosen.isEmpty())
        return;

    QString folderName = QFileInfo(source).fileName();
    QString target = chosen + "/" + folderName;

    // The copy must not land inside what it copies: compared as written and as the file system resolves
    // both (links, "..", doubled separators).
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    const QString canonicalChosen = QFileInfo(chosen).canonicalFilePath();
    const bool inside = isWithin(target, source) || (!canonicalSource.isEmpty() && !canonicalChosen.isEmpty() &&
                                                     isWithin(canonicalChosen + "/" + folderName, canonicalSource));
    if (inside) {
        message(this, QMessageBox::Critical, "Ошибка", "Не удалось сохранить проект.");
        return;
    }

    bool replace = false;
    if (QFileInfo(target).isDir()) {
        const auto answer = message(this, QMessageBox::Question, "Подтверждение",
                                    QString("Папка '%1' уже существует.\n\nПерезаписать существующую папку?\n"
                                            "(Нет - сохранить с новым именем)")
                                        .arg(folderName),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // The folder to be replaced may hold the project itself (picking the folder above the one that
            // holds the example): replacing it would delete what is being copied. A link in the target's
            // place is replaced as a link, and what it leads to is left alone.
            const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
            const bool holdsSource =
                isWithin(source, target) || (!canonicalSource.isEmpty() && !canonicalTarget.isEmpty() &&
                                             isWithin(canonicalSource, canonicalTarget));
            if (holdsSource && !QFileInfo(target).isSymLink()) {
                message(this, QMessageBox::Critical, "Ошибка", "Не удалось сохранить проект.");
                return;
            }
            replace = true;
        } else if (answer == QMessageBox::No) {
            const QString first = target;
            for (int n = 1;; ++n) {
                const QString candidate = QString("%1_%2").arg(first).arg(n);
                if (!QFileInfo(candidate).isDir()) {
                    target = candidate;
                    break;
                }
            }
            folderName = QFileInfo(target).fileName();
        } else {
            return;
        }
    }

    if (copyIntoPlace(source, target, replace))
        message(this, QMessageBox::Information, "Успешно",
                QString("Проект \"%1\" успешно сохранен\nв папке: %2").arg(fromView(m->name), folderName));
    else
        message(this, QMessageBox::Critical, "Ошибка", "Не удалось сохранить проект.");
}

bool ExamplesBrowser::copyIntoPlace(const QString& source, const QString& target, bool replace)
{
    const QString staging = freeSibling(target, "part");
    if (!copyDirectory(source, staging)) {
        QDir(staging).removeRecursively();
        return false;
    }
    QDir dir;
    if (replace && QFileInfo(target).isDir()) {
        const QString old = freeSibling(target, "old");
        if (!dir.rename(target, old)) {
            QDir(staging).removeRecursively();
            return false;
        }
        if (!dir.rename(staging, target)) {
            dir.rename(old, target);
            QDir(staging).removeRecursively();
            return false;
        }
        // A link that stood in the target's place is removed as a link: its folder is not ours to empty.
        if (QFileInfo(old).isSymLink())
            QFile::remove(old);
        else
            QDir(old).removeRecursively();
        return true;
    }
    if (!dir.rename(staging, target)) {
        QDir(staging).removeRecursively();
        return false;
    }
    return true;
}

bool ExamplesBrowser::copyDirectory(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isDir())
        return false;
    QDir targetDir(target);
    if (!targetDir.exists())
        targetDir.mkpath(".");
    if (!QFileInfo(target).isDir())
        return false;

    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString from = entry.absoluteFilePath();
        const QString to = target + "/" + entry.fileName();
        if (entry.isSymLink() && entry.isDir()) {
            // A link to a folder is copied as the link it is: following it could copy the project into
            // itself without end, or pull in whatever it points to.
            std::error_code error;
            const std::filesystem::path link(QFile::encodeName(from).toStdString());
            const auto linkTarget = std::filesystem::read_symlink(link, error);
            if (error)
                return false;
            std::filesystem::create_directory_symlink(linkTarget, QFile::encodeName(to).toStdString(), error);
            if (error)
                return false;
        } else if (entry.isDir()) {
            if (!copyDirectory(from, to))
                return false;
        } else if (!copyFile(from, to)) {
            return false;
        }
    }
    return true;
}

}  // namespace vd::window

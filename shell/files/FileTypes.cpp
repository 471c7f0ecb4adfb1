/*
 * Numeric file type ids are turned into Qt name filters and a dialog kind into a title and a set
 * of ids, and from these a modal file dialog is run. ChooseFileByKind ties it together: kind to
 * ids, ids to filter, dialog to chosen path, and finally the path to the core's code page. An
 * empty result stands both for a cancelled dialog and for a path that code page cannot hold; only
 * the latter is logged.
 */
#include "shell/files/FileTypes.h"

#include <QCheckBox>
#include <QGridLayout>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/EditingServices.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

const std::unordered_map<std::uint32_t, FileTypeInfo>& fileTypeTable()
{
    // Built once, at the first call, and not changed afterwards, so the references fileTypeInfo
    // hands out stay valid.
    static const std::unordered_map<std::uint32_t, FileTypeInfo> table = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"Проект", "*.mlr"},
            {"Типовая модель", "*.mlt"},
            {"Проект с формой", "*.mlf"},
            {"Упакованный проект", "*.mpp"},
            {"Одномерная таблица", "*.tbl"},
            {"Двумерная таблица", "*.tb2"},
            {"Файл XML", "*.xml"},
            {"Файл RGK XML", "*.rgk_xml"},
            {"Файл геометрии CAD", "*.mct"},
            {"Бинарный файл CAD", "*.mbg"},
            {"Редуцированная модель ADAMS", "*.mnf"},
            {"Редуцированная модель Mekvora", "*.mfb"},
            {"Файл JSON", "*.json"},
            {"Результаты расчёта", "*.mcr"},
            {"Свойства грунта", "*.sdb"},
            {"Динамическая библиотека", "*.dll"},
            {"Файл конфигурации Engee", "*.cfg"},
        };
        std::unordered_map<std::uint32_t, FileTypeInfo> built;
        // The id is the row's position counted from 1: "*.mlr" is 1, "*.tbl" 5, "*.cfg" 17. A row
        // inserted in the middle shifts the ids that fileDialogKind and other callers pass; add
        // new rows at the end.
        std::uint32_t id = 1;
        for (const auto& [caption, pattern] : rows)
            built.emplace(id++, FileTypeInfo{QString::fromUtf8(caption), QString::fromUtf8(pattern)});
        return built;
    }();
    return table;
}

const QString kAllFiles = QStringLiteral("Все файлы (*)");

}  // namespace

// An id outside the table, such as 0 or 18, throws std::out_of_range.
const FileTypeInfo& fileTypeInfo(std::uint32_t id) { return fileTypeTable().at(id); }

int fileTypeCount() { return static_cast<int>(fileTypeTable().size()); }

// Gives the whole filter list and the entry to preselect, which has to be one of the list's
// entries character for character.
std::pair<QString, QString> fileTypeFilter(const std::vector<std::uint32_t>& ids)
{
    QString all = kAllFiles;
    if (ids.empty())
        return {all, all};
    if (ids.size() == 1) {
        const FileTypeInfo& row = fileTypeInfo(ids.front());
        const QString selected = QStringLiteral("%1 (%2)").arg(row.caption, row.pattern);
        return {all + QStringLiteral(";;") + selected, selected};
    }
    QString selected = QStringLiteral("Все поддерживаемые файлы (");
    bool first = true;
    for (std::uint32_t id : ids) {
        const FileTypeInfo& row = fileTypeInfo(id);
        all += QStringLiteral(";;%1 (%2)").arg(row.caption, row.pattern);
        if (!first)
            selected += QLatin1Char(' ');
        selected += row.pattern;
        first = false;
    }
    selected += QLatin1Char(')');
    // The combined entry goes in right behind the all-files entry, once its patterns are known.
    // Ids {1, 2} give the order: all files, supported "(*.mlr *.mlt)", "*.mlr", "*.mlt".
    all.insert(kAllFiles.size(), QStringLiteral(";;") + selected);
    return {all, selected};
}

void setFileTypeFilter(QFileDialog& dialog, const std::vector<std::uint32_t>& ids)
{
    const auto [filter, selected] = fileTypeFilter(ids);
    dialog.setNameFilter(filter);
    dialog.selectNameFilter(selected);
}

namespace vd::window {

FileChooser::FileChooser(bool relativeAllowed, QWidget* parent) : QFileDialog(parent, QString(), QString(), QString())
{
    // Only Qt's own dialog has a widget layout the check box can join, so this precedes the
    // layout() call below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setSizeGripEnabled(false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(800, 600);
    start_ = QDir(QString::fromStdString(toUtf8(defaultFileFolder())));
    setDirectory(start_);
    relative_ = new QCheckBox(QStringLiteral("Использовать относительный путь"), this);
    relative_->setEnabled(relativeAllowed);
    relative_->setChecked(relativeAllowed);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(relative_, grid->rowCount(), 1);
    connect(this, &QFileDialog::fileSelected, this, &FileChooser::chooseFile);
}

void FileChooser::chooseFile(const QString& path)
{
    // Relative to the folder the dialog started in, not the one browsed to: from /a/models,
    // /a/data/x.tbl becomes ../data/x.tbl.
    chosen_ = relative_->isChecked() ? start_.relativeFilePath(path) : path;
}

}  // namespace vd::window

std::string QuietCorePathOf(const QString& path)
{
    const std::string utf8 = path.toStdString();
    std::string core = fromUtf8(utf8);
    // The path is converted there and back; a character lost on the way makes the two texts
    // differ, and the answer is empty.
    return toUtf8(core) == utf8 ? core : std::string();
}

std::string CorePathOf(const QString& path)
{
    std::string core = QuietCorePathOf(path);
    // An empty input is no error, so a cancelled dialog passes through without a message.
    if (!core.empty() || path.isEmpty())
        return core;
    logUtf8Message("E: Путь <@1> содержит знаки, которых нет в кодировке программы; файл не открыт");
    addMessageArg(fromUtf8(path.toStdString()));
    flushMessages();
    return {};
}

std::pair<QString, std::vector<std::uint32_t>> fileDialogKind(int kind)
{
    switch (kind) {
    case 1: return {QStringLiteral("Открыть проект"), {1, 2, 3, 4, 9, 8}};
    case 2: {
        std::vector<std::uint32_t> all;
        // The upper bound has to match the number of table rows: a larger one makes fileTypeInfo
        // throw, a smaller one hides the last types.
        for (std::uint32_t id = 1; id <= 17; ++id)
            all.push_back(id);
        return {QString(), all};
    }
    case 3: return {QStringLiteral("Сохранить проект"), {1}};
    case 4: return {QStringLiteral("Сохранить результаты расчёта"), {4}};
    case 5: return {QStringLiteral("Сохранить параметры типовой модели"), {2}};
    case 6: return {QStringLiteral("Сохранить файл MCT"), {9}};
    case 7: return {QStringLiteral("Сохранить файл RGK XML"), {8}};
    default: return {QString(), {}};
    }
}

bool RelativePathsAllowed()
{
    // A relative path needs an open project with a model root and a project path.
    const vdManager_5s* manager = vdManager_5s::Current();
    return manager && dmsObjectStore::Current() && dmsObjectStore::Current()->Root() && !manager->ProjectPath().empty();
}

std::string ChooseFileByKind(std::string_view name, int kind)
{
    // The disabled windows and the modal flag are undone only at the end, so no return may be put
    // in between. A kind outside 1 to 7 shows no dialog and yields an empty path.
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell && shell->WindowHooks().enableWindows)
        shell->WindowHooks().enableWindows(false);
    // The other dialogs of the model see that one is open.
    SetModalFlag(true);
    QString chosen;
    const auto [title, ids] = fileDialogKind(kind);
    if (kind == 2) {
        vd::window::FileChooser chooser(RelativePathsAllowed(), vd::window::frameWidget());
        setFileTypeFilter(chooser, ids);
        CenterFileDialog(chooser);
        if (vdwin::runModal(chooser) == QDialog::Accepted)
            chosen = chooser.chosenPath();
    } else if (kind >= 1 && kind <= 7) {
        QFileDialog dialog(vd::window::frameWidget(), title);
        // Only kind 5 uses the name, as the proposed file; the other kinds here start in the
        // default folder.
        const QString start = kind == 5 && !name.empty() ? QString::fromStdString(toUtf8(name))
                                                         : QString::fromStdString(toUtf8(defaultFileFolder()));
        if (kind == 5 && !name.empty())
            dialog.selectFile(start);
        else
            dialog.setDirectory(start);
        if (kind == 1) {
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without an extension gets the one of the file type saved: a project written as
            // "model" alone could not be opened again.
            if (!ids.empty() && fileTypeInfo(ids.front()).pattern.startsWith(QStringLiteral("*.")))
                dialog.setDefaultSuffix(fileTypeInfo(ids.front()).pattern.mid(2));
        }
        setFileTypeFilter(dialog, ids);
        CenterFileDialog(dialog);
        if (vdwin::runModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
    }
    if (shell && shell->WindowHooks().enableWindows)
        shell->WindowHooks().enableWindows(true);
    SetModalFlag(false);
    return CorePathOf(chosen);
}

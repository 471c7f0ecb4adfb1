/*
 * Carries out the commands that concern the project as a whole. Text crosses a border here: the
 * core's strings are Windows-1251 and Qt's are Unicode, so qtText, fromUtf8 and CorePathOf convert
 * at each crossing. For the copy, CollectProjectFiles turns the objects' file names into one list
 * of absolute paths, which CopyProjectFiles reduces to the files present and hands on with a
 * chosen folder. For the parameter form, modelFormText finds the text that holds the block, and
 * EditModelForm writes the accepted fields into the objects, then verifies and announces them. The
 * position flag lives in the manager, and SetPositionVerification keeps the button of 1421 in step
 * with it.
 */
#include "shell/files/FrameTools.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/writer/ModelTextWriter.h"
#include "project/PathText.h"
#include "project/ProjectFileCopy.h"
#include "project/RestoreResults.h"
#include "project/library/ModelFileText.h"
#include "project/TryParseDouble.h"
#include "project/ui/StandardModelForm.h"
#include "shell/files/FileTypes.h"
#include "shell/files/TypeIcons.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// One string shared by the getter and the setter, built at first use, so it does not depend on the
// order in which static objects are initialised.
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

// Goes through UTF-8 because QString::fromStdString expects it; raw Windows-1251 bytes would turn
// Cyrillic letters into garbage.
QString qtText(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }

// Blanks inside stay: " a b " gives "a b". Text of blanks alone gives an empty string.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

QString ProgramFolder()
{
    // An empty override counts as none, so SetProgramFolder with an empty string brings back the
    // application's own folder.
    return programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
}

void SetProgramFolder(const QString& folder) { programFolderOverride() = folder; }

bool StartProgramBeside(const QString& name, const QStringList& arguments)
{
    const QString program = ProgramFolder() + QLatin1Char('/') + name;
    const QFileInfo info(program);
    // True means that the process was started, not that it finished or succeeded: it is detached
    // and nobody waits for it.
    if (info.isFile() && info.isExecutable() && QProcess::startDetached(program, arguments))
        return true;
    logUtf8Message("E: Не удалось запустить программу <@1>: файл не найден или не запускается");
    // The argument fills <@1> of the message logged just before, so the two calls must stay
    // together and in this order.
    addMessageArg(fromUtf8(QDir::toNativeSeparators(program).toStdString()));
    flushMessages();
    return false;
}

bool LaunchShapeBridge()
{
    return StartProgramBeside(QStringLiteral("ShapeBridge"), {ProgramFolder(), QDir::currentPath()});
}

bool OpenExamplesBrowser()
{
    // The window deletes itself when closed; it is centred on the screen that holds the frame's centre.
    QWidget* frame = vd::window::frameWidget();
    auto* browser = new vd::window::ExamplesBrowser(frame);
    // Without a frame the point is (0, 0), and the screen that contains the origin is taken.
    const QPoint centre = frame ? frame->frameGeometry().center() : QPoint();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(centre)) {
            // Shifts the window by the distance between the two centres: with the screen's at
            // (960, 540) and the window's at (400, 300) it moves by (560, 240). When no screen
            // holds the point, the window is not moved.
            browser->move(browser->pos() + screen->geometry().center() - browser->frameGeometry().center());
            break;
        }
    browser->show();
    return true;
}

void RecoverResults()
{
    const std::vector<std::string>& recent = PathSettings::instance().recent_files;
    const std::string start = recent.empty() ? std::string() : recent.back();
    const std::string path = ChooseFileByKind(start, 1);
    std::optional<std::string> restored;
    // The optional stays empty when the restoring fails; when it holds a value, that is the path
    // of the rebuilt file, shown in the message.
    if (!path.empty())
        restored = RestoreResults(path);
    if (restored) {
        logUtf8Message("I: Результаты успешно восстановлены. \nПолученный файл с восстановленными результатами: <@1>");
        addMessageArg(*restored);
    } else {
        logUtf8Message("I: Файл результатов <@1> не удалось восстановить");
        addMessageArg(path);
    }
    showQtMessageBox(0, vd::window::frameWidget());
    flushMessages();
}

ProjectFileList CollectProjectFiles(const dmsObjectStore& store, const std::string& projectFile)
{
    namespace fs = std::filesystem;
    ProjectFileList list;
    std::set<fs::path> seen;
    const fs::path projectPath = projectstorage::AnsiToPath(projectFile);
    const fs::path projectFolder = projectPath.parent_path();
    // A relative name is read against the folder of the model file that names it: a sub-model read from
    // another folder names its files from there.
    auto add = [&](const std::string& text, const fs::path& folder) {
        // An empty name or one that begins with ':' gets no record, neither as present nor as
        // missing.
        if (text.empty() || text.front() == ':')
            return;
        fs::path path = projectstorage::AnsiToPath(text);
        if (path.is_relative())
            path = folder / path;
        // Normalised before the duplicate test, so that "sub/../a.dat" and "a.dat" in one folder
        // count once. This works on the text alone, so it also serves files that do not exist;
        // links are not resolved.
        path = path.lexically_normal();
        if (!seen.insert(path).second)
            return;
        std::error_code error;
        // With the error code, a path that cannot be examined counts as not existing instead of
        // throwing. The record is kept either way, since the missing files are asked about later.
        list.files.push_back({projectstorage::PathToAnsi(path), fs::is_regular_file(path, error)});
    };
    add(projectFile, projectFolder);
    for (dmsPassport* object : store.objectList.ToVector()) {
        // The root's own file is already in the list as projectFile.
        if (!object || object == static_cast<dmsPassport*>(store.Root()))
            continue;
        std::vector<std::string> names;
        object->GetFileNames(names);
        if (names.empty())
            continue;
        // The model file that holds the object: its nearest owning model read from a file of its own.
        fs::path folder = projectFolder;
        // The search starts at the owner, not at the object: a sub-model's own file name is read
        // against the folder of the model that includes it, while names given inside the sub-model
        // are read against the sub-model's folder. With no such owner the project's folder
        // remains.
        for (const dmsPassport* owner = object->GetOwner(); owner; owner = owner->GetOwner()) {
            const auto* holder = owner->IsKindOf(4) ? dynamic_cast<const assembly*>(owner) : nullptr;
            if (holder && !holder->sourcePath.empty()) {
                folder = projectstorage::AnsiToPath(holder->sourcePath).parent_path();
                break;
            }
        }
        for (const auto& name : names)
            add(name, folder);
    }
    list.baseFolder = CommonBaseFolder(list.files);
    return list;
}

void CopyProjectFiles()
{
    vdManager_5s* manager = vdManager_5s::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!manager || !manager->Store() || !shell)
        return;
    const ProjectFileList list = CollectProjectFiles(*manager->Store(), manager->ProjectPath());
    // Also passed to CopyProjectFileList, so the questions asked during the copying use the same
    // message texts and caption as those asked here.
    const CopyQuestion ask = [shell](int id, const std::string& argument, unsigned style) {
        std::string text;
        shell->LoadMessage(id, text, argument);
        return vdShell_0E::MessageBoxWithCaption(text, style, 495);
    };
    // The missing files are asked about before the folder is chosen.
    ProjectFileList present = list;
    // Gathers all missing paths for a single question, for example "a.dat,\nb.dat", rather than
    // asking once for each file.
    std::string missing;
    for (const auto& record : list.files) {
        if (record.exists)
            continue;
        missing += missing.empty() ? "" : ",\n";
        missing += record.path;
    }
    // Cancel shows message 498 and ends before any folder is asked for; any other answer goes on
    // with the files that exist.
    if (!missing.empty() && ask(511, missing, kBoxIconWarning | kBoxOkCancel) == kAnswerCancel) {
        ask(498, {}, kBoxIconError | kBoxOk);
        return;
    }
    // Just the records are dropped: baseFolder stays the one computed over the full list, missing
    // files included.
    std::erase_if(present.files, [](const ProjectFileRecord& record) { return !record.exists; });
    std::string title;
    shell->LoadMessage(497, title);
    QFileDialog chooser(vd::window::frameWidget(), qtText(title));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    chooser.setDirectory(qtText(defaultFileFolder()));
    CenterFileDialog(chooser);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // A folder name the core's code page cannot hold would become another folder's name: it is refused (and said).
    const std::string target = CorePathOf(chooser.selectedFiles().front());
    if (target.empty())
        return;
    CopyProjectFileList(present, target, ask);
}

namespace {

// The model's own text: the written model when it carries the parameter block, else its file's text (the
// writer writes no comments, and the block lives in comments).
std::string modelFormText(assembly& model, bool written)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdManager_5s* manager = vdManager_5s::Current();
    std::string text;
    // HasModelForm passes false to spare the writing of the whole model, and then the file alone
    // decides. After a failed write the text is cleared, so that half a model is not searched or
    // returned.
    if (written && !modeltext::WriteModelText(text, model, false))
        text.clear();
    if (FindParameterBlock(text))
        return text;
    // The root's file is the project path kept by the manager; a sub-model's is its own
    // sourcePath.
    const bool isRoot = store && &model == store->Root();
    const std::string file = isRoot && manager ? manager->ProjectPath() : model.sourcePath;
    ModelFileText source;
    if (!file.empty() && ReadModelFileText(source, file))
        return std::string(source.text);
    // Reached when there is no file or it cannot be read: the result is the written text without a
    // block, or an empty string.
    return text;
}

}  // namespace

bool HasModelForm(assembly* model)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!model)
        model = store ? store->Root() : nullptr;
    if (!model)
        return false;
    // The menus ask often: the answer of a file is kept until the file changes.
    vdManager_5s* manager = vdManager_5s::Current();
    const bool isRoot = store && model == store->Root();
    // Must name the same file as modelFormText reads; otherwise the kept answer would belong to
    // another text.
    const std::string file = isRoot && manager ? manager->ProjectPath() : model->sourcePath;
    struct Known {
        std::string file;
        std::filesystem::file_time_type time;
        bool hasForm = false;
    };
    // Holds a single file: asking about two models in turn reads the text anew each time.
    static Known known;
    std::error_code error;
    // When the time cannot be had, as for an empty or missing path, the kept answer is neither
    // used nor replaced. Times are compared for equality, so an older file put in place also leads
    // to a new reading.
    const auto time = std::filesystem::last_write_time(projectstorage::AnsiToPath(file), error);
    if (!file.empty() && !error && known.file == file && known.time == time)
        return known.hasForm;
    const bool hasForm = FindParameterBlock(modelFormText(*model, false)).has_value();
    if (!file.empty() && !error)
        known = {file, time, hasForm};
    return hasForm;
}

bool EditModelForm(assembly* model)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!model)
        model = store ? store->Root() : nullptr;
    if (!model || !manager)
        return false;
    // Asks for the written model first, so that the form starts from the current state of the
    // objects where the written text carries the block.
    const std::string text = modelFormText(*model, true);
    vd::window::StandardModelForm form(vd::window::frameWidget());
    form.setModelText(text);
    if (vdwin::runModal(form) != QDialog::Accepted)
        return false;
    bool refused = false;
    // Verification waits until all fields are stored. Checked one by one inside the loop, an
    // object that depends on two parameters would be seen with one new value and one old.
    std::vector<dmsPassport*> changed;
    for (const StandardModelParameter& field : form.parameters) {
        dmsPassport* object = model->FindChild(fromUtf8(field.name));
        if (!object)
            continue;
        const std::string value = trimmed(fromUtf8(field.value));
        // A field is applied when its kind, the object's type and its method code all agree; any
        // other combination leaves the object as it is, without a message.
        if (field.kind == 2 && object->TypeCode() == typecode::SCALAR && object->MethodCode() == 5) {
            double number = 0;
            if (!TryParseDouble(value, number)) {
                // A field that is no number is no value: the scalar keeps its own.
                logUtf8Message("E: Значение <@1> параметра <@2> не является числом; параметр не изменён");
                addMessageArg(value);
                addMessageArg(fromUtf8(field.name));
                refused = true;
                continue;
            }
            // The number is typed in the unit the form shows beside it; the scalar holds it in SI.
            if (!field.unit.empty())
                number = convertToSI(fromUtf8(field.unit), number);
            // The number is in SI by now: 25 typed beside millimetres arrives as 0.025. Text that
            // is no number has left the loop earlier and is never converted.
            if (auto* scalar = dynamic_cast<dmsScalar*>(object)) {
                scalar->SetValue(number);
                changed.push_back(scalar);
            }
        } else if (field.kind == 3 && object->TypeCode() == typecode::STRING && object->MethodCode() == 4511) {
            // The text sits in parameter 1 of the string object, but the object itself goes into
            // the list, because it is what the store verifies and the windows know.
            if (auto* text = dynamic_cast<dmsStringDef*>(object->GetParamRaw(1))) {
                text->SetText(value);
                changed.push_back(object);
            }
        }
    }
    // Each changed object is checked again with everything that depends on it; the windows follow.
    for (dmsPassport* object : changed) {
        if (store)
            store->VerifyChangedObject(object, true);
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
    }
    // One box after the loop, however many fields were refused; the accepted ones are already in
    // place by then.
    if (refused)
        showQtMessageBox(0, vd::window::frameWidget());
    flushMessages();
    manager->SetModified(true);
    return true;
}

bool PositionVerification(const vdManager_5s& manager) { return manager.positionVerification; }

void SetPositionVerification(vdManager_5s& manager, bool on)
{
    // The warning belongs to the change from off to on: setting a flag that is already on, or
    // clearing it, stays quiet. It does not stop the change.
    if (on && !manager.positionVerification && IsModelFixedOrRunning())
        if (vdShell_0E* shell = vdShell_0E::Instance()) {
            std::string text;
            shell->LoadMessage(335, text);
            vdShell_0E::ShowMessage(text, kBoxIconWarning, 0);
        }
    // The button is set here as well because the follower in the command setup reacts to a change
    // of project, not to a change of the flag.
    manager.positionVerification = on;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->CheckCommandButton(1421, on);
}

void TogglePositionVerification()
{
    vdManager_5s* manager = vdManager_5s::Current();
    // Goes through the setter, so the warning and the button's check work the same as from the
    // dialog.
    if (manager && manager->Store())
        SetPositionVerification(*manager, !manager->positionVerification);
}

void EditPositionVerification()
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager || !manager->Store())
        return;
    QDialog dialog(vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("POSVERIFY"));
    dialog.setWindowTitle(QStringLiteral("Проверка положения"));
    // The dialog lives on the stack and owns its layout and widgets as their parent; Qt deletes
    // them with it, so nothing here is freed by hand.
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QCheckBox(QStringLiteral("Проверять положение"), &dialog);
    box->setObjectName(QStringLiteral("100"));
    box->setChecked(manager->positionVerification);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("200"));
    auto* counter = new QLabel(QStringLiteral("0"), &dialog);
    counter->setObjectName(QStringLiteral("300"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    layout->addWidget(box);
    layout->addWidget(list);
    layout->addWidget(counter);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    // A picked entry of the list is mirrored as the selection of its object in the other windows.
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, [](QListWidgetItem* item) {
        // Qt reports a null item when the list loses its current entry, for example when it is
        // cleared.
        if (!item)
            return;
        // The object's address is expected as a number under UserRole; an item without that data
        // reads as 0 and announces nothing.
        if (auto* object = reinterpret_cast<dmsPassport*>(item->data(Qt::UserRole).value<quintptr>()))
            if (vdShell_0E* shell = vdShell_0E::Instance())
                shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(object));
    });
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return;
    // The flag is compared as it stands after the dialog, and the setter runs just when the box
    // differs from it; leaving the dialog without OK has already returned above.
    if (box->isChecked() != manager->positionVerification)
        SetPositionVerification(*manager, box->isChecked());
}

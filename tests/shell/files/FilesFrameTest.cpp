// Project files and start on the real frame, offscreen: the open command through the chooser, the welcome
// dialog, drops, reload and update, forms, the programs beside ours, recovery and position verification.
// Project folders carry Cyrillic letters and blanks; every dialog is answered through the modal hook.
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

#include "FrameFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QScreen>
#include <QUrl>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <thread>

#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/language/saFile.h"
#include "model/sources/ModelSource.h"
#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/ui/StandardModelForm.h"
#include "shell/FrameCommands.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/files/DropTargets.h"
#include "shell/files/FilesCommands.h"
#include "shell/files/FileTypes.h"
#include "shell/files/FrameTools.h"
#include "shell/files/ModelReload.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/platform/WindowedStart.h"
#include "shell/CommandLine.h"
#include "shell/vdManager_5s.h"

namespace fs = std::filesystem;

namespace {

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double scalarValue(const char* name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* object = store && store->Root() ? store->Root()->FindChild(name) : nullptr;
    double value = -1;
    if (auto* variable = dynamic_cast<dmsBaseVariable*>(object))
        variable->Value(value);
    return value;
}

// A drop as the window system delivers it: the drag enters (and is accepted or not), then the drop.
bool dropFiles(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QUrl urlOf(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

// A drop at a point of a window, delivered as the window system and Qt deliver it: to the widget under the
// point, or the nearest of its parents that takes drops; nothing when none of them does.
bool dropAt(QWidget* window, QPoint point, const QList<QUrl>& urls)
{
    QWidget* target = window->childAt(point);
    if (!target)
        target = window;
    while (target && !target->isWindow() && !target->acceptDrops())
        target = target->parentWidget();
    if (!target || !target->acceptDrops())
        return false;
    const QPoint local = target->mapFrom(window, point);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(local), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

const char* kFormModel = "set modelName = \"form\";\n"
                         "set units = SI;\n"
                         "//{\n"
                         "// Рама\n"
                         "scalar mass \"Масса\" = 120 [kg];\n"
                         "scalar count \"Число\" = 4;\n"
                         "scalar len \"Длина\" = 260 [mm];\n"
                         "scalar way \"Путь\" = 2 [km];\n"
                         "//}\n"
                         "scalar twice = 2 * count;\n";

// Answers the standard model form: each field named takes the text given for it, and the form is accepted.
std::function<int(QDialog&)> AcceptFormTyping(std::vector<std::pair<std::string, std::string>> typed)
{
    return [typed](QDialog& dialog) {
        auto* form = qobject_cast<vd::window::StandardModelForm*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        for (StandardModelParameter& field : form->parameters)
            for (const auto& [name, text] : typed)
                if (field.name == name)
                    field.value = text;
        return int(QDialog::Accepted);
    };
}

class FilesFrameTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        InstallFilesCommands();
        folder = dir.path() / "Проекты и модели" / "папка 1";
        fs::create_directories(folder);
        PathSettings::instance().recent_files.clear();
        // Dialogs of files go to the answer the test sets; boxes are counted as before.
        vdwin::setModalHook([this](QDialog& dialog) { return answer(dialog); });
    }

    void TearDown() override
    {
        SetProgramFolder({});
        VisualSettings::instance().welcome_show = true;
        FrameFixture::TearDown();
    }

    int answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(boxAnswer);
        }
        if (qobject_cast<vd::window::FileChooser*>(&dialog))
            return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            fileDialogs.push_back(files->windowTitle());
            if (chosen.empty())
                return QDialog::Rejected;
            files->selectFile(QString::fromStdString(chosen.string()));
            return QDialog::Accepted;
        }
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    // A model file in the test's Cyrillic folder.
    fs::path writeModel(const char* name, const std::string& text)
    {
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    fs::path copyExample(const char* name)
    {
        const fs::path file = folder / name;
        fs::copy_file(fs::path(MEKVORA_EXAMPLES) / name, file, fs::copy_options::overwrite_existing);
        return file;
    }
    static std::string core(const fs::path& file) { return projectstorage::PathToAnsi(file); }

    fs::path folder;
    fs::path chosen;
    std::vector<QString> fileDialogs;
    std::function<int(QDialog&)> onDialog;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
};

TEST_F(FilesFrameTest, OpenThroughTheChooserKeepsTheCyrillicPathByteForByte)
{
    const fs::path file = copyExample("pendulum.mlr");
    // Cancel: nothing opens.
    frame->action(1101)->trigger();
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs.back(), QStringLiteral("Открыть проект"));
    EXPECT_EQ(vdManager_5s::Current(), nullptr);

    chosen = file;
    frame->action(1101)->trigger();
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->projectFileText, core(file));
    EXPECT_EQ(toUtf8(manager->projectFileText), file.string());
    // The recent files keep it, also through the settings file (a restart reads it back).
    manager->SaveProject(true);
    ASSERT_FALSE(PathSettings::instance().recent_files.empty());
    EXPECT_EQ(PathSettings::instance().recent_files.back(), core(file));
    const fs::path settings = dir.path() / "PathSettings.json";
    ASSERT_TRUE(PathSettings::instance().saveTo(settings));
    PathSettings reread;
    reread.loadFrom(settings);
    ASSERT_FALSE(reread.recent_files.empty());
    EXPECT_EQ(reread.recent_files.back(), core(file));
}

// The open dialog offers templates and autosave texts (.mlt) beside projects: a chosen one opens, as the model
// reader reads it; a file of no model kind is refused with the reader's message, not in silence.
TEST_F(FilesFrameTest, TheOpenDialogOpensEveryKindItOffers)
{
    const fs::path source = copyExample("pendulum.mlr");
    const fs::path kept = folder / "маятник_2027.01.02-05.30.00.mlt";
    fs::copy_file(source, kept);
    chosen = kept;
    frame->action(1101)->trigger();
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(kept));
    EXPECT_NE(vdManager_5s::Current()->Store()->Root()->FindChild("hinge"), nullptr);
    ASSERT_TRUE(CloseCurrentProject());

    const fs::path text = writeModel("заметки.txt", "scalar a = 1;\n");
    chosen = text;
    frame->action(1101)->trigger();
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_NE(OutputText().find("не является агрегатом"), std::string::npos) << OutputText();
}

// Opening a file makes it the newest recent file, without saving; the next file dialog starts in its folder.
TEST_F(FilesFrameTest, AnOpenedFileIsTheNewestRecentFileAndTheDialogsStartBesideIt)
{
    const fs::path file = copyExample("pendulum.mlr");
    ASSERT_TRUE(PathSettings::instance().recent_files.empty());
    chosen = file;
    frame->action(1101)->trigger();
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    ASSERT_FALSE(PathSettings::instance().recent_files.empty());
    EXPECT_EQ(PathSettings::instance().recent_files.back(), core(file));
    QString started;
    onDialog = nullptr;
    chosen.clear();
    vdwin::setModalHook([&started](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog))
            started = files->directory().absolutePath();
        return int(QDialog::Rejected);
    });
    frame->action(1101)->trigger();
    EXPECT_EQ(started.toStdString(), folder.string());
}

TEST_F(FilesFrameTest, APathWithCharactersTheProgramCannotKeepIsRefusedNotMangled)
{
    // The same model under a name with letters outside the program's code page, and under that name with
    // those letters dropped: opening the first must never open the second.
    const fs::path file = copyExample("pendulum.mlr");
    const fs::path foreign = folder / "модель_文件.mlr";
    const fs::path mangled = folder / "модель_.mlr";
    fs::copy_file(file, foreign);
    fs::copy_file(file, mangled);
    chosen = foreign;
    frame->action(1101)->trigger();
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_NE(OutputText().find("нет в кодировке программы"), std::string::npos);
    InstallFrameDropTarget(frame);
    frame->show();
    dropFiles(frame, {urlOf(foreign)});
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
}

TEST_F(FilesFrameTest, TheFrameChooserOfEveryKind)
{
    setFileChooserHook(nullptr);
    InstallFilesCommands();
    chosen = folder / "выбор.mlr";
    EXPECT_EQ(shell->ChooseFile({}, {}, 3), core(chosen));
    EXPECT_EQ(fileDialogs.back(), QStringLiteral("Сохранить проект"));
    // Kind 8 shows nothing.
    const std::size_t shown = fileDialogs.size();
    EXPECT_EQ(shell->ChooseFile({}, {}, 8), "");
    EXPECT_EQ(fileDialogs.size(), shown);
    // Kind 2 is the chooser; without a project file its box is greyed and the path absolute.
    bool greyed = false;
    onDialog = [&](QDialog& dialog) {
        auto* chooser = qobject_cast<vd::window::FileChooser*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        greyed = !chooser->relativeBox()->isEnabled();
        chooser->chooseFile(QString::fromStdString(chosen.string()));
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(shell->ChooseFile({}, {}, 2), core(chosen));
    EXPECT_TRUE(greyed);
}

TEST_F(FilesFrameTest, ANameTypedWithoutExtensionIsSavedWithTheExtensionOfItsKind)
{
    // The user types a project's name alone into the save dialog: the file gets the kind's extension, so that
    // the program opens it again; a name with an extension of its own keeps it, and the open dialog adds none.
    setFileChooserHook(nullptr);
    InstallFilesCommands();
    struct Case {
        int kind;
        const char* typed;
        const char* saved;
    };
    for (const Case& c : {Case{3, "маятник", "маятник.mlr"}, Case{4, "маятник", "маятник.mpp"},
                          Case{3, "маятник.mlr", "маятник.mlr"}, Case{3, "версия.2", "версия.2"}}) {
        chosen = folder / c.typed;
        EXPECT_EQ(shell->ChooseFile({}, {}, c.kind), core(folder / c.saved)) << c.kind << " " << c.typed;
    }
    const fs::path existing = copyExample("pendulum.mlr");
    chosen = existing;
    EXPECT_EQ(shell->ChooseFile({}, {}, 1), core(existing));

    // A new project saved so opens again from the recent list.
    ASSERT_TRUE(NewProjectFromMenu());
    chosen = folder / "новый маятник";
    frame->OnFrameCommand(1104);
    const fs::path written = folder / "новый маятник.mlr";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(folder / "новый маятник"));
    ASSERT_TRUE(CloseCurrentProject());
    frame->OnFrameCommand(1131);
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(written));
}

TEST_F(FilesFrameTest, WelcomeListsRecentProjectsAndOpensTheChosenOne)
{
    const fs::path first = copyExample("pendulum.mlr");
    const fs::path second = copyExample("fourbar.mlr");
    const fs::path gone = folder / "удалённый.mlr";
    PathSettings::instance().recent_files = {core(first), core(gone), core(second)};
    VisualSettings::instance().welcome_open_on_select = false;
    auto* dialog = new vd::window::WelcomeDialog(nullptr);
    QComboBox* list = dialog->form().file_list;
    ASSERT_EQ(list->count(), 2);  // the deleted file is left out, newest first
    EXPECT_EQ(list->itemText(0).toStdString(), second.string());
    EXPECT_EQ(list->itemText(1).toStdString(), first.string());
    list->setCurrentIndex(1);
    EXPECT_EQ(vdManager_5s::Current(), nullptr);  // choosing alone opens nothing while open_on_select is off
    QTest::mouseClick(dialog->form().button_open, Qt::LeftButton);
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(first));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QApplication::processEvents();
    VisualSettings::instance().welcome_open_on_select = true;

    // With check_exist off the deleted file is listed too.
    VisualSettings::instance().welcome_check_exist = false;
    auto* all = new vd::window::WelcomeDialog(nullptr);
    EXPECT_EQ(all->form().file_list->count(), 3);
    all->reject();
    VisualSettings::instance().welcome_check_exist = true;
}

TEST_F(FilesFrameTest, WelcomeCreatesANewProjectOfFourObjectsAlsoFromABlankText)
{
    auto* dialog = new vd::window::WelcomeDialog(nullptr);
    dialog->form().file_list->setEditText(QStringLiteral("   "));
    QTest::mouseClick(dialog->form().button_open, Qt::LeftButton);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->Store(), nullptr);
    // The root and its three parameters, besides the default objects every model holds (internal, the root's own).
    assembly* root = manager->Store()->Root();
    ASSERT_NE(root, nullptr);
    std::size_t own = 0;
    for (dmsPassport* object : manager->Store()->objectList.ToVector())
        if (!(object->IsInternal() && object->GetOwner() == root) || object == root->GetParamRaw(1))
            ++own;
    EXPECT_EQ(own, 4u);
    EXPECT_NE(root->FindChild("comDynamics"), nullptr);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(FilesFrameTest, WelcomeBrowsesDropsAndRemembersItsBox)
{
    const fs::path file = copyExample("pendulum.mlr");
    auto* browse = new vd::window::WelcomeDialog(nullptr);
    chosen = file;
    QTest::mouseClick(browse->form().button_browse, Qt::LeftButton);
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(file));
    ASSERT_TRUE(CloseCurrentProject());

    // A dropped project opens; a web address does nothing.
    auto* drop = new vd::window::WelcomeDialog(nullptr);
    drop->show();
    dropFiles(drop, {QUrl(QStringLiteral("https://example.org/a.mlr"))});
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    dropFiles(drop, {urlOf(file), QUrl::fromLocalFile(QStringLiteral("/nowhere/второй.mlr"))});
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(file));

    // Unchecking the box keeps the dialog away at the next start; the width is kept.
    auto* closing = new vd::window::WelcomeDialog(nullptr);
    closing->resize(640, closing->height());
    closing->form().do_show->setChecked(false);
    closing->reject();
    EXPECT_FALSE(VisualSettings::instance().welcome_show);
    EXPECT_EQ(VisualSettings::instance().welcome_width, 640);
    bool shown = false;
    onDialog = [&](QDialog&) { return shown = true, int(QDialog::Rejected); };
    EXPECT_FALSE(ShowWelcomeDialog());
    EXPECT_FALSE(shown);
    VisualSettings::instance().welcome_show = true;
    EXPECT_TRUE(ShowWelcomeDialog());
    EXPECT_TRUE(shown);
    QApplication::processEvents();
}

TEST_F(FilesFrameTest, EnterAfterAPathTypedIntoTheWelcomeListOpensThatProjectAlone)
{
    // The user types the path of a project into the list and presses Enter: that project opens, and no new
    // empty project is made beside it by the default button.
    const fs::path file = copyExample("pendulum.mlr");
    for (const bool openOnSelect : {true, false}) {
        VisualSettings::instance().welcome_open_on_select = openOnSelect;
        auto* dialog = new vd::window::WelcomeDialog(nullptr);
        dialog->show();
        QApplication::processEvents();
        QComboBox* list = dialog->form().file_list;
        QApplication::setActiveWindow(dialog);
        list->setFocus();
        list->setEditText(QString::fromStdString(file.string()));
        // The key goes where a pressed key goes: to the widget that has the focus (the list itself, whose
        // text field only takes what the list hands it).
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << openOnSelect;
        QTest::keyClick(focused, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(shell->DocumentCount(), 1u) << openOnSelect;
        ASSERT_NE(vdManager_5s::Current(), nullptr) << openOnSelect;
        EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(file)) << openOnSelect;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << openOnSelect;
        ASSERT_TRUE(CloseCurrentProject());
        QApplication::processEvents();
    }
    VisualSettings::instance().welcome_open_on_select = true;
}

TEST_F(FilesFrameTest, ProjectFilesAreCopiedOnlyIntoTheFolderChosen)
{
    // A folder whose name the core's code page cannot hold is not taken for its shortened name ("café" is not
    // "caf", which lies beside it): nothing is copied, the output window says why.
    const fs::path file = copyExample("pendulum.mlr");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    const fs::path plain = dir.path() / "копия";
    const fs::path accented = dir.path() / "café";
    const fs::path shortened = dir.path() / "caf";
    for (const fs::path& made : {plain, accented, shortened})
        fs::create_directories(made);
    chosen = plain;
    frame->OnFrameCommand(1124);
    EXPECT_TRUE(fs::exists(plain / "pendulum.mlr"));
    boxes.clear();
    chosen = accented;
    frame->OnFrameCommand(1124);
    EXPECT_TRUE(fs::is_empty(shortened));
    EXPECT_TRUE(fs::is_empty(accented));
    EXPECT_NE(OutputText().find("содержит знаки, которых нет в кодировке программы"), std::string::npos)
        << OutputText();
}

TEST_F(FilesFrameTest, AWelcomeWidthKeptFromAWiderScreenIsNarrowedToTheScreen)
{
    // The width saved on a wide monitor would put the list and the buttons beyond a smaller screen.
    frame->show();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    for (const int saved : {500, room.width() + 1500}) {
        VisualSettings::instance().welcome_width = saved;
        auto* dialog = new vd::window::WelcomeDialog(frame);
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(room.contains(dialog->frameGeometry()))
            << saved << ": " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        if (saved < room.width()) {
            EXPECT_EQ(dialog->width(), saved);
        }
        for (QWidget* widget : std::initializer_list<QWidget*>{dialog->form().file_list, dialog->form().button_browse,
                                                               dialog->form().button_create})
            EXPECT_TRUE(room.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())))
                << saved << " " << widget->objectName().toStdString();
        dialog->reject();
        QApplication::processEvents();
    }
    VisualSettings::instance().welcome_width = 500;
}

TEST_F(FilesFrameTest, AVeryLongRecentPathKeepsTheWelcomeDialogAndItsButtonsOnTheScreen)
{
    // A project deep in folders of long names: its path, listed first, is far wider than the screen. The list
    // must not widen the dialog for it, or the buttons beside and below the list go beyond the screen.
    fs::path deep = folder;
    for (int i = 1; i <= 8; ++i)
        deep /= "очень_длинное_имя_папки_проекта_номер_" + std::to_string(i);
    fs::create_directories(deep);
    const fs::path file = deep / "модель.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file);
    PathSettings::instance().recent_files = {core(file)};
    frame->show();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    auto* dialog = new vd::window::WelcomeDialog(frame);
    ASSERT_EQ(dialog->form().file_list->count(), 1);
    ASSERT_GT(dialog->form().file_list->fontMetrics().horizontalAdvance(dialog->form().file_list->itemText(0)),
              room.width());
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(dialog->width(), 500);
    EXPECT_TRUE(room.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " " << dialog->frameGeometry().width()
        << "x" << dialog->frameGeometry().height();
    for (QWidget* widget : std::initializer_list<QWidget*>{dialog->form().button_open, dialog->form().button_browse,
                                                           dialog->form().button_create})
        EXPECT_TRUE(room.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())))
            << widget->objectName().toStdString();
    // The whole path is still what the list holds and what the open button opens.
    EXPECT_EQ(dialog->form().file_list->currentText().toStdString(), file.string());
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(VisualSettings::instance().welcome_width, 500);
}

TEST_F(FilesFrameTest, TheWelcomeDialogOpensWithTheFocusOnItsCreateButton)
{
    // Enter at once makes the new project, as the default button says, also when recent projects are listed
    // (the list would otherwise take the focus and Enter would open the newest of them).
    const fs::path file = copyExample("pendulum.mlr");
    for (const bool listed : {false, true}) {
        PathSettings::instance().recent_files.clear();
        if (listed)
            PathSettings::instance().recent_files = {core(file)};
        auto* dialog = new vd::window::WelcomeDialog(nullptr);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QApplication::processEvents();
        EXPECT_EQ(dialog->form().file_list->count(), listed ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget(), dialog->form().button_create)
            << listed << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("none"));
        dialog->reject();
        QApplication::processEvents();
    }
}

TEST_F(FilesFrameTest, AFailedOpenFromTheWelcomeDialogLeavesNoProject)
{
    const fs::path broken = writeModel("сломанный.mlr", "scalar a = ;;; (\n");
    auto* dialog = new vd::window::WelcomeDialog(nullptr);
    dialog->openProject(QString::fromStdString(broken.string()));
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

class WelcomeScreens : public FilesFrameTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(WelcomeScreens, PicturesOfTheWelcomeDialogAndTheChooser)
{
    const QSize size = GetParam();
    frame->resize(size);
    frame->show();
    PathSettings::instance().recent_files = {core(copyExample("pendulum.mlr"))};
    auto* dialog = new vd::window::WelcomeDialog(frame);
    dialog->show();
    QApplication::processEvents();
    const auto out = screensFolder();
    fs::create_directories(out);
    const std::string suffix = std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
    const QImage welcome = dialog->grab().toImage();
    EXPECT_FALSE(welcome.isNull());
    EXPECT_TRUE(welcome.save(QString::fromStdString((out / ("welcome-" + suffix)).string())));
    EXPECT_EQ(dialog->height(), 95);
    // No text is cut: each widget is at least as wide as its size hint asks.
    for (QWidget* widget : std::initializer_list<QWidget*>{dialog->form().do_show, dialog->form().button_create}) {
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
        EXPECT_TRUE(dialog->rect().contains(widget->geometry())) << widget->objectName().toStdString();
    }
    std::set<QRgb> colours;
    for (int y = 0; y < welcome.height(); y += 3)
        for (int x = 0; x < welcome.width(); x += 3)
            colours.insert(welcome.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    dialog->reject();

    vd::window::FileChooser chooser(true, frame);
    setFileTypeFilter(chooser, fileDialogKind(2).second);
    chooser.show();
    QApplication::processEvents();
    const QImage picture = chooser.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(800, 600));
    EXPECT_TRUE(picture.save(QString::fromStdString((out / ("file-chooser-" + suffix)).string())));
    QCheckBox* box = chooser.relativeBox();
    EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_TRUE(chooser.rect().contains(box->geometry()));
    chooser.hide();
}

INSTANTIATE_TEST_SUITE_P(Screens, WelcomeScreens, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST_F(FilesFrameTest, DropsOnTheFrameAndOnAMonitor)
{
    InstallFrameDropTarget(frame);
    frame->show();
    const fs::path file = copyExample("pendulum.mlr");
    const fs::path text = writeModel("заметки.txt", "x");
    auto dropOn = [](QWidget* target, const std::vector<fs::path>& files) {
        QList<QUrl> urls;
        for (const auto& f : files)
            urls << urlOf(f);
        return dropFiles(target, urls);
    };
    EXPECT_FALSE(dropOn(frame, {text}));
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    dropOn(frame, {file});
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(file));
    // The project that is open already, and any project while the model is fixed, are refused at the drag.
    EXPECT_FALSE(FrameTakesDrop(core(file)));
    const fs::path second = copyExample("fourbar.mlr");
    EXPECT_TRUE(FrameTakesDrop(core(second)));
    ASSERT_TRUE(EnterResearchMode());
    EXPECT_FALSE(FrameTakesDrop(core(second)));
    EXPECT_FALSE(dropOn(frame, {second}));
    EXPECT_EQ(shell->DocumentCount(), 1u);
    ASSERT_TRUE(EnterEditMode());

    // A monitor takes one table file; capitals, two files and other kinds are refused.
    QWidget monitorWindow;
    monitorWindow.show();
    int monitorData = 7;
    MonitorDropTarget target(&monitorWindow, &monitorData);
    std::vector<std::string> imported;
    SetMonitorTableImporter([&](void* monitor, const std::string& path) {
        EXPECT_EQ(monitor, &monitorData);
        imported.push_back(path);
        return true;
    });
    const fs::path table = writeModel("кривая.tbl", "0 0\n1 1\n");
    const fs::path capital = writeModel("кривая2.TBL", "0 0\n");
    EXPECT_TRUE(dropOn(&monitorWindow, {table}));
    EXPECT_FALSE(dropOn(&monitorWindow, {capital}));
    EXPECT_FALSE(dropOn(&monitorWindow, {table, table}));
    EXPECT_FALSE(dropOn(&monitorWindow, {file}));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported.front(), core(table));
    SetMonitorTableImporter(nullptr);
}

TEST_F(FilesFrameTest, TheFrameTakesTheDragOfOneFileOfAProjectKindAndRefusesTheRest)
{
    // What the user drags decides the cursor at once: two models, a text file or a folder are refused at the
    // drag, and a drop of them anyway does nothing and says nothing. A table file is of a kind the frame takes;
    // its drop says that it is no project. One model opens.
    InstallFrameDropTarget(frame);
    frame->show();
    const fs::path model = copyExample("pendulum.mlr");
    const fs::path other = copyExample("fourbar.mlr");
    const fs::path text = writeModel("заметки.txt", "x");
    const fs::path table = writeModel("кривая.tbl", "0 0\n1 1\n");
    const fs::path plainFolder = folder / "папка моделей";
    fs::create_directories(plainFolder);
    struct Case {
        const char* what;
        std::vector<fs::path> files;
        bool taken;
        const char* said;
    };
    const Case cases[] = {
        {"two model files", {model, other}, false, nullptr},
        {"a text file", {text}, false, nullptr},
        {"a folder", {plainFolder}, false, nullptr},
        {"a table file", {table}, true, "не является файлом проекта"},
        {"one model file", {model}, true, nullptr},
    };
    for (const Case& c : cases) {
        QList<QUrl> urls;
        for (const auto& f : c.files)
            urls << urlOf(f);
        QMimeData data;
        data.setUrls(urls);
        const std::size_t heard = OutputText().size();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.what;
        QDragMoveEvent move(QPoint(6, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &move);
        EXPECT_EQ(move.isAccepted(), c.taken) << c.what;
        QDropEvent drop(QPointF(6, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken) << c.what;
        const std::string said = OutputText().substr(heard);
        if (c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        else
            EXPECT_EQ(said.find("E:"), std::string::npos) << c.what << ": " << said;
        if (c.files.size() == 1 && c.files.front() == model) {
            ASSERT_NE(vdManager_5s::Current(), nullptr) << c.what;
            EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(model));
        } else {
            EXPECT_EQ(vdManager_5s::Current(), nullptr) << c.what;
        }
    }
    EXPECT_EQ(shell->DocumentCount(), 1u);
}

TEST_F(FilesFrameTest, AFileNameOutsideTheCodePageIsReportedOnceAtTheDropNotAtEveryMoveOfTheDrag)
{
    InstallFrameDropTarget(frame);
    frame->show();
    const fs::path file = copyExample("pendulum.mlr");
    const fs::path accented = folder / "café.mlr";
    fs::copy_file(file, accented);
    QMimeData data;
    data.setUrls({urlOf(accented)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // Taken, so that the drop comes and says why the file is not opened.
    EXPECT_TRUE(enter.isAccepted());
    for (int x = 6; x < 16; ++x) {
        QDragMoveEvent move(QPoint(x, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &move);
    }
    QDropEvent drop(QPointF(16, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    const std::string output = OutputText();
    const std::string said = "содержит знаки, которых нет в кодировке программы";
    std::size_t count = 0;
    for (auto at = output.find(said); at != std::string::npos; at = output.find(said, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << output;
}

TEST_F(FilesFrameTest, AModelDroppedOnAnyOfTheFramesWindowsOpens)
{
    // The user drops the file wherever the pointer is: on the project's tree, its view, the output window,
    // the bars or the empty client area; each of them hands the file to the frame.
    InstallFrameDropTarget(frame);
    frame->resize(1366, 768);
    frame->show();
    const fs::path first = copyExample("pendulum.mlr");
    OpenThroughMenu(core(first));
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    frame->OpenNewProjectWindows();
    QApplication::processEvents();
    std::vector<std::pair<std::string, QWidget*>> places;
    for (auto* dock : frame->findChildren<QDockWidget*>())
        if (dock->isVisible() && dock->widget())
            places.emplace_back("dock \"" + dock->windowTitle().toStdString() + "\"", dock->widget());
    for (auto* sub : frame->mdiClient()->subWindowList())
        if (sub->isVisible() && sub->widget())
            places.emplace_back("window \"" + sub->windowTitle().toStdString() + "\"", sub->widget());
    places.emplace_back("client area", frame->mdiClient()->viewport());
    ASSERT_GE(places.size(), 3u);
    int copy = 0;
    for (const auto& [place, widget] : places) {
        const fs::path file = folder / ("модель " + std::to_string(++copy) + ".mlr");
        fs::copy_file(first, file, fs::copy_options::overwrite_existing);
        const std::size_t before = shell->DocumentCount();
        const QPoint centre = widget->mapTo(frame, widget->rect().center());
        EXPECT_TRUE(dropAt(frame, centre, {urlOf(file)})) << place;
        EXPECT_EQ(shell->DocumentCount(), before + 1) << place;
        ASSERT_NE(vdManager_5s::Current(), nullptr);
        EXPECT_EQ(vdManager_5s::Current()->projectFileText, core(file)) << place;
    }
}

TEST_F(FilesFrameTest, ReloadShowsTheChangeOnDiskAndABrokenFileKeepsTheProject)
{
    const fs::path file = writeModel("перезагрузка.mlr", "set units = SI;\nscalar a = 1;\n");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdManager_5s* manager = vdManager_5s::Current();
    EXPECT_EQ(scalarValue("a"), 1);
    writeModel("перезагрузка.mlr", "set units = SI;\nscalar a = 5;\nscalar b = 2;\n");
    bool done = false;
    ASSERT_TRUE(ReloadProject(*manager, done, true));
    EXPECT_TRUE(done);
    EXPECT_EQ(scalarValue("a"), 5);
    EXPECT_EQ(scalarValue("b"), 2);
    EXPECT_FALSE(manager->IsModified());
    EXPECT_EQ(manager->projectFileText, core(file));
    EXPECT_NE(OutputText().find("был перезагружен с диска"), std::string::npos);

    // A file that does not read: the project stays open with its model as it was.
    dmsObjectStore* before = manager->Store();
    writeModel("перезагрузка.mlr", "scalar a = ;;; (\n");
    ASSERT_FALSE(ReloadProject(*manager, done, false));
    EXPECT_FALSE(done);
    EXPECT_EQ(vdManager_5s::Current(), manager);
    EXPECT_EQ(manager->Store(), before);
    EXPECT_EQ(dmsObjectStore::Current(), before);
    EXPECT_EQ(scalarValue("a"), 5);

    // From another file the project counts as modified.
    const fs::path other = writeModel("другой.mlr", "set units = SI;\nscalar a = 9;\n");
    ASSERT_TRUE(ReloadProject(*manager, done, false, core(other)));
    EXPECT_EQ(scalarValue("a"), 9);
    EXPECT_TRUE(manager->IsModified());
    EXPECT_EQ(manager->projectFileText, core(file));
}

TEST_F(FilesFrameTest, AfterAChangeAnUnmodifiedProjectIsReloadedAndAModifiedOneUpdated)
{
    const char* name = "после правки.mlr";
    const fs::path file = writeModel(name, "set units = SI;\nscalar a = 1;\nscalar b = 2 * a;\n");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdManager_5s* manager = vdManager_5s::Current();
    // Unmodified: the file on disk is read.
    writeModel(name, "set units = SI;\nscalar a = 4;\nscalar b = 2 * a;\n");
    bool done = false;
    ASSERT_TRUE(ReloadOrUpdateAfterChange(*manager, done, false, false));
    EXPECT_TRUE(done);
    EXPECT_EQ(scalarValue("b"), 8);
    EXPECT_FALSE(manager->IsModified());

    // Modified: the model is rebuilt from its own text; the file's later change is not read.
    writeModel(name, "set units = SI;\nscalar a = 7;\nscalar b = 2 * a;\n");
    manager->SetModified(true);
    ASSERT_TRUE(ReloadOrUpdateAfterChange(*manager, done, false, false));
    EXPECT_TRUE(done);
    EXPECT_EQ(scalarValue("a"), 4);
    EXPECT_TRUE(manager->IsModified());

    // A reload preferred for a modified project asks first: Cancel changes nothing.
    const dmsObjectStore* before = manager->Store();
    boxes.clear();
    boxAnswer = QMessageBox::Cancel;
    ASSERT_TRUE(ReloadOrUpdateAfterChange(*manager, done, true, true));
    EXPECT_FALSE(done);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(manager->Store(), before);
    EXPECT_EQ(scalarValue("a"), 4);
    EXPECT_TRUE(manager->IsModified());
    // No: the file is read without saving the model over it.
    boxAnswer = QMessageBox::No;
    ASSERT_TRUE(ReloadOrUpdateAfterChange(*manager, done, true, true));
    EXPECT_TRUE(done);
    EXPECT_EQ(scalarValue("a"), 7);
    EXPECT_FALSE(manager->IsModified());
}

TEST_F(FilesFrameTest, UpdateReadsTheModelBackThroughItsTwinAndLeavesNoTwin)
{
    const fs::path file = writeModel("обновление.mlr", "set units = SI;\nscalar a = 3;\nscalar b = 2 * a;\n");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdManager_5s* manager = vdManager_5s::Current();
    const dmsObjectStore* before = manager->Store();
    for (bool modified : {true, false}) {
        const dmsObjectStore* previous = manager->Store();
        if (modified)
            manager->SetModified(true);
        else
            manager->ClearModified();
        bool done = false;
        ASSERT_TRUE(UpdateProjectModel(*manager, done, true));
        EXPECT_TRUE(done);
        EXPECT_EQ(manager->IsModified(), modified);
        EXPECT_EQ(scalarValue("b"), 6);
        EXPECT_TRUE(modified ? manager->Store() != previous : true);
    }
    (void)before;
    EXPECT_EQ(manager->projectFileText, core(file));
    // Only the project file (and autosaves) are left in the folder: no twin.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".xmlr"), std::string::npos) << entry.path();
    EXPECT_NE(OutputText().find("был обновлен"), std::string::npos);
}

TEST_F(FilesFrameTest, ATemplateIsUpdatedThroughATwinInTheDefaultFileFolder)
{
    // A project whose file is a template (templates open as new projects; here the name is given to one).
    const fs::path model = writeModel("модель.mlr", "set units = SI;\nscalar a = 3;\nscalar b = 2 * a;\n");
    ASSERT_TRUE(OpenProjectFile(core(model)));
    vdManager_5s* manager = vdManager_5s::Current();
    const fs::path file = folder / "шаблон.mlt";
    manager->SetProjectFileName(core(file));
    std::string twin;
    SetTwinObserver([&](const std::string& name) { twin = name; });
    bool done = false;
    EXPECT_TRUE(UpdateProjectModel(*manager, done, false));
    SetTwinObserver(nullptr);
    EXPECT_TRUE(done) << OutputText();
    ASSERT_FALSE(twin.empty());
    const fs::path written = projectstorage::AnsiToPath(twin);
    EXPECT_EQ(written.parent_path(), projectstorage::AnsiToPath(defaultFileFolder()));
    EXPECT_EQ(written.extension(), ".xmlt");
    EXPECT_EQ(written.filename().string().rfind("шаблон_", 0), 0u) << written;
    EXPECT_FALSE(fs::exists(written));
    EXPECT_EQ(scalarValue("b"), 6);
    EXPECT_EQ(manager->projectFileText, core(file));
}

TEST_F(FilesFrameTest, ATwinThatDoesNotReadKeepsTheProjectAndTheTwin)
{
    const fs::path file = writeModel("двойник.mlr", "set units = SI;\nscalar a = 3;\n");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* before = manager->Store();
    manager->SetModified(true);
    std::string twin;
    SetTwinObserver([&](const std::string& name) {
        twin = name;
        std::ofstream(projectstorage::AnsiToPath(name), std::ios::app) << "scalar broken = ;;; (\n";
    });
    bool done = true;
    EXPECT_FALSE(UpdateProjectModel(*manager, done, true));
    SetTwinObserver(nullptr);
    EXPECT_FALSE(done);
    // The project is as it was, still open and current; the twin is kept and its path is in the log.
    EXPECT_EQ(vdManager_5s::Current(), manager);
    EXPECT_EQ(manager->Store(), before);
    EXPECT_EQ(dmsObjectStore::Current(), before);
    EXPECT_EQ(scalarValue("a"), 3);
    EXPECT_TRUE(manager->IsModified());
    ASSERT_FALSE(twin.empty());
    EXPECT_TRUE(fs::exists(projectstorage::AnsiToPath(twin)));
    EXPECT_NE(OutputText().find(toUtf8(twin)), std::string::npos);
}

TEST_F(FilesFrameTest, AModelTextThatDoesNotWriteWholeIsReported)
{
    ASSERT_TRUE(OpenProjectFile(core(copyExample("pendulum.mlr"))));
    // A full device: the write seems to go, the flush fails.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(WriteModelTextFile(*vdManager_5s::Current(), "/dev/full"));
    EXPECT_TRUE(fs::exists("/dev/full"));
    EXPECT_NE(OutputText().find("Не удалось записать файл </dev/full>"), std::string::npos);
}

TEST_F(FilesFrameTest, TheModelFormEditsTheRootParametersAndRefusesANonNumber)
{
    const fs::path file = writeModel("форма.mlr", kFormModel);
    ASSERT_TRUE(OpenProjectFile(core(file)));
    EXPECT_EQ(scalarValue("count"), 4);
    onDialog = AcceptFormTyping({{"count", " 7 "}, {"mass", "сто"}, {"way", "3.5"}});
    frame->action(1127)->trigger();
    EXPECT_EQ(scalarValue("count"), 7);
    // A number is typed in the unit the form shows beside it: 260 mm accepted as it stands stays 0.26 m, and
    // 3.5 typed beside km is 3500 m (both were taken as metres).
    EXPECT_DOUBLE_EQ(scalarValue("len"), 0.26);
    EXPECT_DOUBLE_EQ(scalarValue("way"), 3500);
    EXPECT_EQ(scalarValue("twice"), 14);
    EXPECT_EQ(scalarValue("mass"), 120);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("не является числом"), std::string::npos);

    // A form closed without acceptance changes nothing.
    onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    vdManager_5s::Current()->ClearModified();
    frame->action(1127)->trigger();
    EXPECT_EQ(scalarValue("count"), 7);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
}

// A second opening of the form shows the values the model holds now, and accepting it as shown changes nothing:
// it must not set back what the first opening changed.
TEST_F(FilesFrameTest, TheModelFormOpenedAgainKeepsWhatTheFirstChanged)
{
    const fs::path file = writeModel("форма.mlr", kFormModel);
    ASSERT_TRUE(OpenProjectFile(core(file)));
    onDialog = AcceptFormTyping({{"count", "7"}, {"len", "300"}});
    frame->action(1127)->trigger();
    ASSERT_EQ(scalarValue("count"), 7);
    ASSERT_DOUBLE_EQ(scalarValue("len"), 0.3);
    std::string count;
    onDialog = [&](QDialog& dialog) {
        auto* form = qobject_cast<vd::window::StandardModelForm*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        for (const StandardModelParameter& field : form->parameters)
            if (field.name == "count")
                count = field.value;
        return int(QDialog::Accepted);
    };
    frame->action(1127)->trigger();
    EXPECT_EQ(count, "7");
    EXPECT_EQ(scalarValue("count"), 7);
    EXPECT_DOUBLE_EQ(scalarValue("len"), 0.3);
    EXPECT_DOUBLE_EQ(scalarValue("mass"), 120);
}

// A model that brings Designer forms beside its file: 1127 opens the edit form, 1183 the calc form, and Apply writes
// the typed value and rebuilds the project through its twin.
TEST_F(FilesFrameTest, TheRootModelsDesignerFormsOpenFromTheFrameAndApplyRebuilds)
{
    const fs::path file = writeModel("насос.mlr", "set units = SI;\nscalar m = 2.5 [kg];\nscalar w = 2 * m;\n");
    fs::create_directories(folder / "_forms");
    const std::string form =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>F</class>"
        "<widget class=\"QDialog\" name=\"F\"><layout class=\"QVBoxLayout\" name=\"v\">"
        "<item><widget class=\"QLineEdit\" name=\"m_edit\"><property name=\"object\" stdset=\"0\"><string>m</string>"
        "</property></widget></item><item><widget class=\"QDialogButtonBox\" name=\"buttons\"><property "
        "name=\"standardButtons\"><set>QDialogButtonBox::Apply|QDialogButtonBox::Ok</set></property></widget></item>"
        "</layout></widget><resources/><connections/></ui>\n";
    std::ofstream(folder / "_forms" / "насос@_edit.frm") << form;
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdShell_0E* shell = vdShell_0E::Instance();
    EXPECT_TRUE(shell->IsCommandAvailable(1127));
    EXPECT_FALSE(shell->IsCommandAvailable(1183));
    const auto openForm = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QLineEdit*>("m_edit"))
                return d;
        return static_cast<QDialog*>(nullptr);
    };
    frame->action(1127)->trigger();
    QPointer<QDialog> edit = openForm();
    ASSERT_NE(edit.data(), nullptr);
    EXPECT_EQ(edit->findChild<QLineEdit*>("m_edit")->text(), "2.5");
    edit->findChild<QLineEdit*>("m_edit")->setText("3");
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(scalarValue("m"), 3);
    EXPECT_EQ(scalarValue("w"), 6);
    EXPECT_EQ(edit->findChild<QLineEdit*>("m_edit")->text(), "3");
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull());
    // The calc form, once it is there.
    std::ofstream(folder / "_forms" / "насос@_calc.frm") << form;
    EXPECT_TRUE(shell->IsCommandAvailable(1183));
    shell->UpdateCommandStates();
    EXPECT_TRUE(frame->action(1183)->isEnabled());
    frame->action(1183)->trigger();
    QPointer<QDialog> calc = openForm();
    ASSERT_NE(calc.data(), nullptr);
    EXPECT_EQ(calc->findChild<QLineEdit*>("m_edit")->text(), "3");
    delete calc.data();
}

// The model's forms are offered in edit mode only: in research mode the model is fixed and neither 1127 nor 1183
// is available or pressable until the edit mode is back.
TEST_F(FilesFrameTest, TheModelFormsAreOfferedInEditModeOnly)
{
    const fs::path file = writeModel("насос.mlr", "set units = SI;\nscalar m = 2.5 [kg];\n");
    fs::create_directories(folder / "_forms");
    for (const char* name : {"насос@_edit.frm", "насос@_calc.frm"})
        std::ofstream(folder / "_forms" / name) << "<ui version=\"4.0\"/>\n";
    ASSERT_TRUE(OpenProjectFile(core(file)));
    vdShell_0E* shell = vdShell_0E::Instance();
    shell->UpdateCommandStates();
    for (int id : {1127, 1183})
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
    frame->action(1201)->trigger();
    ASSERT_TRUE(dmsObjectStore::Current()->IsFixed()) << OutputText();
    for (int id : {1127, 1183}) {
        EXPECT_FALSE(shell->IsCommandAvailable(id)) << id;
        EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
    }
    frame->action(1210)->trigger();
    ASSERT_FALSE(dmsObjectStore::Current()->IsFixed());
    for (int id : {1127, 1183})
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
}

TEST_F(FilesFrameTest, TheConverterStartsDetachedOrSaysItIsMissing)
{
    const fs::path programs = dir.path() / "программа с пробелом";
    fs::create_directories(programs);
    SetProgramFolder(QString::fromStdString(programs.string()));
    // Missing: a clear message, nothing started.
    frame->action(1117)->trigger();
    EXPECT_NE(OutputText().find("ShapeBridge"), std::string::npos);

    // A stand-in that records its arguments; the record appears whole, under its name once it is written.
    const fs::path program = programs / "ShapeBridge";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                              "mv \"$0.part\" \"$0.args\"\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path work = dir.path() / "рабочая папка";
    fs::create_directories(work);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(work.string()));
    frame->action(1117)->trigger();
    QDir::setCurrent(oldCurrent);
    const fs::path bridgeArgs = programs / "ShapeBridge.args";
    for (int i = 0; i < 2400 && !fs::exists(bridgeArgs); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(readAll(bridgeArgs), programs.string() + "\n" + work.string() + "\n");
}

// The examples command opens the program's own examples window over the frame, without blocking; no
// program beside ours is needed.
TEST_F(FilesFrameTest, TheExamplesCommandOpensTheExamplesWindow)
{
    SetProgramFolder(QString::fromStdString((dir.path() / "пусто").string()));
    frame->action(1106)->trigger();
    QApplication::processEvents();
    QDialog* browser = frame->findChild<QDialog*>(QStringLiteral("ExamplesBrowser"));
    ASSERT_NE(browser, nullptr) << OutputText();
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(browser->isModal());
    EXPECT_EQ(OutputText().find("ExamplesBrowser"), std::string::npos) << OutputText();
    auto* tree = browser->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(tree, nullptr);
    // The examples installed beside the program are listed, with their pictures and annotations.
    QTreeWidgetItem* pendulum = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == QStringLiteral("Математический маятник"))
            pendulum = tree->topLevelItem(i);
    ASSERT_NE(pendulum, nullptr);
    tree->setCurrentItem(pendulum);
    QApplication::processEvents();
    auto* preview = browser->findChild<QLabel*>(QStringLiteral("previewLabel"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->pixmap().isNull()) << preview->text().toStdString();
    auto* description = browser->findChild<QLabel*>(QStringLiteral("descriptionText"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->text().contains(QStringLiteral("Груз массой 1 кг"))) << description->text().toStdString();
    QPointer<QDialog> guard(browser);
    browser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Opened from the frame, results whose information names a library model that the library does not know leave
// no project; the packed file itself was read as model text ("Некорректный тип объекта (mpp025...").
TEST_F(FilesFrameTest, APackedProjectOfAnUnknownLibraryModelIsRefused)
{
    const fs::path file = folder / "колесо.mpp";
    {
        ProjectArchiveFile archive;
        ASSERT_TRUE(OpenArchiveFileForEditing(archive, core(file)));
        const std::string info = ":moduleW/none";
        ASSERT_TRUE(archive.AddFile("model/INFO/project.info", ByteVector(info.begin(), info.end()), true, false));
        ASSERT_TRUE(archive.Close());
    }
    EXPECT_FALSE(OpenProjectFile(core(file)));
    EXPECT_EQ(OutputText().find("Некорректный тип объекта"), std::string::npos) << OutputText();
    EXPECT_NE(OutputText().find("Файл результатов не удалось открыть"), std::string::npos) << OutputText();
    EXPECT_EQ(shell->DocumentCount(), 0u);
}

TEST_F(FilesFrameTest, RecoveryOfAnUnrecoverableFileSaysSo)
{
    const fs::path file = writeModel("результаты.mpp", "not an archive");
    chosen = file;
    frame->action(1187)->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("не удалось восстановить"), std::string::npos);
    EXPECT_NE(OutputText().find(file.string()), std::string::npos);
    // Cancelled: the empty path is reported between the brackets.
    chosen.clear();
    frame->action(1187)->trigger();
    EXPECT_NE(OutputText().find("Файл результатов <> не удалось восстановить"), std::string::npos);
}

TEST_F(FilesFrameTest, PositionVerificationIsToggledAndEditedPerProject)
{
    // Without a project neither command does anything.
    frame->action(1421)->trigger();
    frame->action(1422)->trigger();
    ASSERT_TRUE(OpenProjectFile(core(copyExample("pendulum.mlr"))));
    vdManager_5s* first = vdManager_5s::Current();
    EXPECT_FALSE(first->positionVerification);
    frame->action(1421)->trigger();
    EXPECT_TRUE(first->positionVerification);
    EXPECT_TRUE(shell->IsCommandChecked(1421));
    frame->action(1421)->trigger();
    EXPECT_FALSE(first->positionVerification);
    EXPECT_FALSE(shell->IsCommandChecked(1421));

    // The dialog: OK with the box ticked switches it on; OK unchanged leaves it.
    bool ticked = true;
    onDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("POSVERIFY"));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("100"));
        EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("300")), nullptr);
        if (box)
            box->setChecked(ticked);
        return int(QDialog::Accepted);
    };
    // The dialog is offered in research mode; switching on while the model is fixed warns (335).
    EXPECT_FALSE(shell->IsCommandEnabled(1422));
    ASSERT_TRUE(EnterResearchMode());
    ASSERT_TRUE(shell->IsCommandEnabled(1422));
    const std::size_t boxesBefore = boxes.size();
    frame->action(1422)->trigger();
    EXPECT_TRUE(first->positionVerification);
    EXPECT_TRUE(shell->IsCommandChecked(1421));
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_NE(boxes.back().find("Проверка положения"), std::string::npos);
    // OK with the box unchanged: no change and no warning.
    frame->action(1422)->trigger();
    EXPECT_TRUE(first->positionVerification);
    EXPECT_EQ(boxes.size(), boxesBefore + 1);
    ASSERT_TRUE(EnterEditMode());

    // A reload keeps the project's switch.
    bool done = false;
    ASSERT_TRUE(ReloadProject(*first, done, false));
    EXPECT_TRUE(first->positionVerification);
    EXPECT_TRUE(shell->IsCommandChecked(1421));

    // Each project has its own switch; the menu's check follows the current project.
    ASSERT_TRUE(OpenProjectFile(core(copyExample("fourbar.mlr"))));
    EXPECT_FALSE(vdManager_5s::Current()->positionVerification);
    EXPECT_FALSE(shell->IsCommandChecked(1421));
    ASSERT_TRUE(ActivateProject(shell->FindDocument(first)->Number()));
    EXPECT_TRUE(shell->IsCommandChecked(1421));
}

TEST_F(FilesFrameTest, AModelReadFromMemoryIsTheModelOfItsFile)
{
    const fs::path file = copyExample("pendulum.mlr");
    ASSERT_TRUE(OpenProjectFile(core(file)));
    const auto names = [] {
        std::vector<std::string> out;
        for (dmsPassport* object : dmsObjectStore::Current()->objectList.ToVector())
            out.push_back(object->GetName() + "/" + std::to_string(object->TypeCode()));
        return out;
    };
    const std::vector<std::string> fromFile = names();
    const double period = scalarValue("T0");
    const std::string memoryName = core(folder / "в памяти.mlr");
    saMapFile::SetMemoryText(memoryName, readAll(file), 3);
    dmsObjectStore store;
    store.MakeCurrent();
    ASSERT_TRUE(LoadRootModel(store, memoryName, 0, nullptr)) << OutputText();
    EXPECT_EQ(names(), fromFile);
    EXPECT_DOUBLE_EQ(scalarValue("T0"), period);
    saMapFile::ForgetMemoryText(memoryName);
    vdManager_5s::Current()->Store()->MakeCurrent();
}

}  // namespace

namespace {

class WelcomeStartTest : public FrameFixture {};

TEST_F(WelcomeStartTest, TheWelcomeDialogShowsOnlyAtAStartWithoutAFile)
{
    startQt();
    shell = std::make_unique<vdShell_0E>();
    SetRunServices(&runServices);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    VisualSettings::instance().welcome_show = true;
    InstallFilesStart();
    int welcomes = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&dialog)) {
            ++welcomes;
            welcome->createProject();
            return welcome->result();
        }
        return int(QMessageBox::No);
    });
    for (const bool withFile : {true, false}) {
        const CommandLine line = withFile ? SplitCommandLine(ExampleCopy("fourbar.mlr")) : CommandLine{};
        std::size_t documents = 0;
        QTimer::singleShot(0, [&] {
            documents = shell->DocumentCount();
            vdFrameWindow::instance()->close();
        });
        EXPECT_EQ(RunWindowedApplication(line), 0);
        EXPECT_EQ(welcomes, withFile ? 0 : 1);
        EXPECT_EQ(documents, 1u);  // the file's project, or the one the dialog created
        startQt();
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    }
    SetStartWithoutFile(nullptr);
}

// A file named on the command line relative to the current folder opens as the file dialogs would give it, with
// its full path: the files its model names are then found beside it (they were resolved against the relative
// path to nothing, and a run's results could not be kept).
TEST_F(WelcomeStartTest, AFileNamedRelativeToTheCurrentFolderOpensUnderItsFullPath)
{
    startQt();
    shell = std::make_unique<vdShell_0E>();
    SetRunServices(&runServices);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    InstallFilesStart();
    vdwin::setModalHook([](QDialog&) { return int(QMessageBox::No); });
    const fs::path folder = dir.path() / "модели";
    fs::create_directories(folder);
    std::ofstream(folder / "колесо.mlr", std::ios::binary) << "scalar a = 1;\n";
    const fs::path started = fs::current_path();
    fs::current_path(folder);
    std::string opened;
    std::string table;
    QTimer::singleShot(0, [&] {
        vdManager_5s* manager = shell->DocumentCount() > 0 ? shell->Documents().front()->Manager() : nullptr;
        if (manager) {
            opened = manager->projectFileText;
            dmsObjectStore* store = manager->Store();
            dmsPassport* a = store && store->Root() ? store->Root()->FindChild("a") : nullptr;
            if (a)
                table = ResolveReferencedFilePath(a, "data.tbl");
        }
        vdFrameWindow::instance()->close();
    });
    const int code = RunWindowedApplication(SplitCommandLine(fromUtf8("колесо.mlr")));
    fs::current_path(started);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(opened, fromUtf8((folder / "колесо.mlr").string()));
    EXPECT_EQ(table, fromUtf8((folder / "data.tbl").generic_string()));
    startQt();
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
}

}  // namespace

// The model text editors inside the real frame: the Qt editor from 1304 and the legacy editor from 1301,
// applying text to the project, the questions, the error correction and the pictures.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>

#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/commands/dmsCommand.h"
#include "model/core/DrawServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/FrameCommands.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/Highlighter.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/NotepadHost.h"
#include "shell/editors/NumericFieldReader.h"
#include "shell/files/FilesCommands.h"
#include "shell/platform/OutputWindow.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

std::string modelText()
{
    std::ostringstream out;
    modeltext::WriteRootModelText(out, false);
    return out.str();
}

void replaceInEditor(QPlainTextEdit* editor, const QString& from, const QString& to)
{
    QString text = editor->toPlainText();
    const int at = int(text.indexOf(from));
    ASSERT_GE(at, 0) << text.left(700).toStdString();
    QTextCursor cursor(editor->document());
    cursor.setPosition(at);
    cursor.setPosition(at + int(from.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    cursor.insertText(to);
}

// Selects from `anchor` to `position` in the editor's text.
void selectInEditor(QPlainTextEdit* edit, int anchor, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// Puts `text` into the legacy editor's field without it counting as an edit.
void setLegacyText(QPlainTextEdit* edit, const QString& text)
{
    legacy::State().suppressChange = true;
    edit->setPlainText(text);
    legacy::State().suppressChange = false;
}

QString screensDir()
{
    const QByteArray env = qgetenv("MEKVORA_REVIEW_DIR");
    const QString dir = env.isEmpty() ? QStringLiteral(MEKVORA_SCREENS_DIR) : QString::fromLocal8Bit(env);
    std::filesystem::create_directories(dir.toStdString());
    return dir;
}

class EditorsFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        notepad::InstallEditorCommands();
    }
    void TearDown() override
    {
        if (legacy::EditorWindow()) {
            legacy::State().modified = false;
            delete legacy::EditorWindow();
        }
        legacy::State() = legacy::LegacyEditorState{};
        if (vdManager_5s* manager = vdManager_5s::Current())
            delete notepad::NotepadWindowOf(manager);
        FrameFixture::TearDown();
        SetModalFlag(false);
    }
    // The legacy editor opened from the frame's menu on a copy of the pendulum example; null when none opened.
    legacy::LegacyEditorWindow* OpenLegacyEditor()
    {
        OpenThroughMenu(ExampleCopy("pendulum.mlr"));
        frame->action(1301)->trigger();
        return legacy::EditorWindow();
    }
    // The text editor of the current project opened from the frame's menu, with the lines typed at the end of
    // its text, each on a line of its own; null when none opened.
    notepad::NotepadWindow* OpenEditorTyping(const std::vector<const char*>& lines)
    {
        frame->action(1304)->trigger();
        notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
        if (!window)
            return nullptr;
        CodeEditor* edit = window->editorWindow()->editor;
        edit->moveCursor(QTextCursor::End);
        for (const char* line : lines) {
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, QString::fromLatin1(line));
        }
        return window;
    }
    // Question boxes are answered Ok and other dialogs rejected, but for a correction window opened on a file:
    // it is given to `correct` with its editor window, and what `correct` returns is the dialog's result.
    void OnCorrection(std::function<int(notepad::EditErrorDialog&, MainWindow&)> correct)
    {
        vdwin::setModalHook([correct = std::move(correct)](QDialog& dialog) {
            if (qobject_cast<QMessageBox*>(&dialog))
                return int(QMessageBox::Ok);
            auto* correction = dynamic_cast<notepad::EditErrorDialog*>(&dialog);
            if (!correction)
                return int(QDialog::Rejected);
            auto* editor = correction->findChild<MainWindow*>();
            if (!editor)
                return int(QDialog::Rejected);
            return correct(*correction, *editor);
        });
    }
    // The question boxes answered with `answer`, their texts kept.
    void AnswerBoxes(QMessageBox::StandardButton answer)
    {
        vdwin::setModalHook([this, answer](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(answer);
            }
            return int(QDialog::Rejected);
        });
    }
};

TEST_F(EditorsFrame, ApplyReadsTheModelAgainFromTheEditorsText)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(window->host()->size(), QSize(1, 1));
    // 1304 again shows the same window.
    frame->action(1304)->trigger();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), window);
    // Its host made active in the frame brings a hidden editor window back.
    editor->hide();
    frame->mdiClient()->setActiveSubWindow(nullptr);
    frame->mdiClient()->setActiveSubWindow(window->host());
    EXPECT_TRUE(editor->isVisible());
    // The project's title, as the frame shows it, becomes the editor window's.
    vdManager_5s::Current()->SetModified(true);
    EXPECT_FALSE(frame->windowTitle().isEmpty());
    EXPECT_EQ(editor->windowTitle(), frame->windowTitle());
    vdManager_5s::Current()->SetModified(false);
    EXPECT_EQ(editor->windowTitle(), frame->windowTitle());

    replaceInEditor(editor->editor, QStringLiteral("1 [m]"), QStringLiteral("0.9 [m]"));
    EXPECT_TRUE(window->textModified());
    // The scene views see the unsaved text (they add no points meanwhile).
    EXPECT_TRUE(Mekvora::Graphics::WorkbenchCallbacks::model_text_modified());
    EXPECT_FALSE(editor->editor->isReadOnly());
    QTest::keyClick(editor->editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(modelText().find("0.9"), std::string::npos) << OutputText();
    EXPECT_FALSE(QFile::exists(window->tempFilePath()));
    EXPECT_FALSE(window->textModified());
    EXPECT_FALSE(Mekvora::Graphics::WorkbenchCallbacks::model_text_modified());
    // The project keeps its own file.
    EXPECT_EQ(vdManager_5s::Current()->ProjectPath(), fromUtf8((dir.path() / "pendulum.mlr").string()));
    boxes.clear();
    editor->close();
    EXPECT_TRUE(boxes.empty());
    QApplication::processEvents();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);
}

TEST_F(EditorsFrame, FailedWriteIsReportedAndKeepsTheEdits)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    // The temporary file's place is taken by a folder: it can not be written.
    std::filesystem::create_directory(window->tempFilePath().toStdString());
    const std::string before = modelText();
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("1 [m]"), QStringLiteral("0.5 [m]"));
    boxes.clear();
    window->editorWindow()->save();
    EXPECT_EQ(modelText(), before);
    EXPECT_TRUE(window->textModified());
    EXPECT_TRUE(window->editorWindow()->editor->document()->isModified());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Невозможно открыть файл"), std::string::npos) << boxes.back();
}

TEST_F(EditorsFrame, ModelChangesNeverReplaceUnappliedEdits)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    // Without edits a changed model replaces the text.
    editor->referenceText = QStringLiteral("old");
    for (unsigned message : {6038u, 6042u, 6043u, 6033u, 6032u}) {
        editor->referenceText = QStringLiteral("old");
        shell->Broadcast(message, 0, 0);
        EXPECT_NE(editor->editor->toPlainText(), QStringLiteral("old")) << message;
        EXPECT_FALSE(window->isStale());
    }
    replaceInEditor(editor->editor, QStringLiteral("1 [m]"), QStringLiteral("0.6 [m]"));
    const QString edited = editor->editor->toPlainText();
    editor->referenceText = QStringLiteral("old");
    shell->Broadcast(6038, 0, 0);
    EXPECT_EQ(editor->editor->toPlainText(), edited);
    EXPECT_TRUE(window->isStale());
    EXPECT_FALSE(editor->statusBar()->currentMessage().isEmpty());
}

TEST_F(EditorsFrame, ClosingTheProjectWithUnappliedEditsAsks)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("1 [m]"), QStringLiteral("0.6 [m]"));
    AnswerBoxes(QMessageBox::No);
    shell->Broadcast(6025, 0, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find("Внести изменения"), std::string::npos);
    QApplication::processEvents();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);
}

TEST_F(EditorsFrame, RefusedTextOpensTheCorrectionWithTheTokenMarked)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    const std::string before = modelText();
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalar L"), QStringLiteral("scalr L"));
    int dialogs = 0;
    QString marked;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* correction = dynamic_cast<notepad::EditErrorDialog*>(&dialog)) {
            ++dialogs;
            auto* editor = correction->findChild<MainWindow*>();
            if (!editor)
                return int(QDialog::Rejected);
            // The correction: the word put right and applied.
            replaceInEditor(editor->editor, QStringLiteral("scalr L"), QStringLiteral("scalar L"));
            marked = editor->editor->toPlainText();
            editor->save();
            return correction->result();
        }
        return int(QDialog::Rejected);
    });
    window->editorWindow()->save();
    EXPECT_EQ(dialogs, 1);
    EXPECT_NE(marked.indexOf(QStringLiteral("scalar L")), -1);
    EXPECT_EQ(modelText().find("scalr"), std::string::npos);
    EXPECT_TRUE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
}

// A refused text corrected in the correction window and applied there becomes the project's model, whether the
// project has a file or not and however many corrections it takes; the corrections are the user's only copy of
// the text (the editor's is the model's again afterwards).
TEST_F(EditorsFrame, AppliedCorrectionsBecomeTheModel)
{
    const struct {
        bool newProject;
        std::vector<const char*> typed;  // lines typed at the end of the text, for a new project
        std::vector<std::pair<const char*, const char*>> mistakes;  // (right, wrong) made before the apply
        std::vector<const char*> declared;                          // names the model must hold at the end
        int corrections;
    } cases[] = {
        {false, {}, {{"scalar L", "scalr L"}}, {"L", "m", "arm", "hinge", "run"}, 1},
        {true,
         {"scalar len = 1 [m];", "scalr g = 9.80665 [m/s^2];", "scalar w = sqrt(g / len);"},
         {},
         {"len", "g", "w"},
         1},
        {true,
         {"scalar len = 1 [m];", "scalr g = 9.80665 [m/s^2];", "scalar w = sqrt(g / lenn);"},
         {},
         {"len", "g", "w"},
         2},
        {false, {}, {{"scalar L", "scalr L"}, {"body arm", "bdy arm"}}, {"L", "arm", "hinge"}, 2},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.newProject)
            frame->action(1102)->trigger();
        else
            OpenThroughMenu(ExampleCopy("pendulum.mlr"));
        vdManager_5s* manager = vdManager_5s::Current();
        ASSERT_NE(manager, nullptr);
        notepad::NotepadWindow* window = OpenEditorTyping(c.typed);
        ASSERT_NE(window, nullptr);
        CodeEditor* edit = window->editorWindow()->editor;
        for (const auto& [right, wrong] : c.mistakes)
            replaceInEditor(edit, QString::fromLatin1(right), QString::fromLatin1(wrong));
        // Each correction puts right the first mistake it holds and applies the text.
        int corrections = 0;
        vdwin::setModalHook([&](QDialog& dialog) {
            if (qobject_cast<QMessageBox*>(&dialog))
                return int(QMessageBox::Ok);
            auto* correction = dynamic_cast<notepad::EditErrorDialog*>(&dialog);
            auto* editor = correction ? correction->findChild<MainWindow*>() : nullptr;
            if (!editor || ++corrections > 3)
                return int(QDialog::Rejected);
            const std::pair<QString, QString> fixes[] = {{"scalr", "scalar"}, {"bdy", "body"}, {"lenn)", "len)"}};
            for (const auto& [wrong, right] : fixes)
                if (editor->editor->toPlainText().contains(wrong)) {
                    replaceInEditor(editor->editor, wrong, right);
                    break;
                }
            editor->save();
            return correction->result();
        });
        window->editorWindow()->save();
        const std::string text = modelText();
        const std::string label = (c.newProject ? "new project, " : "example, ") + std::to_string(c.corrections);
        EXPECT_EQ(corrections, c.corrections) << label;
        dmsObjectStore* store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << label;
        ASSERT_NE(store->Root(), nullptr) << label;
        for (const char* name : c.declared)
            EXPECT_NE(store->Root()->FindChild(name), nullptr) << label << ": " << name << "\n" << text;
        EXPECT_EQ(text.find("scalr"), std::string::npos) << label;
        EXPECT_TRUE(notepad::ErrorEditFileOf(manager).empty()) << label;
        EXPECT_FALSE(window->textModified()) << label;
        EXPECT_FALSE(QFile::exists(window->tempFilePath())) << label;
    }
}

// A project file refused at its opening and corrected in the correction window opens with the corrected model,
// the model's own settings in force; the same for a text applied from the editor.
TEST_F(EditorsFrame, ACorrectedModelKeepsItsSettingsInForce)
{
    for (const bool opening : {true, false}) {
        TearDown();
        SetUp();
        const std::string path = ExampleCopy("pendulum.mlr");
        std::ofstream(std::filesystem::path(toUtf8(path)), std::ios::app) << "set dynamics = run;\n";
        const auto correctFirstWord = [this] {
            OnCorrection([](notepad::EditErrorDialog& correction, MainWindow& editor) {
                replaceInEditor(editor.editor, QStringLiteral("scalr L"), QStringLiteral("scalar L"));
                editor.save();
                return correction.result();
            });
        };
        if (opening) {
            std::string text;
            {
                std::ifstream in(std::filesystem::path(toUtf8(path)));
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            text.replace(text.find("scalar L"), 8, "scalr L");
            std::ofstream(std::filesystem::path(toUtf8(path))) << text;
            correctFirstWord();
            OpenThroughMenu(path);
        } else {
            OpenThroughMenu(path);
            frame->action(1304)->trigger();
            notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
            ASSERT_NE(window, nullptr);
            replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalar L"), QStringLiteral("scalr L"));
            correctFirstWord();
            window->editorWindow()->save();
        }
        const char* label = opening ? "opening" : "applying";
        ASSERT_NE(vdManager_5s::Current(), nullptr) << label << OutputText();
        dmsObjectStore* store = dmsObjectStore::Current();
        ASSERT_EQ(store, vdManager_5s::Current()->Store()) << label;
        ASSERT_NE(store->Root(), nullptr) << label;
        EXPECT_NE(store->Root()->FindChild("L"), nullptr) << label;
        dmsPassport* run = store->Root()->FindChild("run");
        ASSERT_NE(run, nullptr) << label;
        EXPECT_EQ(PublishedActiveSettings().dynamics, run) << label;
    }
}

// A correction given up in a project without a file keeps the typed text, as it keeps a project file's: the
// editor opened again shows it, and applying it from there reads it.
TEST_F(EditorsFrame, AGivenUpCorrectionOfANewProjectKeepsTheTypedText)
{
    frame->action(1102)->trigger();
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    notepad::NotepadWindow* window = OpenEditorTyping({"scalar len = 1 [m];", "scalr g = 9.80665 [m/s^2];"});
    ASSERT_NE(window, nullptr);
    // The correction is closed and the question answered Yes.
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Yes);
        }
        if (auto* correction = dynamic_cast<notepad::EditErrorDialog*>(&dialog)) {
            correction->show();
            correction->close();
            return correction->result();
        }
        return int(QDialog::Rejected);
    });
    window->editorWindow()->save();
    QApplication::processEvents();
    frame->action(1304)->trigger();
    window = notepad::NotepadWindowOf(manager);
    ASSERT_NE(window, nullptr);
    CodeEditor* edit = window->editorWindow()->editor;
    EXPECT_NE(edit->toPlainText().indexOf(QStringLiteral("scalr g = 9.80665 [m/s^2];")), -1)
        << edit->toPlainText().toStdString();
    replaceInEditor(edit, QStringLiteral("scalr"), QStringLiteral("scalar"));
    window->editorWindow()->save();
    ASSERT_NE(dmsObjectStore::Current(), nullptr);
    EXPECT_NE(dmsObjectStore::Current()->Root()->FindChild("g"), nullptr) << OutputText();
    EXPECT_NE(dmsObjectStore::Current()->Root()->FindChild("len"), nullptr);
}

// After an apply the view draws the model read again as it drew the model opened: the same drawings, the
// solids and joints among them.
TEST_F(EditorsFrame, ApplyDrawsTheModelReadAgainAsOpeningDrawsIt)
{
    ru::install_kernel_session_factory();
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    const auto drawn = [] {
        std::vector<std::string> names;
        for (dmsPassport* object : dmsObjectStore::Current()->objectList.ToVector())
            if (const auto* drawable = dynamic_cast<const DrawableHolder*>(object);
                drawable && drawable->DrawObject() && !object->IsUnnamed())
                names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> opened = drawn();
    for (const char* name : {"slab", "crankRod", "crankPin", "ball"})
        ASSERT_NE(std::find(opened.begin(), opened.end(), name), opened.end()) << name;
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(manager);
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    replaceInEditor(editor->editor, QStringLiteral("0.04 [m]"), QStringLiteral("0.05 [m]"));
    QTest::keyClick(editor->editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_NE(modelText().find("0.05"), std::string::npos) << OutputText();
    EXPECT_EQ(drawn(), opened);
}

TEST_F(EditorsFrame, GivingUpACorrectionLeavesTheEditorApplying)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalar L"), QStringLiteral("scalr L"));
    // The correction is closed without applying; the model stays as it was.
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Yes);
        }
        return int(QDialog::Rejected);
    });
    window->editorWindow()->save();
    EXPECT_EQ(modelText().find("scalr"), std::string::npos);
    EXPECT_FALSE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
    ASSERT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), window);
    // The user mends the text in the editor and applies it: the model is read again.
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalr L"), QStringLiteral("scalar L"));
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("1 [m]"), QStringLiteral("0.85 [m]"));
    window->editorWindow()->save();
    EXPECT_NE(modelText().find("0.85"), std::string::npos);
    EXPECT_TRUE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
    EXPECT_FALSE(window->textModified());
}

TEST_F(EditorsFrame, CloseQuestionCancelKeepsNoDropsYesApplies)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const std::string before = modelText();
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    replaceInEditor(editor->editor, QStringLiteral("1 [m]"), QStringLiteral("0.6 [m]"));

    // Cancel: the window and its edits stay.
    AnswerBoxes(QMessageBox::Cancel);
    editor->close();
    QApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "Текст проекта был изменён.\nВнести изменения в проект?");
    ASSERT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), window);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("0.6 [m]")), -1);
    EXPECT_TRUE(IsModalActive());

    // No: the window goes, the model stays as it was and the modal state ends.
    AnswerBoxes(QMessageBox::No);
    editor->close();
    QApplication::processEvents();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);
    EXPECT_EQ(modelText(), before);
    EXPECT_FALSE(IsModalActive());

    // Yes: the text is applied before the window goes.
    frame->action(1304)->trigger();
    window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->editorWindow()->editor->toPlainText().toStdString(), toUtf8(before));
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("1 [m]"), QStringLiteral("0.55 [m]"));
    const QString temp = window->tempFilePath();
    AnswerBoxes(QMessageBox::Yes);
    window->editorWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);
    EXPECT_NE(modelText().find("0.55"), std::string::npos);
    EXPECT_FALSE(QFile::exists(temp));
}

// The user's way: the editor opened from the frame's command, a value typed over, the text applied with the
// editor's keys and the project saved with the frame's. The frame's save of a model whose text holds unapplied
// edits would write the old value while the save looks done: it is refused until the text is applied.
TEST_F(EditorsFrame, TypedEditReachesTheFileOnlyThroughApplyAndTheFramesSave)
{
    const std::string path = ExampleCopy("pendulum.mlr");
    const std::filesystem::path file = dir.path() / "pendulum.mlr";
    const std::string original = mekvora::test::readFile(file);
    OpenThroughMenu(path);
    frame->action(1304)->trigger();
    QApplication::processEvents();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    const auto statusIs = [&](bool changed) {
        EXPECT_EQ(editor->modifiedLabel->text(),
                  changed ? QStringLiteral("Изменения: Есть") : QStringLiteral("Изменения: Нет"));
        EXPECT_EQ(editor->saveAction->isEnabled(), changed);
    };
    // The text shows the model's units.
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("\nset units = SI;")), -1);
    statusIs(false);

    // "1" typed over with "0.9" where the user clicked.
    const int at = int(editor->editor->toPlainText().indexOf(QStringLiteral("1 [m]")));
    ASSERT_GE(at, 0);
    QTest::mouseClick(editor->editor->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    QTextCursor cursor = editor->editor->textCursor();
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    editor->editor->setTextCursor(cursor);
    ASSERT_EQ(QApplication::focusWidget(), editor->editor);
    QTest::keyClicks(editor->editor, QStringLiteral("0.9"));
    statusIs(true);

    // The frame's Ctrl+S while the text holds the edit: refused and told, the file and the edit unchanged.
    frame->activateWindow();
    QApplication::processEvents();
    boxes.clear();
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("Необходимо закончить все действия по редактированию"), std::string::npos)
        << boxes.front();
    EXPECT_EQ(mekvora::test::readFile(file), original);
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("= 0.9 [m];")), -1);
    statusIs(true);

    // Ctrl+S in the editor applies the text: the status reads no changes, the project is changed.
    editor->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(editor->editor, Qt::Key_S, Qt::ControlModifier);
    statusIs(false);
    EXPECT_NE(modelText().find("scalar L \"rod length\" = 0.9 [m];"), std::string::npos) << OutputText();
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());

    // Undo and redo after the apply: back to the applied text is back to no changes.
    QTest::keyClick(editor->editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("= 1 [m];")), -1);
    statusIs(true);
    QTest::keyClick(editor->editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("= 0.9 [m];")), -1);
    statusIs(false);

    // Now the frame's save writes the applied model, units included, and the file reads back to it.
    frame->activateWindow();
    QApplication::processEvents();
    boxes.clear();
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string saved = mekvora::test::readFile(file);
    EXPECT_NE(saved.find("scalar L \"rod length\" = 0.9 [m];"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nset units = SI;"), std::string::npos) << saved;
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    const std::string applied = modelText();
    delete notepad::NotepadWindowOf(vdManager_5s::Current());
    frame->action(1111)->trigger();
    ASSERT_EQ(vdManager_5s::Current(), nullptr);
    OpenThroughMenu(path);
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    EXPECT_EQ(modelText(), applied);
}

// Closing the project, or the frame, while the text holds unapplied edits would drop them unasked (the
// project itself is unchanged, so nothing asks to save it): both are refused until the text is applied or
// the editor closed; closing the editor then asks, and the applied edit reaches the file.
TEST_F(EditorsFrame, ClosingTheProjectOrTheFrameKeepsUnappliedEdits)
{
    const std::string path = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(path);
    vdManager_5s* manager = vdManager_5s::Current();
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(manager);
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    replaceInEditor(editor->editor, QStringLiteral("1 [m]"), QStringLiteral("0.9 [m]"));
    AnswerBoxes(QMessageBox::Yes);
    const char* const refused = "Необходимо закончить все действия по редактированию";

    frame->action(1111)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find(refused), std::string::npos) << boxes.front();
    ASSERT_EQ(vdManager_5s::Current(), manager);
    ASSERT_EQ(notepad::NotepadWindowOf(manager), window);
    EXPECT_NE(editor->editor->toPlainText().indexOf(QStringLiteral("= 0.9 [m];")), -1);

    boxes.clear();
    EXPECT_FALSE(frame->close());
    QApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find(refused), std::string::npos) << boxes.front();
    ASSERT_EQ(vdManager_5s::Current(), manager);
    EXPECT_TRUE(window->textModified());

    // The editor closed with Yes applies the text; closing the project then asks to save it, and Yes writes it.
    boxes.clear();
    editor->close();
    QApplication::processEvents();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Текст проекта был изменён.\nВнести изменения в проект?");
    EXPECT_EQ(notepad::NotepadWindowOf(manager), nullptr);
    boxes.clear();
    frame->action(1111)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_NE(mekvora::test::readFile(dir.path() / "pendulum.mlr").find("scalar L \"rod length\" = 0.9 [m];"),
              std::string::npos);
}

TEST_F(EditorsFrame, ApplyWhileTheModelIsHeldIsRefusedAndKeepsTheEdits)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const std::string before = modelText();
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    replaceInEditor(editor->editor, QStringLiteral("1 [m]"), QStringLiteral("0.45 [m]"));
    ASSERT_TRUE(EnterResearchMode());
    // Edits made before stay editable, but they do not reach the fixed model.
    EXPECT_FALSE(editor->editor->isReadOnly());
    boxes.clear();
    editor->save();
    EXPECT_EQ(modelText(), before);
    EXPECT_TRUE(window->textModified());
    EXPECT_TRUE(editor->editor->document()->isModified());
    EXPECT_FALSE(QFile::exists(window->tempFilePath()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("Текст не применён"), std::string::npos) << boxes.front();
    // Released, the same text applies.
    ASSERT_TRUE(EnterEditMode());
    editor->save();
    EXPECT_NE(modelText().find("0.45"), std::string::npos);
    EXPECT_FALSE(window->textModified());
}

TEST_F(EditorsFrame, CorrectionOfTheProjectsFileIgnoresEscapeAndAsksBeforeClosing)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const std::string before = modelText();
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalar L"), QStringLiteral("scalr L"));
    QMessageBox::StandardButton answer = QMessageBox::No;
    int rejected = 0;
    bool closedOnNo = true, closedOnYes = false;
    bool normalHidden = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(answer);
        }
        auto* correction = dynamic_cast<notepad::EditErrorDialog*>(&dialog);
        if (!correction)
            return int(QDialog::Rejected);
        normalHidden = !window->editorWindow()->isVisible();
        QObject::connect(correction, &QDialog::rejected, [&rejected] { ++rejected; });
        correction->show();  // as while it runs: a hidden dialog's close does not reject it
        // and active, as a modal dialog is: the frame's own F1 stays with the frame
        QApplication::setActiveWindow(correction);
        boxes.clear();
        QTest::keyClick(correction, Qt::Key_Escape);
        EXPECT_EQ(rejected, 0) << "Escape does not close the correction";
        SetHelpTopicKey("");
        QTest::keyClick(correction, Qt::Key_F1);
        EXPECT_EQ(HelpTopicKey(), "!#@HELP_FILE_OBJECT@#!");
        EXPECT_EQ(rejected, 0);
        EXPECT_TRUE(boxes.empty());
        answer = QMessageBox::No;
        closedOnNo = correction->close();
        answer = QMessageBox::Yes;
        closedOnYes = correction->close();
        return correction->result();
    });
    window->editorWindow()->save();
    EXPECT_TRUE(normalHidden) << "the project's own editor window hides while the correction runs";
    EXPECT_FALSE(closedOnNo);
    EXPECT_TRUE(closedOnYes);
    EXPECT_EQ(rejected, 1);
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& text : boxes)
        EXPECT_NE(text.find("Проект будет закрыт"), std::string::npos) << text;
    // Given up: the model stays, the file stays recorded, and the project's editor window goes too.
    EXPECT_EQ(modelText(), before);
    EXPECT_FALSE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
    QApplication::processEvents();
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);
}

TEST_F(EditorsFrame, CorrectionOfAnotherFileWritesThatFile)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const std::string before = modelText();
    const auto part = dir.path() / "part.mlr";
    std::ofstream(part) << "scalar a = 1;\nscalr b = 2;\n";
    OnCorrection([&](notepad::EditErrorDialog& correction, MainWindow& editor) {
        // The whole line 2 is marked when the reader gives no column; the cursor stands at its start.
        EXPECT_EQ(editor.editor->textCursor().position(), 14);
        replaceInEditor(editor.editor, QStringLiteral("scalr b"), QStringLiteral("scalar b"));
        editor.save();
        return correction.result();
    });
    EXPECT_TRUE(notepad::OpenNotepad(fromUtf8(part.string()), -1, 2));
    std::ifstream saved(part);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "scalar a = 1;\nscalar b = 2;\n");
    EXPECT_TRUE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
    EXPECT_EQ(modelText(), before) << "another file's correction reads nothing again";
}

// A file saved in UTF-8 (as editors save it, without the mark) reads with its Russian names; the correction
// window shows it as the reader read it, in letters, and its error line where the reader found it.
TEST_F(EditorsFrame, CorrectionOfAUtf8FileShowsItsLetters)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const auto part = dir.path() / "part.mlr";
    // scalar масса = 1;  scalar b = масса +* 2;
    std::ofstream(part) << "scalar \xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 = 1;\n"
                           "scalar b = \xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 +* 2;\n";
    QString shown;
    int cursor = -1;
    OnCorrection([&](notepad::EditErrorDialog& correction, MainWindow& editor) {
        shown = editor.editor->toPlainText();
        cursor = editor.editor->textCursor().position();
        replaceInEditor(editor.editor, QStringLiteral("+*"), QStringLiteral("*"));
        editor.save();
        return correction.result();
    });
    EXPECT_TRUE(notepad::OpenNotepad(fromUtf8(part.string()), -1, 2));
    EXPECT_EQ(shown, QStringLiteral("scalar масса = 1;\nscalar b = масса +* 2;\n"));
    EXPECT_EQ(cursor, 18);  // the start of line 2
    // The correction goes back into the file in its own encoding.
    std::ifstream saved(part, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "scalar \xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 = 1;\nscalar b = "
                    "\xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 * 2;\n");
}

namespace {
// A file of the model text "// <comment>\nscalar a = 1 +* 2;\n" in one of the forms a model file comes in.
struct FileForm {
    const char* name;
    std::string bytes;     // as it lies on disk
    std::string expected;  // after "+*" is corrected to "*"
};
std::vector<FileForm> fileForms()
{
    // "масса" in code page 1251 and in UTF-8; "α" has no place in code page 1251.
    const std::string cp = "\xEC\xE0\xF1\xF1\xE0", utf = "\xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0";
    const std::string bom = "\xEF\xBB\xBF", alpha = "\xCE\xB1";
    return {
        {"cp1251, LF", "// " + cp + "\nscalar a = 1 +* 2;\n", "// " + cp + "\nscalar a = 1 * 2;\n"},
        {"cp1251, CR LF", "// " + cp + "\r\nscalar a = 1 +* 2;\r\n", "// " + cp + "\r\nscalar a = 1 * 2;\r\n"},
        {"UTF-8 with BOM, CR LF", bom + "// " + utf + "\r\nscalar a = 1 +* 2;\r\n",
         bom + "// " + utf + "\r\nscalar a = 1 * 2;\r\n"},
        {"UTF-8, a letter beyond cp1251", "// " + alpha + utf + "\nscalar a = 1 +* 2;\n",
         "// " + alpha + utf + "\nscalar a = 1 * 2;\n"},
    };
}
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

// A corrected file goes back in its own form: its code page or UTF-8 (with its byte-order mark when it had
// one) and its line ends. It was always written in code page 1251 with line feeds: a UTF-8 file changed its
// encoding under the user's other tools, and a letter that code page 1251 lacks was lost for a '?'.
TEST_F(EditorsFrame, ACorrectedFileKeepsItsEncodingAndLineEnds)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    for (const FileForm& form : fileForms()) {
        const auto part = dir.path() / "part.mlr";
        std::ofstream(part, std::ios::binary) << form.bytes;
        OnCorrection([&](notepad::EditErrorDialog& correction, MainWindow& editor) {
            replaceInEditor(editor.editor, QStringLiteral("+*"), QStringLiteral("*"));
            editor.save();
            return correction.result();
        });
        EXPECT_TRUE(notepad::OpenNotepad(fromUtf8(part.string()), 16, 2)) << form.name;
        EXPECT_EQ(fileBytes(part), form.expected) << form.name;
    }
}

// The legacy editor saves a text into the file it read in that file's form as well.
TEST_F(EditorsFrame, LegacyEditorSavesAFileInItsOwnForm)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1301)->trigger();
    legacy::LegacyEditorWindow* window = legacy::EditorWindow();
    ASSERT_NE(window, nullptr);
    for (const FileForm& form : fileForms()) {
        const auto part = dir.path() / "part.txt";
        std::ofstream(part, std::ios::binary) << form.bytes;
        const QString path = QString::fromStdString(part.string());
        ASSERT_TRUE(legacy::LoadTextFromFile(path)) << form.name;
        replaceInEditor(window->edit(), QStringLiteral("+*"), QStringLiteral("*"));
        ASSERT_TRUE(legacy::SaveTextToFile(path, false)) << form.name;
        EXPECT_EQ(fileBytes(part), form.expected) << form.name;
    }
}

// The reader ends a line at a carriage return alone as at a line feed: "\r\r\n" is two line ends, so the
// misspelt word stands in its line 3.
TEST_F(EditorsFrame, CorrectionOfAFileWithCarriageReturnsKeepsTheReadersLines)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const auto part = dir.path() / "part.mlr";
    std::ofstream(part, std::ios::binary) << "scalar a = 1;\r\r\nscalr\rb = 2;\r\n";
    QString shown;
    int cursor = -1;
    OnCorrection([&](notepad::EditErrorDialog&, MainWindow& editor) {
        shown = editor.editor->toPlainText();
        cursor = editor.editor->textCursor().position();
        return int(QDialog::Rejected);
    });
    notepad::OpenNotepad(fromUtf8(part.string()), -1, 3);
    EXPECT_EQ(shown, QStringLiteral("scalar a = 1;\n\nscalr\nb = 2;\n"));
    EXPECT_EQ(cursor, 15);  // the start of line 3
}

TEST_F(EditorsFrame, CorrectionOfAMissingFileWarnsAndOpensNothing)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const std::string missing = fromUtf8((dir.path() / "gone.mlr").string());
    int dialogs = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        ++dialogs;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(notepad::OpenNotepad(missing, 3, 1));
    EXPECT_EQ(dialogs, 0);
    const std::string warning =
        "Файл <" + toUtf8(missing) + "> доступен только для чтения.\nИсправление ошибок невозможно.";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), warning);
    EXPECT_NE(OutputText().find("доступен только для чтения"), std::string::npos);
    EXPECT_TRUE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
}

TEST_F(EditorsFrame, AGivenUpCorrectionIsForgottenByAManagerOfAnotherProject)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("scalar L"), QStringLiteral("scalr L"));
    AnswerBoxes(QMessageBox::Yes);
    window->editorWindow()->save();
    ASSERT_FALSE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
    // The same manager (as a new one at a freed one's address would) now holds another project: the entry
    // of the old project's file is not its own and must not divert its editor's apply.
    vdManager_5s::Current()->projectFileText = ExampleCopy("fourbar.mlr");
    EXPECT_TRUE(notepad::ErrorEditFileOf(vdManager_5s::Current()).empty());
}

TEST_F(EditorsFrame, WindowPicturesInTheFrame)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    MainWindow* editor = notepad::NotepadWindowOf(vdManager_5s::Current())->editorWindow();
    // As after the colouring timer: the text's own functions are known.
    editor->editor->highlighter->updateFunctionNames();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        editor->resize(size.width() * 2 / 3, size.height() * 2 / 3);
        QApplication::processEvents();
        const QImage picture = editor->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(editor->toolBar->isVisible());
        EXPECT_TRUE(editor->statusBar()->isVisible());
        picture.save(screensDir() +
                     QStringLiteral("/model-text-editor-frame-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

// ---- the legacy editor ----

TEST_F(EditorsFrame, LegacyEditorEditsAndApplies)
{
    const std::string path = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(path);
    frame->action(1301)->trigger();
    legacy::LegacyEditorWindow* window = legacy::EditorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(legacy::IsNotepadHoldingModel());
    QPlainTextEdit* edit = window->edit();
    EXPECT_NE(edit->toPlainText().indexOf(QStringLiteral("1 [m]")), -1);
    // 1301 again refreshes the same window.
    frame->action(1301)->trigger();
    EXPECT_EQ(legacy::EditorWindow(), window);

    QTextCursor cursor(edit->document());
    const int at = int(edit->toPlainText().indexOf(QStringLiteral("1 [m]")));
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QTest::keyClicks(edit, QStringLiteral("0.8"));
    EXPECT_TRUE(legacy::State().modified);
    EXPECT_TRUE(legacy::IsNotepadHoldingModel());
    // Meanwhile the model's other editors are refused, as while a modal dialog is open.
    EXPECT_TRUE(IsModalActive());
    const QString temp = legacy::WithExtension(QString::fromStdString(toUtf8(path)), QStringLiteral("tmp"));
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(modelText().find("0.8"), std::string::npos);
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_EQ(legacy::State().editedFile, temp);
    // Applying again reuses the same temporary file.
    QTest::keyClicks(edit, QStringLiteral(" "));
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(legacy::State().editedFile, temp);
    EXPECT_FALSE(legacy::State().modified);
    EXPECT_FALSE(IsModalActive());
    // Closing deletes the temporary file it made; a "buffer.tmp" of the folder stays.
    const auto buffer = dir.path() / "buffer.tmp";
    std::ofstream(buffer) << "x";
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(std::filesystem::exists(buffer));
    EXPECT_FALSE(legacy::IsNotepadHoldingModel());
    // Opened again after the apply, the editor shows the text written from the model, not the older file.
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    EXPECT_EQ(legacy::EditorWindow()->edit()->toPlainText().toStdString(), toUtf8(modelText()));
}

// Either text editor with changed model text holds the model: it may not be edited, and the save command is
// greyed, also after another dialog was opened and closed meanwhile (closing clears the modal flag). The
// edit applied by the editor reaches the autosave file once the editor lets the model go.
TEST_F(EditorsFrame, AnEditorWithChangedTextHoldsTheModelAcrossAnotherDialog)
{
    VisualSettings::instance().auto_save = true;
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    InstallFilesCommands();
    int choosers = 0;
    vdwin::setModalHook([&choosers](QDialog& dialog) {
        choosers += qobject_cast<QFileDialog*>(&dialog) ? 1 : 0;
        return int(QDialog::Rejected);
    });
    const struct {
        int command;
        const char* typed;
    } cases[] = {{1301, "0.8 [m]"}, {1304, "0.7 [m]"}};
    QString previous = QStringLiteral("1 [m]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(shell->CanEditModel());
        frame->action(c.command)->trigger();
        QPlainTextEdit* edit = nullptr;
        if (c.command == 1301) {
            ASSERT_NE(legacy::EditorWindow(), nullptr);
            edit = legacy::EditorWindow()->edit();
        } else {
            ASSERT_NE(notepad::NotepadWindowOf(manager), nullptr);
            edit = notepad::NotepadWindowOf(manager)->editorWindow()->editor;
        }
        edit->setFocus();
        QTextCursor cursor(edit->document());
        const int at = int(edit->toPlainText().indexOf(previous));
        ASSERT_GE(at, 0);
        cursor.setPosition(at);
        cursor.setPosition(at + int(previous.size()), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_FALSE(shell->CanEditModel());
        // The results recovery's file chooser, closed at once.
        const int before = choosers;
        frame->OnFrameCommand(1187);
        ASSERT_EQ(choosers, before + 1);
        EXPECT_FALSE(shell->CanEditModel());
        shell->UpdateCommandStates();
        EXPECT_FALSE(frame->action(1128)->isEnabled());
        // Applied, the model is free again and the autosave holds the applied text.
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        EXPECT_NE(modelText().find(c.typed), std::string::npos) << OutputText();
        EXPECT_TRUE(shell->CanEditModel());
        ASSERT_FALSE(manager->AutosavePath().empty());
        const std::string saved = mekvora::test::readFile(manager->AutosavePath());
        EXPECT_NE(saved.find(c.typed), std::string::npos) << saved;
        previous = QString::fromUtf8(c.typed);
        if (c.command == 1301)
            legacy::EditorWindow()->close();
        QApplication::processEvents();
    }
}

TEST_F(EditorsFrame, LegacyModalVariantKeepsTheModelessEditor)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    const QString editedBefore = legacy::State().editedFile;
    const QString textBefore = window->edit()->toPlainText();
    const auto file = dir.path() / "data.txt";
    std::ofstream(file) << "line one\n";
    bool sawHidden = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* modal = dynamic_cast<legacy::LegacyEditorWindow*>(&dialog);
        if (!modal)
            return int(QMessageBox::Ok);
        sawHidden = !window->isVisible();
        EXPECT_EQ(modal->edit()->toPlainText(), QStringLiteral("line one\n"));
        modal->edit()->textCursor().insertText(QStringLiteral("new "));
        EXPECT_TRUE(legacy::SaveTextToFile(legacy::State().editedFile, true));
        return 1;
    });
    EXPECT_TRUE(legacy::EditTextFileModal(fromUtf8(file.string())));
    EXPECT_TRUE(sawHidden);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(legacy::State().editedFile, editedBefore);
    EXPECT_EQ(window->edit()->toPlainText(), textBefore);
    // The file got its text; its old text went to the ".bak" copy first.
    std::ifstream saved(file);
    std::string first;
    std::getline(saved, first);
    EXPECT_EQ(first, "new line one");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data.bak"));
}

TEST_F(EditorsFrame, LegacyWaitModeReturnsWhenTheWindowCloses)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const auto file = dir.path() / "other.txt";
    std::ofstream(file) << "text";
    AnswerBoxes(QMessageBox::Yes);
    QTimer::singleShot(0, [] {
        ASSERT_NE(legacy::EditorWindow(), nullptr);
        EXPECT_TRUE(legacy::IsNotepadHoldingModel());
        legacy::EditorWindow()->close();
    });
    EXPECT_FALSE(legacy::OpenLegacyNotepad(fromUtf8(file.string()), 1, 1));
    EXPECT_FALSE(legacy::State().waiting);
}

TEST_F(EditorsFrame, LegacyWaitModeAppliesTheProjectsOwnText)
{
    const std::string path = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(path);
    QTimer::singleShot(0, [] {
        legacy::LegacyEditorWindow* window = legacy::EditorWindow();
        ASSERT_NE(window, nullptr);
        QPlainTextEdit* edit = window->edit();
        const int at = int(edit->toPlainText().indexOf(QStringLiteral("1 [m]")));
        ASSERT_GE(at, 0);
        selectInEditor(edit, at, at + 1);
        QTest::keyClicks(edit, QStringLiteral("0.65"));
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_TRUE(legacy::OpenLegacyNotepad(path, 1, 1));
    EXPECT_NE(modelText().find("0.65"), std::string::npos);
    QApplication::processEvents();
    EXPECT_EQ(legacy::EditorWindow(), nullptr);
    // The temporary copy beside the project went with the window.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pendulum.tmp"));
}

TEST_F(EditorsFrame, LegacyTextIsReadOnlyWhileTheModelIsFixed)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->edit()->isReadOnly());
    ASSERT_TRUE(EnterResearchMode());
    EXPECT_TRUE(window->edit()->isReadOnly());
    EXPECT_FALSE(window->action(406)->isEnabled());
    ASSERT_TRUE(EnterEditMode());
    EXPECT_FALSE(window->edit()->isReadOnly());
}

TEST_F(EditorsFrame, LegacyDetachOnProjectClosingWithSeveralDocuments)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    frame->action(1301)->trigger();
    legacy::LegacyEditorWindow* window = legacy::EditorWindow();
    ASSERT_NE(window, nullptr);
    shell->Broadcast(6025, 0, 0);
    EXPECT_EQ(legacy::EditorWindow(), window);
    EXPECT_TRUE(legacy::State().detached);
    EXPECT_TRUE(window->edit()->toPlainText().isEmpty());
    EXPECT_TRUE(window->edit()->isReadOnly());
}

TEST_F(EditorsFrame, LegacyFindAndReplace)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    setLegacyText(edit, QStringLiteral("Abc abc abc"));
    // A selection of 255 characters does not seed the search; a short one does.
    selectInEditor(edit, 0, 3);
    EXPECT_EQ(legacy::FindSeed(edit), QStringLiteral("Abc"));
    legacy::State().suppressChange = true;
    edit->setPlainText(QString(300, QChar('a')));
    selectInEditor(edit, 0, 255);
    EXPECT_TRUE(legacy::FindSeed(edit).isEmpty() || legacy::FindSeed(edit).size() < 255);
    edit->setPlainText(QStringLiteral("Abc abc abc"));
    legacy::State().suppressChange = false;

    AnswerBoxes(QMessageBox::Ok);
    window->openFind(true);
    legacy::FindReplaceBox* box = window->findBox();
    ASSERT_NE(box, nullptr);
    box->findField->setText(QStringLiteral("abc"));
    box->replaceField->setText(QStringLiteral("x"));
    // Find next wraps to the first hit and says so.
    edit->moveCursor(QTextCursor::End);
    boxes.clear();
    box->findNext();
    EXPECT_EQ(edit->textCursor().selectionStart(), 0);
    EXPECT_EQ(boxes.size(), 1u);
    // Replace with a selection differing only in case replaces it while match case is off.
    box->replaceOne();
    EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("x ")));
    // Replace all ends with message 186.
    boxes.clear();
    box->replaceAll();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("x x x"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("Поиск завершён"), std::string::npos);
    // One undo step for replace all.
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("x abc abc"));
}

TEST_F(EditorsFrame, LegacyFindOfASelectionOverSeveralLines)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    setLegacyText(edit, QStringLiteral("ab\ncd ab\nCD"));
    selectInEditor(edit, 0, 5);
    // The seed is the selection with its line break, as the text holds it.
    ASSERT_EQ(legacy::FindSeed(edit), QStringLiteral("ab\ncd"));
    AnswerBoxes(QMessageBox::Ok);
    window->openFind(true);
    legacy::FindReplaceBox* box = window->findBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->findField->text(), QStringLiteral("ab\ncd"));
    boxes.clear();
    box->findNext();
    EXPECT_EQ(edit->textCursor().selectionStart(), 6);
    EXPECT_EQ(edit->textCursor().selectionEnd(), 11);
    EXPECT_TRUE(boxes.empty());
    // Replace compares the selection over two lines with the search text (case off): equal, replaced.
    box->replaceField->setText(QStringLiteral("z"));
    box->replaceOne();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("ab\ncd z"));
}

TEST_F(EditorsFrame, LegacyStatusShowsTheLineAndColumnOfTheSelectionsEnd)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    setLegacyText(edit, QStringLiteral("ab\nДлина = 5;\nx"));
    // Selections between position 1 (line 1, column 2) and 8 (line 2, column 6), made either way: the
    // status gives the end, 2 : 6; a caret alone gives its own place.
    struct Case {
        int anchor, position;
        const char* status;
    } cases[] = {{1, 8, "2 : 6"}, {8, 1, "2 : 6"}, {15, 15, "3 : 2"}, {3, 0, "2 : 1"}};
    for (const Case& c : cases) {
        selectInEditor(edit, c.anchor, c.position);
        EXPECT_EQ(window->statusPart(2)->text().toStdString(), c.status) << c.anchor << " " << c.position;
    }
}

TEST_F(EditorsFrame, LegacyLineWidthIsBounded)
{
    const int before = legacy::LineWidth();
    EXPECT_FALSE(legacy::SetLineWidth(0));
    EXPECT_FALSE(legacy::SetLineWidth(70000));
    EXPECT_EQ(legacy::LineWidth(), before);
    EXPECT_TRUE(legacy::SetLineWidth(80));
    EXPECT_EQ(shell->GetTextLineWidth(), 80);
    legacy::SetLineWidth(before);
}

TEST_F(EditorsFrame, LegacyFieldServices)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    // ApplyEditorFont on a line beyond the text marks on the last line, red, bold and underlined.
    setLegacyText(edit, QStringLiteral("scalar a = 1;\nscalar b = qq;"));
    legacy::ApplyEditorFont(edit, 7, 13);
    QTextCursor probe(edit->document());
    probe.setPosition(int(edit->toPlainText().indexOf(QStringLiteral("qq"))) + 1);
    EXPECT_EQ(probe.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(probe.charFormat().fontUnderline());
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);

    // Keys in a field: '.' after an object name opens the child prompt, F3 the unit menu, through the hooks.
    dmsPassport* prompted = nullptr;
    int unitMenus = 0;
    legacy::editControlHooks().openChildPrompt = [&](QPlainTextEdit*, dmsPassport* object) { prompted = object; };
    legacy::editControlHooks().showUnitMenu = [&](QPlainTextEdit*) { ++unitMenus; };
    setLegacyText(edit, QString());
    edit->setReadOnly(false);
    QTest::keyClicks(edit, QStringLiteral("arm."));
    EXPECT_NE(prompted, nullptr);
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_EQ(unitMenus, 1);
    // '=' after a declaration's name offers the classes of its type.
    int classMenuType = 0;
    legacy::editControlHooks().showClassMenu = [&](QPlainTextEdit*, int type, int mode) {
        classMenuType = type;
        EXPECT_EQ(mode, 3);
    };
    setLegacyText(edit, QString());
    QTest::keyClicks(edit, QStringLiteral("body b ="));
    EXPECT_GE(classMenuType, 1000);
    EXPECT_LE(classMenuType, 1054);
    legacy::editControlHooks() = legacy::EditControlHooks{};
    setLegacyText(edit, QStringLiteral("arm."));
    // Ctrl+C works by key code whatever layout is active.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    edit->setTextCursor(all);
    legacy::CopySelectionToClipboard(edit);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("arm."));
    // 6054 inserts a class keyword at the caret.
    shell->Broadcast(6054, 1022, 0);
    EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("\"\"")));
}

TEST_F(EditorsFrame, LegacyEditorPictures)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    const int line = int(window->edit()
                             ->toPlainText()
                             .left(int(window->edit()->toPlainText().indexOf(QStringLiteral("scalar g"))))
                             .count(QChar('\n')));
    // An inline statement at the top, shown as a link.
    const QString keyword = QString::fromStdString(toUtf8(dmsDictionary::Instance()->GetTypeKeyword(2002)));
    QTextCursor top(window->edit()->document());
    top.insertText(keyword + QStringLiteral(" project \"part.mlr\";\n"));
    legacy::MarkInlineLinks(window->edit());
    legacy::ApplyEditorFont(window->edit(), line + 1, 8);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        window->resize(size.width() * 2 / 3, size.height() * 2 / 3);
        QApplication::processEvents();
        const QImage picture = window->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        bool red = false;
        for (int y = 0; y < picture.height() && !red; y += 1)
            for (int x = 0; x < picture.width() && !red; x += 1) {
                const QColor c = picture.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        EXPECT_TRUE(red) << "the error mark is drawn";
        bool blue = false;
        for (int y = 0; y < picture.height() && !blue; y += 1)
            for (int x = 0; x < picture.width() && !blue; x += 1) {
                const QColor c = picture.pixelColor(x, y);
                blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        EXPECT_TRUE(blue) << "the link is drawn";
        picture.save(screensDir() + QStringLiteral("/legacy-editor-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(EditorsFrame, TreeSelectionSelectsTheDeclaration)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    dmsPassport* arm = dmsObjectStore::Current()->Root()->FindChild("arm");
    ASSERT_NE(arm, nullptr);
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(arm));
    const QTextCursor cursor = window->editorWindow()->editor->textCursor();
    EXPECT_EQ(cursor.selectedText(), QStringLiteral("arm"));
    const QString text = window->editorWindow()->editor->toPlainText();
    EXPECT_EQ(text.mid(cursor.selectionStart() - 5, 5), QStringLiteral("body "));
}

TEST_F(EditorsFrame, InitialStepFieldRestoresAndLogs)
{
    QLineEdit field;
    std::string last = "0.001";
    field.setText(QStringLiteral("abc"));
    EXPECT_FALSE(ReadStepField(&field, last));
    EXPECT_EQ(field.text(), QStringLiteral("0.001"));
    EXPECT_NE(OutputText().find("начального шага"), std::string::npos);
    field.setText(QString(39999, QChar('1')) + QChar('x'));
    EXPECT_FALSE(ReadStepField(&field, last));
    EXPECT_EQ(field.text(), QStringLiteral("0.001"));
    double value = 0;
    field.setText(QStringLiteral("2e-3"));
    EXPECT_TRUE(ReadStepField(&field, last, &value));
    EXPECT_DOUBLE_EQ(value, 2e-3);
}

TEST_F(EditorsFrame, ReadOnlySwitchNeverTouchesUnappliedEdits)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(notepad::SetNotepadReadOnly(true));
    EXPECT_TRUE(window->editorWindow()->editor->isReadOnly());
    EXPECT_TRUE(notepad::SetNotepadReadOnly(false));
    replaceInEditor(window->editorWindow()->editor, QStringLiteral("1 [m]"), QStringLiteral("0.7 [m]"));
    EXPECT_TRUE(notepad::SetNotepadReadOnly(true));
    EXPECT_FALSE(window->editorWindow()->editor->isReadOnly());
    EXPECT_TRUE(notepad::UpdateNotepadTitle(QStringLiteral("title")));
    // Undone edits: fixing the model for a calculation makes the text read-only, releasing it editable.
    window->editorWindow()->editor->document()->undo();
    ASSERT_FALSE(window->textModified());
    ASSERT_TRUE(EnterResearchMode());
    EXPECT_TRUE(window->editorWindow()->editor->isReadOnly());
    ASSERT_TRUE(EnterEditMode());
    EXPECT_FALSE(window->editorWindow()->editor->isReadOnly());
    EXPECT_EQ(window->editorWindow()->windowTitle(), QStringLiteral("title"));
}

TEST_F(EditorsFrame, AModalDialogMakesTheTextReadOnlyFromTheNextBroadcast)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* editor = window->editorWindow()->editor;
    ASSERT_FALSE(editor->isReadOnly());
    SetModalFlag(true);
    shell->Broadcast(6039, 0, 0);
    EXPECT_TRUE(editor->isReadOnly());
    SetModalFlag(false);
    shell->Broadcast(6039, 1, -1);
    EXPECT_FALSE(editor->isReadOnly());
    // Edits are never switched: the text stays writable while a dialog is open.
    replaceInEditor(editor, QStringLiteral("1 [m]"), QStringLiteral("0.7 [m]"));
    SetModalFlag(true);
    shell->Broadcast(6039, 0, 0);
    EXPECT_FALSE(editor->isReadOnly());
}

// A command the frame runs in no run state of its own.
class TextChangingCommand : public dmsCommand {
public:
    TextChangingCommand() : dmsCommand(0, 302) {}
    bool Execute() override
    {
        ranInState = vdShell_0E::Instance()->RunState();
        return true;
    }
    int ranInState = -1;
};

TEST_F(EditorsFrame, ACommandOfNoRunStateOfItsOwnShowsTheModelsTextAfterIt)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1304)->trigger();
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    ASSERT_NE(window, nullptr);
    MainWindow* editor = window->editorWindow();
    const QString modelText = editor->editor->toPlainText();
    editor->referenceText = QStringLiteral("old");
    dmsObjectStore* store = vdManager_5s::Current()->Store();
    store->modelTextSnapshot.reset();
    TextChangingCommand command;
    EXPECT_TRUE(shell->RunCommand(command, 0));
    EXPECT_EQ(command.ranInState, 9);
    // The text is taken before the command and the editor shows the model's text again after it.
    ASSERT_TRUE(store->modelTextSnapshot.has_value());
    EXPECT_FALSE(store->modelTextSnapshot->empty());
    EXPECT_EQ(editor->referenceText, modelText);
    EXPECT_EQ(editor->editor->toPlainText(), modelText);
}

TEST_F(EditorsFrame, LegacyFilesBackupsAndTemporaries)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    const QString folder = QString::fromStdString(dir.path().string());
    // A ".tmp" file gets no backup, and one the editor did not make is never deleted.
    const QString tmp = folder + QStringLiteral("/x.tmp");
    ASSERT_TRUE(legacy::SaveTextToFile(tmp, true));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x.bak")));
    legacy::DeleteIfTemporary(tmp);
    EXPECT_TRUE(QFile::exists(tmp));
    // Any other file gets its ".bak" copy before it is overwritten.
    const QString other = folder + QStringLiteral("/data.txt");
    std::ofstream((dir.path() / "data.txt").string()) << "old";
    ASSERT_TRUE(legacy::SaveTextToFile(other, true));
    std::ifstream backup((dir.path() / "data.bak").string());
    std::string content;
    std::getline(backup, content);
    EXPECT_EQ(content, "old");
    // A file that can not be made: the (3,0) message, the text and its modified state kept.
    legacy::State().modified = true;
    boxes.clear();
    EXPECT_FALSE(legacy::SaveTextToFile(other + QStringLiteral("/inside.txt"), true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("Невозможно открыть файл"), std::string::npos);
    EXPECT_TRUE(legacy::State().modified);
}

TEST_F(EditorsFrame, LegacyNoToSavingBacksUpTheProjectFileFirst)
{
    const std::string path = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(path);
    frame->action(1301)->trigger();
    legacy::LegacyEditorWindow* window = legacy::EditorWindow();
    ASSERT_NE(window, nullptr);
    std::ifstream original(toUtf8(path));
    const std::string before((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    window->edit()->textCursor().insertText(QStringLiteral("// changed\n"));
    ASSERT_TRUE(legacy::State().modified);
    AnswerBoxes(QMessageBox::No);
    EXPECT_TRUE(legacy::AskSaveLegacyEditorText());
    std::ifstream backup((dir.path() / "pendulum.bak").string());
    const std::string saved((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, before);
    EXPECT_FALSE(legacy::State().modified);
}

TEST_F(EditorsFrame, LegacyPackedProjectShowsTheModelsText)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    // The project now stands in a packed file, whose bytes are no model text.
    const auto packed = dir.path() / "pendulum.mpp";
    std::ofstream(packed, std::ios::binary) << std::string("PK\x03\x04\x00\xff\x01", 7);
    vdManager_5s::Current()->projectFileText = fromUtf8(packed.string());
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    EXPECT_EQ(legacy::EditorWindow()->edit()->toPlainText().toStdString(), toUtf8(modelText()));
}

TEST_F(EditorsFrame, LegacyBadInputOpens)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    // Bytes that have no letter in the code page (0x98) and a line of 200,000 characters.
    {
        std::ofstream file((dir.path() / "bad.txt").string(), std::ios::binary);
        file << "a\x98"
                "b\xFF\n"
             << std::string(200000, 'x') << "\n";
    }
    ASSERT_TRUE(legacy::LoadTextFromFile(QString::fromStdString((dir.path() / "bad.txt").string())));
    const QString text = legacy::EditorWindow()->edit()->toPlainText();
    EXPECT_EQ(text.section(QChar('\n'), 1, 1).size(), 200000);
    EXPECT_TRUE(text.section(QChar('\n'), 0, 0).endsWith(QChar(0x044F)));  // 0xFF is the letter я
}

// A model file in UTF-8 shows its letters in the legacy editor too, as the reader reads them.
TEST_F(EditorsFrame, LegacyEditorShowsAUtf8FileInLetters)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    {
        std::ofstream file((dir.path() / "utf8.mlr").string(), std::ios::binary);
        file << "// \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\nscalar a = 2;\r\n";  // Привет
    }
    ASSERT_TRUE(legacy::LoadTextFromFile(QString::fromStdString((dir.path() / "utf8.mlr").string())));
    EXPECT_EQ(legacy::EditorWindow()->edit()->toPlainText(), QStringLiteral("// Привет\nscalar a = 2;\n"));
}

// Line ends as the model reader counts them: CR LF is one, a carriage return alone is one, and CR CR LF is
// two (a blank line between the first two statements).
TEST_F(EditorsFrame, LegacyEditorKeepsEveryLineEndTheReaderCounts)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    frame->action(1301)->trigger();
    ASSERT_NE(legacy::EditorWindow(), nullptr);
    {
        std::ofstream file((dir.path() / "ends.mlr").string(), std::ios::binary);
        file << "scalar a = 2;\r\r\nscalar b = 3;\rscalar c = 4;\r\n";
    }
    ASSERT_TRUE(legacy::LoadTextFromFile(QString::fromStdString((dir.path() / "ends.mlr").string())));
    EXPECT_EQ(legacy::EditorWindow()->edit()->toPlainText(),
              QStringLiteral("scalar a = 2;\n\nscalar b = 3;\nscalar c = 4;\n"));
}

namespace {
class Recorder : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        if (message == 6047)
            selected.push_back(lParam);
    }
    std::vector<std::intptr_t> selected;
};
}  // namespace

TEST_F(EditorsFrame, LegacyDoubleClickSelectsTheObjectEverywhere)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    window->resize(900, 700);
    window->show();
    Recorder recorder;
    shell->AddBroadcastListener(&recorder);
    QPlainTextEdit* edit = window->edit();
    const int at = int(edit->toPlainText().indexOf(QStringLiteral("body arm")));
    ASSERT_GE(at, 0);
    QTextCursor cursor(edit->document());
    cursor.setPosition(at + 6);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    QApplication::processEvents();
    const QPoint point = edit->cursorRect(cursor).center() + QPoint(4, 0);
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, point);
    while (shell->PumpMessage()) {}
    shell->RemoveBroadcastListener(&recorder);
    ASSERT_EQ(recorder.selected.size(), 1u);
    EXPECT_NE(recorder.selected.front(), 0);
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("arm"));
    // Ctrl+F opens the search whatever the keyboard layout (the key code is read).
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    EXPECT_NE(window->findBox(), nullptr);
}

}  // namespace

// Replace going up, with a replacement that holds the sought text: each click replaces the next occurrence
// above, never the text it has just put in (the search went up from the end of the replacement and found
// it again, so every click lengthened the same word: "масса2", "масса22", ...).
TEST_F(EditorsFrame, LegacyReplaceUpwardsMovesOnPastItsReplacement)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    setLegacyText(edit, QStringLiteral("Масса масса; масса"));
    AnswerBoxes(QMessageBox::Ok);
    window->openFind(true);
    legacy::FindReplaceBox* box = window->findBox();
    ASSERT_NE(box, nullptr);
    box->findField->setText(QStringLiteral("масса"));
    box->replaceField->setText(QStringLiteral("масса2"));
    box->down->setChecked(false);
    edit->moveCursor(QTextCursor::End);
    box->replaceOne();  // no selection: finds the last one
    EXPECT_EQ(edit->textCursor().selectionStart(), 13);
    const struct {
        const char* text;
        int selected;  // the occurrence found next, going up
    } steps[] = {
        {"Масса масса; масса2", 6}, {"Масса масса2; масса2", 0},  // case off: the capital one too
    };
    for (const auto& step : steps) {
        box->replaceOne();
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf8(step.text));
        EXPECT_EQ(edit->textCursor().selectionStart(), step.selected) << step.text;
    }
    // Down, the same holds from the top.
    setLegacyText(edit, QStringLiteral("масса масса"));
    box->down->setChecked(true);
    edit->moveCursor(QTextCursor::Start);
    box->replaceOne();
    box->replaceOne();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("масса2 масса"));
    EXPECT_EQ(edit->textCursor().selectionStart(), 7);
}

// A double click on a line of the log that names a place in the project's model (its file, or the temporary copy
// an applied text was read from) opens the model text editor with that place selected: the name the reader read
// last, whole. A double click on a line without a place is the text's own: the log stays docked (it used to
// switch to a window of its own at every double click in its text), and no editor opens.
TEST_F(EditorsFrame, ADoubleClickOnAMessageWithAPlaceGoesThereInTheModelText)
{
    const std::filesystem::path model = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(model);
    OutputWindow* output = frame->output();
    ASSERT_NE(output, nullptr);
    output->Show(true);
    ASSERT_TRUE(output->docked());
    // The place: the last name on the model text's line that holds "body", as the editor will show the text.
    const QString text = QString::fromStdString(toUtf8(modelText()));
    const int line = int(text.left(text.indexOf(QStringLiteral("body "))).count('\n')) + 1;
    const QString lineText = text.section('\n', line - 1, line - 1);
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("([A-Za-z_][A-Za-z_0-9]*)[^A-Za-z_0-9]*$")).match(lineText);
    ASSERT_TRUE(last.hasMatch()) << lineText.toStdString();
    const QString name = last.captured(1);
    const int column = int(last.capturedEnd(1)) + 1;  // the column after the name
    const auto doubleClickOn = [output](const QString& holding) {
        QTextEdit* log = output->textControl();
        const QTextBlock block = log->document()->find(holding).block();
        if (!block.isValid())
            return false;
        QTextCursor at(block);
        at.movePosition(QTextCursor::NextWord);
        const QPoint point = log->cursorRect(at).center();
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(point), log->viewport()->mapToGlobal(QPointF(point)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(log->viewport(), &click);
        QApplication::processEvents();
        return true;
    };
    logUtf8Message("I: Строка без места");
    flushMessages();
    ASSERT_TRUE(doubleClickOn(QStringLiteral("Строка без места")));
    EXPECT_TRUE(output->docked());
    EXPECT_EQ(notepad::NotepadWindowOf(vdManager_5s::Current()), nullptr);

    for (const std::filesystem::path& file : {model, std::filesystem::path(model).replace_extension(".tmp")}) {
        SCOPED_TRACE(file.string());
        const std::string said = "E: Ссылка на неопределенный объект (" + file.string() + " : строка - " +
                                 std::to_string(line) + ", колонка - " + std::to_string(column) + ")";
        logUtf8Message(said);
        flushMessages();
        ASSERT_TRUE(doubleClickOn(QString::fromStdString(said)));
        EXPECT_TRUE(output->docked());
        notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
        ASSERT_NE(window, nullptr);
        const QTextCursor cursor = window->editorWindow()->editor->textCursor();
        EXPECT_TRUE(window->editorWindow()->isVisible());
        EXPECT_EQ(cursor.blockNumber() + 1, line);
        EXPECT_EQ(cursor.selectedText().toStdString(), name.toStdString());
    }
}

// A project file that the reader refuses opens the correction with the mark where the reader stopped, in
// whatever form the file comes: the byte-order mark, CR LF line ends, a tab and Russian letters (one column
// each), characters that code page 1251 lacks (no column: the reader's text drops them, the editor keeps them)
// shift neither the line nor the column. The mark ends with the last character the reader read (its column is
// the one after it), blanks left out: "+*" refused at its "*" marks " +*", a body's name that no body has is
// marked whole (it lost its last letter when the mark ended a character early).
TEST_F(EditorsFrame, TheErrorMarkStandsWhereTheReaderStoppedInEveryFormOfTheFile)
{
    const std::string cp = "\xEC\xE0\xF1\xF1\xE0", utf = "\xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0";
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string bytes;
        const char* marked;  // the text of each marked range, in brackets
    } cases[] = {
        {"scalar a = 1;\nscalr b = 2;\n", "[scalr]"},
        {"scalar a = 1;\r\n\tscalr b = 2;\r\n", "[scalr]"},
        {bom + "scalr b = 2;\r\n", "[scalr]"},
        {bom + "// " + utf + "\r\nscalar " + utf + " = 1 +* 2;\r\n", "[ +*]"},
        {"// " + cp + "\nscalar " + cp + " = 1 +* 2;\n", "[ +*]"},
        {"scalar a = 1;\n\tscalar b = 1 +* 2;\n", "[ +*]"},
        {"/* \xF0\x9F\x98\x80 \xCE\xB1 */ scalr b = 2;\n", "[scalr]"},
        {"/* \xF0\x9F\x98\x80 \xCE\xB1 */ scalar b = 1 +* 2;\n", "[ +*]"},
        {"body base = body();\npoint p = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
         "joint j = translational(base, slyder, p, ez);\n",
         "[slyder]"},
    };
    for (const auto& c : cases) {
        const auto path = dir.path() / "bad.mlr";
        std::ofstream(path, std::ios::binary) << c.bytes;
        QString marked;
        int corrections = 0;
        OnCorrection([&](notepad::EditErrorDialog&, MainWindow& editor) {
            ++corrections;
            for (QTextBlock b = editor.editor->document()->begin(); b.isValid(); b = b.next())
                for (const QTextLayout::FormatRange& r : b.layout()->formats())
                    if (r.format.fontUnderline() && r.format.fontWeight() == 700)
                        marked += "[" + b.text().mid(r.start, r.length) + "]";
            return int(QDialog::Rejected);
        });
        OpenThroughMenu(path);
        EXPECT_EQ(corrections, 1) << c.bytes;
        EXPECT_EQ(marked.toStdString(), c.marked) << c.bytes;
    }
}

// "=" typed behind a key name of a call offers the key's flag values only when the key takes a flag: behind
// lineStyle (a flag) the flag menu opens, behind mass (a scalar) nothing opens.
TEST_F(EditorsFrame, LegacyFlagMenuOnlyForKeysThatTakeAFlag)
{
    legacy::LegacyEditorWindow* window = OpenLegacyEditor();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* edit = window->edit();
    edit->setReadOnly(false);
    std::vector<int> flagMenus;
    int classMenus = 0;
    legacy::editControlHooks().showFlagMenu = [&](QPlainTextEdit*, int key) { flagMenus.push_back(key); };
    legacy::editControlHooks().showClassMenu = [&](QPlainTextEdit*, int, int) { ++classMenus; };
    const struct {
        const char* typed;
        bool flagMenu;
    } cases[] = {
        {"body b = body(lineStyle =", true},
        {"body b = body(x, mass =", false},
    };
    for (const auto& c : cases) {
        flagMenus.clear();
        setLegacyText(edit, QString());
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(flagMenus.size(), c.flagMenu ? 1u : 0u) << c.typed;
        if (c.flagMenu)
            EXPECT_EQ(dmsDictionary::Instance()->GetKeyType(flagMenus.front()), 1038) << c.typed;
    }
    EXPECT_EQ(classMenus, 2);  // the classes of body, behind "body b ="
    legacy::editControlHooks() = legacy::EditControlHooks{};
}

// An error far down a long file: once the correction window is shown, the marked line is in its view (the
// view was scrolled at the editor window's size before it went into the dialog, and the line lay just below
// the dialog's view).
TEST_F(EditorsFrame, TheCorrectionShowsTheErrorsLineOfALongFile)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    const auto part = dir.path() / "part.mlr";
    {
        std::ofstream out(part, std::ios::binary);
        for (int i = 0; i < 9000; ++i)
            out << "scalar a" << i << " = 1;\n";
        out << "scalr b = 2;\n";
        for (int i = 0; i < 500; ++i)
            out << "scalar c" << i << " = 1;\n";
    }
    int line = -1;
    bool shown = false;
    OnCorrection([&](notepad::EditErrorDialog& correction, MainWindow& editor) {
        correction.show();
        QApplication::processEvents();
        line = editor.editor->textCursor().blockNumber();
        shown = editor.editor->viewport()->rect().contains(editor.editor->cursorRect());
        return int(QDialog::Rejected);
    });
    notepad::OpenNotepad(fromUtf8(part.string()), -1, 9001);
    EXPECT_EQ(line, 9000);
    EXPECT_TRUE(shown);
}

// The colouring against the reader: a statement typed at the end of the pendulum's text whose checked word the
// language does not know shows that word red, bold and underlined, and the reader refuses the text (the
// correction opens); spelt right, the word has no mark and the text is read.
TEST_F(EditorsFrame, TheColouringMarksTheWordsTheReaderRefuses)
{
    const struct {
        const char* statement;
        const char* word;  // the checked word of the statement
        bool known;
    } cases[] = {
        {"scalar q = 1;", "scalar", true},     {"scalr q = 1;", "scalr", false},  // a type word
        {"scalar q = sqrt(4);", "sqrt", true}, {"flag q = no:;", "no:", true},
        {"set length = mm;", "length", true},  {"scalar q = sqr(4);", "sqr", false},  // a call
        {"flag q = nope:;", "nope:", false},                                          // a flag
        {"set lenght = mm;", "lenght", false},                                        // a set target
    };
    int n = 0;
    for (const auto& c : cases) {
        // A project of its own for each case: a refused text given up stays recorded for its project.
        const auto copy = dir.path() / ("case" + std::to_string(++n) + ".mlr");
        std::filesystem::copy_file(ExampleCopy("pendulum.mlr"), copy);
        OpenThroughMenu(copy.string());
        notepad::NotepadWindow* window = OpenEditorTyping({c.statement});
        ASSERT_NE(window, nullptr);
        CodeEditor* edit = window->editorWindow()->editor;
        edit->highlighter->updateFunctionNames();
        const QString text = edit->toPlainText();
        const int at = int(text.lastIndexOf(QString::fromLatin1(c.word)));
        ASSERT_GE(at, 0) << c.statement;
        const QTextBlock block = edit->document()->findBlock(at);
        bool marked = false;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (at - block.position() >= range.start && at - block.position() < range.start + range.length)
                marked = range.format.fontUnderline() && range.format.fontWeight() == 700;
        EXPECT_EQ(marked, !c.known) << c.statement;
        int corrections = 0;
        OnCorrection([&](notepad::EditErrorDialog&, MainWindow&) {
            ++corrections;
            return int(QDialog::Rejected);
        });
        window->editorWindow()->save();
        EXPECT_EQ(corrections, c.known ? 0 : 1) << c.statement;
        delete notepad::NotepadWindowOf(vdManager_5s::Current());
    }
}

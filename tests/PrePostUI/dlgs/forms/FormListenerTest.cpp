// An assembly's edit form loaded from its Designer file beside the model, as the frame opens it: binding, the
// values shown, the checks of typed numbers, write-back with a rebuild of the project, and file fields.
#include <QApplication>
#include <fstream>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>

#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/forms/FormListener.h"
#include "PrePostUI/dlgs/forms/FormTable.h"
#include "model/core/EditingServices.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ui/AssemblyForms.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class FormListenerTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        std::ifstream in(std::string(FORM_FIXTURES) + "/pump.mlr");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_EQ(Read(text), 0);
        modeltext::InstallModelTextWriter();
        manager.SetProjectFileName(std::string(FORM_FIXTURES) + "/pump.mlr");
        manager.SetStore(store.get());
        manager.MakeCurrent();
        // The rebuild of the frame: the model written as text and read into a new store.
        setFormProjectUpdater([this] {
            ++updates;
            std::string written;
            if (!modeltext::WriteModelText(written, *root, false))
                return false;
            lastWritten = written;
            auto rebuilt = std::make_unique<dmsObjectStore>();
            rebuilt->MakeCurrent();
            auto* newRoot = new assembly2();
            rebuilt->SetRoot(newRoot);
            newRoot->EnsureModelNameTable();
            rebuilt->objectList.Append(newRoot);
            std::swap(store, rebuilt);
            root = newRoot;
            if (Read(written) != 0)
                return false;
            manager.SetStore(store.get());
            old.push_back(std::move(rebuilt));
            return true;
        });
        flushMessages();
    }
    void TearDown() override
    {
        delete dialog.data();
        setFormProjectUpdater(nullptr);
        manager.SetStore(nullptr);
        store.reset();
        old.clear();
    }

    QDialog* open()
    {
        dialog = openEditForm(root);
        return dialog;
    }
    template <class W>
    W* child(const char* name) const
    {
        return dialog ? dialog->findChild<W*>(name) : nullptr;
    }
    FormListener* listener() const { return dialog ? dialog->findChild<FormListener*>() : nullptr; }
    QPushButton* button(QDialogButtonBox::StandardButton which) const
    {
        return child<QDialogButtonBox>("buttons")->button(which);
    }
    void type(const char* edit, const QString& value)
    {
        QLineEdit* line = child<QLineEdit>(edit);
        line->setText(value);
        emit line->editingFinished();
    }
    double value(const char* name) const
    {
        double v = -1;
        if (auto* variable = dynamic_cast<dmsBaseVariable*>(root->FindChild(name)))
            variable->Value(v);
        return v;
    }
    std::string modelText() const
    {
        std::string written;
        modeltext::WriteModelText(written, *root, false);
        return written;
    }

    std::string text;
    vdShell_0E frame;
    vdManager_5s manager;
    QPointer<QDialog> dialog;
    int updates = 0;
    std::string lastWritten;
    std::vector<std::unique_ptr<dmsObjectStore>> old;
};

TEST_F(FormListenerTest, TheFormShowsTheValuesOfItsObjects)
{
    EXPECT_TRUE(hasEditForm(root));
    EXPECT_FALSE(hasCalcForm(root));
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Параметры агрегата < pump >");
    EXPECT_EQ(child<QLineEdit>("__set_ass_name")->text(), "pump.mlr");
    EXPECT_TRUE(child<QLineEdit>("__set_ass_name")->isReadOnly());
    // m = 2.5 [kg]: "2.5" with "kg" chosen.
    EXPECT_EQ(child<QLineEdit>("m_edit")->text(), "2.5");
    EXPECT_EQ(child<QComboBox>("cb")->currentText(), "kg");
    // 300 [mm] with no "mm" item: the combo keeps "m" and the number is converted into it.
    EXPECT_EQ(child<QComboBox>("cb_len")->currentText(), "m");
    EXPECT_EQ(child<QLineEdit>("len")->text(), "0.3");
    EXPECT_EQ(listener()->entries().value("len").loadedText, "0.3 [m]");
    EXPECT_EQ(child<QLineEdit>("k_edit")->text(), "4");
    // A composed unit (quantity code 0) takes the first item of the same unit, whatever its text.
    EXPECT_EQ(child<QComboBox>("cb_v")->currentText(), "mm/ms");
    EXPECT_EQ(child<QLineEdit>("v_edit")->text(), "2");
    // Two edits of one name: the later one shows the value, the earlier keeps the form's text; the combo named by
    // both belongs to the first edit that named it.
    EXPECT_EQ(child<QLineEdit>("q_b")->text(), "5");
    EXPECT_EQ(child<QLineEdit>("q_a")->text(), "form");
    EXPECT_EQ(listener()->entries().value("q").unitCombo, nullptr);
    EXPECT_EQ(listener()->entries().value("m").unitCombo, child<QComboBox>("cb"));
    // Only a bool "hidden" hides a frame.
    EXPECT_TRUE(child<QFrame>("extra")->isHidden());
    EXPECT_FALSE(child<QFrame>("shown_frame")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("flag_box")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("sel2")->isChecked());
    // No button stands for 3: the form's checked button stays; the loaded text is still the integer.
    EXPECT_TRUE(child<QRadioButton>("mode1")->isChecked());
    EXPECT_EQ(listener()->entries().value("mode").loadedText, "3");
    EXPECT_EQ(child<QLineEdit>("label_edit")->text(), "abc");
    EXPECT_EQ(child<QLineEdit>("__set_prj_filename")->text(), "keep");
    // The file field is a line edit with a browse button now.
    QLineEdit* path = child<QLineEdit>("path_edit");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), "data/a.txt");
    ASSERT_NE(path->parentWidget()->findChild<QToolButton*>(), nullptr);
    EXPECT_EQ(path->parentWidget()->findChild<QToolButton*>()->toolTip(), "Выбор файла");
    // The list in its column, in the column's unit.
    auto* table = child<QTableView>("xs_table");
    ASSERT_NE(table, nullptr);
    auto* model = qobject_cast<ModelTableWidget*>(table->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Длина [m]");
    EXPECT_EQ(model->index(2, 0).data().toString(), "2");
    EXPECT_EQ(listener()->entries().value("xs").loadedText, "m:1;2;");
}

TEST_F(FormListenerTest, TypedNumbersAreCheckedAsTheyAreEntered)
{
    ASSERT_NE(open(), nullptr);
    QPushButton* ok = button(QDialogButtonBox::Ok);
    QPushButton* apply = button(QDialogButtonBox::Apply);
    for (const char* bad : {"abc", "3 [kg]", "2*x", ""}) {
        type("m_edit", bad);
        EXPECT_FALSE(ok->isEnabled()) << bad;
        EXPECT_FALSE(apply->isEnabled()) << bad;
        EXPECT_TRUE(child<QLineEdit>("m_edit")->styleSheet().contains("red")) << bad;
    }
    type("k_edit", "x");
    type("m_edit", " 3 ");
    EXPECT_FALSE(ok->isEnabled());  // the last invalid edit is still invalid
    type("k_edit", "5");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("m_edit")->styleSheet().isEmpty());
    // An edit bound by its name only is never checked.
    type("len", "abc");
    EXPECT_TRUE(ok->isEnabled());
}

// The words for infinity and not-a-number are not numbers of a field, though the number conversion takes them: such
// a field was taken as valid and OK stayed enabled. Numbers near the largest and the smallest double stay numbers;
// one beyond the largest is refused.
TEST_F(FormListenerTest, InfinityAndNotANumberAreRefusedLikeAnyWord)
{
    ASSERT_NE(open(), nullptr);
    QPushButton* ok = button(QDialogButtonBox::Ok);
    for (const char* bad : {"inf", "-inf", "+INF", "nan", "NaN", " inf ", "1e999"}) {
        type("m_edit", bad);
        EXPECT_FALSE(ok->isEnabled()) << bad;
        EXPECT_TRUE(child<QLineEdit>("m_edit")->styleSheet().contains("red")) << bad;
        type("m_edit", "3");
        EXPECT_TRUE(ok->isEnabled()) << bad;
    }
    for (const char* good : {"1.7976931348623157e308", "-1e-300", "4.9e-324"}) {
        type("m_edit", good);
        EXPECT_TRUE(ok->isEnabled()) << good;
        EXPECT_TRUE(child<QLineEdit>("m_edit")->styleSheet().isEmpty()) << good;
    }
}

TEST_F(FormListenerTest, ApplyWritesTheChangesRebuildsAndReloads)
{
    const int marks = openEditingCount();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(openEditingCount(), marks + 1);
    type("m_edit", " 3 ");
    child<QLineEdit>("label_edit")->setText(" x y ");
    child<QLineEdit>("fixed_edit")->setText("99");
    button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(updates, 1);
    EXPECT_NE(lastWritten.find("scalar m = 3 [kg]"), std::string::npos) << lastWritten;
    EXPECT_NE(lastWritten.find("\" x y \""), std::string::npos) << lastWritten;  // a string keeps its blanks
    EXPECT_DOUBLE_EQ(value("m"), 3);
    EXPECT_DOUBLE_EQ(value("fixed"), 7);  // a disabled edit is never written
    // The flag of 2 was not toggled: it stays 2.
    EXPECT_DOUBLE_EQ(value("flag"), 2);
    // The form shows the rebuilt project.
    EXPECT_EQ(listener()->model(), root);
    EXPECT_EQ(child<QLineEdit>("m_edit")->text(), "3");
    // Only the unit changed: the same number in the new unit.
    child<QComboBox>("cb")->setCurrentText("g");
    button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(updates, 2);
    EXPECT_DOUBLE_EQ(value("m"), 0.003);
    // Reloaded in the unit the rebuilt value carries.
    EXPECT_EQ(child<QComboBox>("cb")->currentText(), "kg");
    EXPECT_EQ(child<QLineEdit>("m_edit")->text(), "0.003");
    // Nothing changed: the project is still updated and the form reloaded.
    button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(updates, 3);
    // Toggling the box writes it; a radio button writes its value.
    child<QCheckBox>("flag_box")->setChecked(false);
    child<QRadioButton>("sel1")->setChecked(true);
    button(QDialogButtonBox::Apply)->click();
    EXPECT_DOUBLE_EQ(value("flag"), 0);
    EXPECT_DOUBLE_EQ(value("sel"), 1);
    // OK writes and closes.
    type("k_edit", "6");
    button(QDialogButtonBox::Ok)->click();
    EXPECT_DOUBLE_EQ(value("k"), 6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // One mark from opening to closing, rebuilds and all.
    EXPECT_EQ(openEditingCount(), marks);
}

// A form deleted as it stands (not closed through its buttons) lets the model go: its editing mark ends with it.
TEST_F(FormListenerTest, AFormDeletedWhileOpenEndsItsEditing)
{
    const int marks = openEditingCount();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(openEditingCount(), marks + 1);
    EXPECT_TRUE(IsModalFlagSet());
    delete dialog.data();
    EXPECT_EQ(openEditingCount(), marks);
    EXPECT_EQ(IsModalFlagSet(), marks > 0);
}

TEST_F(FormListenerTest, AListIsWrittenWithTheUnitItsColumnHasSelected)
{
    ASSERT_NE(open(), nullptr);
    auto* model = qobject_cast<ModelTableWidget*>(child<QTableView>("xs_table")->model());
    ASSERT_TRUE(model->setData(model->index(0, 0), 1));  // "mm"
    model->setData(model->index(2, 0), "5");
    button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(updates, 1);
    EXPECT_NE(lastWritten.find("list(1 [mm], 5 [mm])"), std::string::npos) << lastWritten;
    // Shown again as written: the numbers in the column's unit.
    model = qobject_cast<ModelTableWidget*>(child<QTableView>("xs_table")->model());
    EXPECT_EQ(model->index(1, 0).data().toString(), "1");
    EXPECT_EQ(model->index(2, 0).data().toString(), "5");
}

TEST_F(FormListenerTest, ARefusedWriteLeavesTheModelAsItWas)
{
    ASSERT_NE(open(), nullptr);
    const std::string before = modelText();
    // Three changed scalars, the second of which does not read: none is written, nothing is rebuilt.
    type("m_edit", "4");
    child<QLineEdit>("len")->setText("zz(");
    type("k_edit", "8");
    child<QLineEdit>("label_edit")->setText("new");
    bool boxShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(w); box && box != dialog && box->isVisible()) {
                boxShown = true;
                box->reject();
            }
    });
    button(QDialogButtonBox::Apply)->click();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(modelText(), before);
    EXPECT_DOUBLE_EQ(value("m"), 2.5);
    // An empty value has a message of its own.
    child<QLineEdit>("len")->setText("");
    flushMessages();
    EXPECT_FALSE(listener()->writeBack());
    EXPECT_NE(Last().find("len"), std::string::npos) << Last();
    EXPECT_EQ(modelText(), before);
}

TEST_F(FormListenerTest, ASubAssemblyFormFindsItsAssemblyAgainAfterTheRebuild)
{
    ASSERT_EQ(Read("assembly sub = assembly2( \"" + std::string(FORM_FIXTURES) + "/sub.mlr\" );\n"), 0);
    auto* sub = dynamic_cast<assembly*>(root->FindChild("sub"));
    ASSERT_NE(sub, nullptr);
    dialog = openEditForm(sub);
    ASSERT_NE(dialog.data(), nullptr);
    EXPECT_EQ(child<QLineEdit>("__set_ass_name")->text(), "sub.mlr");
    EXPECT_EQ(child<QLineEdit>("m_edit")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("k_edit")->text(), "9");
    button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(updates, 1);
    // The rebuilt project's sub-assembly, not the root's objects of the same names (m = 2.5, k = 4).
    EXPECT_EQ(listener()->model(), root->FindChild("sub"));
    EXPECT_EQ(child<QLineEdit>("m_edit")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("k_edit")->text(), "9");
}

TEST_F(FormListenerTest, TabRunsThroughTheFormInTheDesignerOrder)
{
    ASSERT_NE(open(), nullptr);
    dialog->activateWindow();
    child<QLineEdit>("m_edit")->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>("m_edit"));
    QWidget* next = child<QLineEdit>("m_edit")->nextInFocusChain();
    while (next && next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    EXPECT_EQ(next, child<QComboBox>("cb"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>("cb"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("len"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("k_edit"));
}

TEST_F(FormListenerTest, AFormWithoutButtonsStillBindsAndLoads)
{
    auto* form = new QDialog;
    auto* layout = new QVBoxLayout(form);
    auto* edit = new QLineEdit(form);
    edit->setProperty("object", "k");
    layout->addWidget(edit);
    auto* unnamed = new QLineEdit(form);
    unnamed->setText("mine");
    layout->addWidget(unnamed);
    dialog = form;
    auto* listener = new FormListener(form, root);
    EXPECT_EQ(edit->text(), "4");
    EXPECT_EQ(unnamed->text(), "mine");
    EXPECT_TRUE(listener->guardedButtons().isEmpty());
    edit->setText("x");
    emit edit->editingFinished();
    EXPECT_EQ(listener->invalidCount(), 1);
}

// Answers every file dialog that shows while the returned timer lives: the file, or a cancel for an empty name. The
// answer is given again at each tick until the dialog has closed (the dialog may still be reading its folder).
// Answers the file chooser that the next modal loop runs: the file given, or cancelled for none.
void answerFileDialogs(const QString& file, int& shown)
{
    vdwin::setModalHook([file, &shown](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return static_cast<int>(QDialog::Rejected);
        ++shown;
        if (file.isEmpty())
            return static_cast<int>(QDialog::Rejected);
        files->selectFile(file);
        return static_cast<int>(QDialog::Accepted);
    });
}

TEST_F(FormListenerTest, AFileChosenInAProjectSubfolderIsStoredRelativeToTheProject)
{
    ASSERT_NE(open(), nullptr);
    QLineEdit* path = child<QLineEdit>("path_edit");
    int shown = 0;
    answerFileDialogs(QDir(FORM_FIXTURES).absoluteFilePath("_forms/pump@_edit.frm"), shown);
    path->parentWidget()->findChild<QToolButton*>()->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(path->text(), "_forms/pump@_edit.frm");
    answerFileDialogs(QString(), shown);
    path->parentWidget()->findChild<QToolButton*>()->click();
    vdwin::setModalHook(nullptr);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(path->text(), "_forms/pump@_edit.frm");
}

TEST_F(FormListenerTest, PicturesOfTheFormWithItsTable)
{
    ASSERT_NE(open(), nullptr);
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const QString folder = review && *review ? QString(review) : QString(MEKVORA_SCREENS_DIR);
    QDir().mkpath(folder);
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        dialog->resize(screen.width() / 3, screen.height() * 2 / 3);
        QApplication::processEvents();
        const QImage image = dialog->grab().toImage();
        EXPECT_EQ(image.size(), dialog->size());
        // No label is narrower than its text.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->objectName().toStdString();
        EXPECT_TRUE(
            image.save(QStringLiteral("%1/form-pump-%2x%3.png").arg(folder).arg(screen.width()).arg(screen.height())));
    }
}

}  // namespace

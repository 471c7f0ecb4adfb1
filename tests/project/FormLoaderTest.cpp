/*
 * Checks how a form file is found from a model's path and how it becomes a tree of widgets. The
 * tests that need forms write them into a temporary folder under "_forms" or "_forms@"; the model
 * files themselves are never created, as only their paths matter. The widgets need a running
 * QApplication, which a global test environment supplies before the first test.
 */
#include "project/ui/FormLoader.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using mekvora::test::TempDir;
using mekvora::test::writeFile;

using namespace vd::window;

namespace {

// Makes the application only when none exists yet. If another one is already there, app_ stays
// null and TearDown leaves that one alone.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to these arguments, so they must outlive it: they are members
    // declared before app_, and are therefore destroyed after it.
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership and
// deletes the object, so it must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The two custom classes differ only in letter case and extend different bases, so mixing them up
// would show in the type of widget made.
const char* kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QDialog" name="Form">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="vdFileSelect" name="file"/></item>
   <item><widget class="VDFileSelect" name="other"/></item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget><class>vdFileSelect</class><extends>QLineEdit</extends><header>x.h</header></customwidget>
  <customwidget><class>VDFileSelect</class><extends>QLabel</extends><header>y.h</header></customwidget>
 </customwidgets>
</ui>
)";

QString fileName(const QFileInfo& info) { return info.filePath().isEmpty() ? QString() : info.fileName(); }
QString folderName(const QFileInfo& info) { return info.dir().dirName(); }

TEST(FormLoader, Candidates)
{
    TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    writeFile(dir / "_forms/plain@_edit.frm", kForm);
    writeFile(dir / "_forms/a@_edit.frm", kForm);
    writeFile(dir / "_forms@/b@_edit.frm", kForm);
    writeFile(dir / "_forms@/only@_edit.frm", kForm);
    writeFile(dir / "_forms/c@_edit.frm", kForm);
    writeFile(dir / "_forms@/d@e@_edit.frm", kForm);
    std::filesystem::create_directories(dir / "_forms/folder@_edit.frm");

    struct Case {
        const char* model;
        const char* folder;
        const char* file;
    } cases[] = {
        {"plain.mlr", "_forms", "plain@_edit.frm"},
        {"a@b.mlr", "", ""},                          // both present: no form
        {"x@only.mlr", "_forms@", "only@_edit.frm"},  // only the second
        {"c@none.mlr", "_forms", "c@_edit.frm"},      // only the first
        {"z@d@e.mlr", "_forms@", "d@e@_edit.frm"},    // split at the first "@"
        {"folder.mlr", "", ""},                       // a folder does not count
        {"plain.x.mlr", "", ""},                      // "plain.x" is the base name
    };
    for (const Case& c : cases) {
        const QFileInfo found = findFormFile(QFileInfo(root + "/" + c.model), "edit");
        EXPECT_EQ(fileName(found), QString(c.file)) << c.model;
        if (*c.file) {
            EXPECT_EQ(folderName(found), QString(c.folder)) << c.model;
        }
    }
    EXPECT_TRUE(hasEditForm(root + "/plain.mlr"));
    // Only "_edit" forms were written, so this shows that the two kinds are looked up separately.
    EXPECT_FALSE(hasCalcForm(root + "/plain.mlr"));
}

TEST(FormLoader, LoadsStandardWidgetsAndTheFileField)
{
    TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    writeFile(dir / "_forms@/tail@_calc.frm", kForm);
    // The pointer owns the whole form; the children found below belong to it and must not be
    // deleted on their own.
    std::unique_ptr<QWidget> form(loadCalcForm(root + "/head@tail.mlr"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(qobject_cast<QDialog*>(form.get()));
    // The title carries the full base name "head@tail", although the form was found by "tail"
    // alone.
    EXPECT_EQ(form->windowTitle(), QString("Параметры агрегата < head@tail >"));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto* file = form->findChild<QLineEdit*>("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->property("select_mode").toInt(), 1);
    // A string "1" would also pass toInt(), so the stored type is checked as well.
    EXPECT_EQ(file->property("select_mode").typeId(), QMetaType::Int);
    // A class differing in letter case goes to the standard loader, which makes its base class.
    QWidget* other = form->findChild<QWidget*>("other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->property("select_mode").isValid());
}

TEST(FormLoader, BrokenOrMissingFormsGiveNull)
{
    TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    writeFile(dir / "_forms/empty@_edit.frm", "");
    writeFile(dir / "_forms/bad@_edit.frm", "<ui version=\"4.0\"><widget class=\"QDialog\"");
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty and repeat the first case.
    writeFile(dir / "_forms/junk@_edit.frm", std::string("\0\1\2garbage", 10));
    for (const char* model : {"empty.mlr", "bad.mlr", "junk.mlr", "missing.mlr"})
        EXPECT_EQ(loadEditForm(root + "/" + model), nullptr) << model;
}

TEST(FormLoader, PluginPathsAreCleared)
{
    FormWidgetLoader loader;
    EXPECT_TRUE(loader.pluginPaths().isEmpty());
}

}  // namespace

// The file-type table and its name filters, the chooser's relative paths, dropped files, the type icons
// and help keys, the twin names of updates, the in-memory text source.
#include "shell/files/FileTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/language/saFile.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/FrameCommands.h"
#include "shell/files/DropTargets.h"
#include "shell/files/ModelReload.h"
#include "shell/files/TypeIcons.h"
#include "model/core/EditingServices.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdShell_0E.h"
#include "tests/support/TempDir.h"

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST(FileTypes, FiltersOfNoneOneAndSeveralTypes)
{
    struct Case {
        std::vector<std::uint32_t> ids;
        const char* filter;
        const char* selected;
    };
    const Case cases[] = {
        {{}, "Все файлы (*)", "Все файлы (*)"},
        {{1}, "Все файлы (*);;Проект (*.mlr)", "Проект (*.mlr)"},
        {{1, 4},
         "Все файлы (*);;Все поддерживаемые файлы (*.mlr *.mpp);;Проект (*.mlr);;Упакованный проект (*.mpp)",
         "Все поддерживаемые файлы (*.mlr *.mpp)"},
        {{1, 2, 3, 4, 9, 8},
         "Все файлы (*);;Все поддерживаемые файлы (*.mlr *.mlt *.mlf *.mpp *.mct *.rgk_xml);;Проект (*.mlr);;"
         "Типовая модель (*.mlt);;Проект с формой (*.mlf);;Упакованный проект (*.mpp);;Файл геометрии CAD (*.mct);;"
         "Файл RGK XML (*.rgk_xml)",
         "Все поддерживаемые файлы (*.mlr *.mlt *.mlf *.mpp *.mct *.rgk_xml)"},
    };
    for (const Case& c : cases) {
        const auto [filter, selected] = fileTypeFilter(c.ids);
        EXPECT_EQ(filter, u(c.filter));
        EXPECT_EQ(selected, u(c.selected));
    }
    EXPECT_EQ(fileTypeCount(), 17);
    EXPECT_EQ(fileTypeInfo(17).pattern, u("*.cfg"));
    EXPECT_THROW(fileTypeInfo(18), std::out_of_range);
    EXPECT_THROW(fileTypeFilter({1, 0}), std::out_of_range);
}

TEST(FileTypes, DialogKindsHaveTheirTitlesAndTypes)
{
    EXPECT_EQ(fileDialogKind(1).first, u("Открыть проект"));
    EXPECT_EQ(fileDialogKind(1).second, (std::vector<std::uint32_t>{1, 2, 3, 4, 9, 8}));
    EXPECT_EQ(fileDialogKind(2).second.size(), 17u);
    EXPECT_EQ(fileDialogKind(5).first, u("Сохранить параметры типовой модели"));
    EXPECT_TRUE(fileDialogKind(8).second.empty());
    EXPECT_TRUE(fileDialogKind(8).first.isEmpty());
}

TEST(FileTypes, ChooserGivesRelativePathsOnlyWithItsBoxChecked)
{
    startQt();
    mekvora::test::TempDir dir;
    const auto start = dir.path() / "Папка проекта";
    const auto sibling = dir.path() / "соседняя папка";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(sibling);
    std::ofstream(sibling / "модель 1.mlr") << "x";
    // The chooser opens in the default file folder: the folder of the newest recent file.
    PathSettings::instance().recent_files = {fromUtf8((start / "a.mlr").string())};
    std::ofstream(start / "a.mlr") << "x";
    const QString file = QString::fromStdString((sibling / "модель 1.mlr").string());

    vd::window::FileChooser relative(true, nullptr);
    EXPECT_TRUE(relative.relativeBox()->isEnabled());
    EXPECT_TRUE(relative.relativeBox()->isChecked());
    EXPECT_EQ(relative.relativeBox()->text(), u("Использовать относительный путь"));
    relative.chooseFile(file);
    EXPECT_EQ(relative.chosenPath(), u("../соседняя папка/модель 1.mlr"));

    vd::window::FileChooser absolute(false, nullptr);
    EXPECT_FALSE(absolute.relativeBox()->isEnabled());
    EXPECT_FALSE(absolute.relativeBox()->isChecked());
    EXPECT_TRUE(absolute.chosenPath().isEmpty());
    absolute.chooseFile(file);
    EXPECT_EQ(absolute.chosenPath(), file);
    PathSettings::instance().recent_files.clear();
}

// Choosing a file disables the windows and marks a modal dialog open meanwhile, also for a kind without a
// dialog (which answers nothing); without a project file the chooser of kind 2 offers no relative path.
TEST(FileTypes, ChoosingAFileDisablesTheWindowsMeanwhile)
{
    startQt();
    vdShell_0E shell;
    std::vector<bool> enabled;
    FrameWindowHooks hooks;
    hooks.enableWindows = [&](bool on) { enabled.push_back(on); };
    shell.InstallWindowHooks(hooks);
    std::vector<bool> modal;
    std::vector<bool> relativeOffered;
    vdwin::setModalHook([&](QDialog& dialog) {
        modal.push_back(IsModalActive());
        if (auto* chooser = qobject_cast<vd::window::FileChooser*>(&dialog))
            relativeOffered.push_back(chooser->relativeBox()->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ChooseFileByKind({}, 8), "");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(modal.empty());
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(ChooseFileByKind({}, 1), "");
    EXPECT_EQ(ChooseFileByKind({}, 2), "");
    EXPECT_EQ(modal, (std::vector<bool>{true, true}));
    EXPECT_EQ(relativeOffered, std::vector<bool>{false});
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(enabled.size(), 6u);
    vdwin::setModalHook(nullptr);
}

TEST(DroppedFiles, OneFileOfTheSixExtensionsAsWritten)
{
    struct Case {
        std::vector<std::string> files;
        const char* expected;
    };
    const Case cases[] = {
        {{"/a/b.mlr"}, "/a/b.mlr"},
        {{"/a/b.tbl"}, "/a/b.tbl"},
        {{"/a/b.mpp"}, "/a/b.mpp"},
        {{"/a/b.mbp"}, "/a/b.mbp"},
        {{"/a/b.mct"}, "/a/b.mct"},
        {{"/a/b.mbg"}, "/a/b.mbg"},
        {{"/a/b.TBL"}, ""},
        {{"/a/b.txt"}, ""},
        {{"/a.d/b"}, ""},
        {{"/a/b"}, ""},
        {{"/a/x.tbl", "/a/y.tbl"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readDroppedFile(c.files), c.expected);
}

TEST(TypeIcons, EveryRowHasItsPictureInTheResources)
{
    startQt();
    const auto& table = objectTypeIconTable();
    ASSERT_EQ(table.size(), 55u);
    std::set<int> codes;
    for (const auto& [code, keyword, file] : table) {
        EXPECT_TRUE(codes.insert(code).second) << code;
        const QString name =
            file[0] == ':' ? QString::fromUtf8(file) : QStringLiteral(":/icons/dms_Objects/") + QString::fromUtf8(file);
        EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
        EXPECT_FALSE(objectTypeIcon(code).isNull()) << code;
    }
    EXPECT_TRUE(objectTypeIcon(1043).isNull());
    EXPECT_TRUE(objectTypeIcon(1052).isNull());
    // Same pictures: 1029 as 1020; 84, 1021, 1031 the scalar.
    auto key = [](int code) { return objectTypeIcon(code).pixmap(16, 16).toImage(); };
    EXPECT_EQ(key(1029), key(1020));
    EXPECT_EQ(key(84), key(1021));
    EXPECT_EQ(key(1031), key(1021));
    EXPECT_EQ(key(-1), QIcon(u(":/icons/mekvora_x32_back.png")).pixmap(16, 16).toImage());
}

TEST(TypeIcons, EveryTypeOfTheTableHasAHelpKey)
{
    for (const auto& [code, keyword, file] : objectTypeIconTable()) {
        if (code < 0)
            continue;
        EXPECT_EQ(dmsVocabulary::TypeCode(keyword), code) << keyword;
        const std::string marker = std::string("!#@") + keyword + "@#!";
        openHelp(marker);
        EXPECT_EQ(HelpTopicKey(), marker);
    }
}

TEST(TypeIcons, HelpLookUpIsExact)
{
    EXPECT_TRUE(openHelp("").empty());
    EXPECT_EQ(HelpTopicKey(), "");
    EXPECT_TRUE(FindHelpTopic("!#@base_node___copy@#!").empty());
    const std::string_view page = openHelp("!#@BASE_NODE___COPY@#!");
    EXPECT_EQ(HelpTopicKey(), "!#@BASE_NODE___COPY@#!");
    if (!page.empty()) {
        EXPECT_EQ(page.substr(0, 12), "help://help/");
        EXPECT_TRUE(openHelp("!#@Base_Node___COPY@#!").empty());
    }
}

TEST(ModelTwin, NameHoldsTheStemTheStampAndTheXExtension)
{
    const std::string twin = TimestampedTwinName(fromUtf8("/data/Проект 1/модель.mlr"));
    const std::regex form(R"(/data/Проект 1/модель_\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}\.xmlr)");
    EXPECT_TRUE(std::regex_match(toUtf8(twin), form)) << toUtf8(twin);
    EXPECT_TRUE(std::regex_match(toUtf8(TimestampedTwinName("")),
                                 std::regex(R"(.*/project_\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}\.xmlr)")));
}

TEST(MemoryTextSource, TakesTheTextAndTagInPlaceOfAFile)
{
    const std::string name = "/nowhere/в памяти.mlr";
    saMapFile::SetMemoryText(name, std::string("ab\r\n\xFF", 5), 42);
    saMapFile source(name);
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.Tag(), 42);
    EXPECT_EQ(source.GetChar(), 'a');
    EXPECT_EQ(source.GetChar(), 'b');
    EXPECT_EQ(source.GetChar(), '\n');
    EXPECT_EQ(source.GetChar(), 0xFF);  // a letter, never the end
    EXPECT_EQ(source.GetChar(), -1);
    source.Rewind();
    EXPECT_EQ(source.GetChar(), 'a');
    EXPECT_EQ(source.Seek(0, 2), 0);
    EXPECT_EQ(source.GetChar(), -1);
    saMapFile::ForgetMemoryText(name);
    saMapFile gone(name);
    EXPECT_FALSE(gone.Open());
    EXPECT_EQ(gone.Tag(), 0);
    saMapFile empty("");
    EXPECT_FALSE(empty.Open());
}

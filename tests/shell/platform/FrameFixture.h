// The frame of the program, made as the program makes it, offscreen: the model families and the run services
// installed, the resources read from the build's program folder, every box answered through the modal hook.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdShell_0E.h"
#include "tests/support/TempDir.h"

class FrameFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
    }

    // What a windowed start finds before its frame: the shell, the run services, the packed sources, message
    // boxes answered Ok with their texts kept in `boxes`, and (unless loadResources is false) the resource files.
    void PrepareFrameStart(bool loadResources = true)
    {
        startQt();
        shell = std::make_unique<vdShell_0E>();
        SetRunServices(&runServices);
        InstallPackedProjectSources();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        });
        if (loadResources)
            vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
        // The frame opens at its saved place, not maximised, so that tests can size it.
        VisualSettings::instance().main_window_maximized = false;
    }

    // With loadResources false the frame starts without its resource files.
    void MakeFrame(bool loadResources = true)
    {
        PrepareFrameStart(loadResources);
        ASSERT_TRUE(CreateMainFrame(1));
        frame = vdFrameWindow::instance();
        ASSERT_NE(frame, nullptr);
    }

    // From here on a message box is answered Yes where it offers Yes and Ok otherwise, its text kept in `boxes`;
    // any other dialog is rejected.
    void AnswerQuestionsYes()
    {
        vdwin::setModalHook([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            boxes.push_back(box->text().toStdString());
            return int(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    }

    void TearDown() override
    {
        if (shell) {
            ShutdownMainFrame();
            SetRunServices(nullptr);
            shell.reset();
        }
        vdwin::setModalHook(nullptr);
        setFileChooserHook(nullptr);
        QApplication::processEvents();
    }

    // A copy of an example model in the test's folder (the run writes its cache beside it).
    std::string ExampleCopy(const char* name)
    {
        const auto copy = dir.path() / name;
        std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / name, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return fromUtf8(copy.string());
    }

    // Opens the file through the menu's open command, the chooser answering with it.
    void OpenThroughMenu(const std::string& path)
    {
        setFileChooserHook([path](std::string_view, std::string_view, int, std::string_view) { return path; });
        frame->action(1101)->trigger();
        setFileChooserHook(nullptr);
    }

    // The output window's text (UTF-8).
    static std::string OutputText()
    {
        OutputWindow* output = OutputWindow::instance();
        return output && output->textControl() ? output->textControl()->toPlainText().toStdString() : std::string();
    }

    mekvora::test::TempDir dir;
    std::unique_ptr<vdShell_0E> shell;
    ShellRunServices runServices{[](const dmsCommand& command) {
        const auto* dynamics = dynamic_cast<const dmsComDynamics*>(&command);
        return dynamics ? static_cast<int>(dynamics->params.methodIndex) : -1;
    }};
    vdFrameWindow* frame = nullptr;
    std::vector<std::string> boxes;
};

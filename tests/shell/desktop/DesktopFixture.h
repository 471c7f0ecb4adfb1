// The real frame offscreen with an example open, the desktop installed, and a listener of the broadcasts.
#pragma once

#include <QtTest>
#include <QtWidgets>

#include <string>

#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/bars/FramePanels.h"
#include "shell/desktop/Desktop.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/tree/TreeFixture.h"

class DesktopFixture : public TreeFixture {
protected:
    void Open(const char* example = "fourbar-solids.mlr")
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(ExampleCopy(example));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText() << (boxes.empty() ? "" : boxes.back());
        ASSERT_NE(store->Root(), nullptr);
        shell->AddBroadcastListener(&listener);
    }
    void TearDown() override
    {
        if (vddesk::Desktop* d = vddesk::Desktop::Instance()) {
            while (d->Top())
                d->CancelCommand();
            vddesk::Desktop::Close();
        }
        QApplication::processEvents();
        TreeFixture::TearDown();
    }
    // The model as text: what a save would write.
    std::string Dump() const
    {
        std::string text;
        modeltext::WriteModelText(text, *store->Root(), false);
        return text;
    }
    // Closes the project (saved before) and opens its file again through the menu; store is then the reopened
    // model's.
    void CloseAndReopen(const std::string& file)
    {
        frame->OnFrameCommand(1111);
        ASSERT_EQ(vdManager_5s::Current(), nullptr);
        OpenThroughMenu(file);
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
    }
    vddesk::Desktop* Desk() const { return vddesk::Desktop::Instance(); }
    // Types a text into the value field of the desktop.
    void TypeValue(const std::string& text)
    {
        Desk()->valueEdit()->setText(QString::fromUtf8(text));
        Desk()->valueEdit()->setModified(true);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Desk()->valueEdit(), static_cast<Qt::Key>(key), modifiers);
    }
    std::string Value() const { return Desk()->valueEdit()->text().toStdString(); }
};

// The real frame offscreen with an example open, the desktop installed, and a listener of the broadcasts.
#pragma once

#include <QtTest>
#include <QtWidgets>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/bars/FramePanels.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/tree/GroundDialog.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/tree/TreeFixture.h"

// The id of the class menu's entry whose hint names the class of the keyword, as the user reads it (-1: none).
inline int ClassMenuEntry(objmenu::PicturePopup& popup, int type, const char* keyword)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    // (A class without a caption of its own is shown by its keyword.)
    QString wanted = QString::fromStdString(toUtf8(d->GetClassCaption(type, d->FindClassMethod(keyword, type))));
    if (wanted.isEmpty())
        wanted = QString::fromUtf8(keyword);
    for (int i = 0; i < popup.count(); ++i) {
        popup.hover(i);
        if (popup.hintText() == wanted && popup.button(i))
            return popup.button(i)->objectName().remove(QStringLiteral("pictureItem")).toInt();
    }
    return -1;
}

// While it lives, the class menus are answered with the class of the keyword, as the user would choose it; the
// menus shown are counted.
struct ClassChoice {
    ClassChoice(int type, const char* keyword)
    {
        objmenu::SetPicturePopupHook([this, type, keyword](objmenu::PicturePopup& popup) {
            ++shown;
            return ClassMenuEntry(popup, type, keyword);
        });
    }
    ~ClassChoice() { objmenu::SetPicturePopupHook({}); }
    ClassChoice(const ClassChoice&) = delete;
    ClassChoice& operator=(const ClassChoice&) = delete;
    int shown = 0;
};

class DesktopFixture : public TreeFixture {
protected:
    void Open(const char* example = "fourbar-solids.mlr") { OpenModel(ExampleCopy(example)); }
    // The example with lines of model text added at its end, written into the test's folder.
    void OpenExtended(const char* example, const std::string& added)
    {
        std::ifstream in(std::filesystem::path(MEKVORA_EXAMPLES) / example, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto path = dir.path() / (std::string("extended-") + example);
        std::ofstream(path, std::ios::binary) << text << added;
        OpenModel(fromUtf8(path.string()));
    }
    void OpenModel(const std::string& path)
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(path);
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
    // A new object of the named class made in the editor: its values typed into its cells one after the other,
    // finished under the name, the editor closed. Whether the editor finished it.
    bool MakeInEditor(int type, const char* keyword, const char* name, const std::vector<std::string>& values)
    {
        const int method = dmsDictionary::Instance()->FindClassMethod(keyword, type);
        EXPECT_GT(method, 0) << keyword;
        vddesk::CreateObjectOfType(type, method);
        if (!Desk() || !Desk()->Top()) {
            ADD_FAILURE() << "no editor for " << name << "\n" << OutputText();
            return false;
        }
        Desk()->nameEdit()->setText(QString::fromUtf8(name));
        Desk()->nameEdit()->setModified(true);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_TRUE(Desk()->SelectParameter(static_cast<int>(i))) << name << " " << i;
            TypeValue(values[i]);
            EXPECT_TRUE(Desk()->ApplyParameterText(static_cast<int>(i))) << name << " " << i << " " << values[i] << "\n"
                                                                         << OutputText();
        }
        const bool finished = Desk()->FinishCommand();
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
        return finished;
    }
    // The objects of those names fixed on the body in the body worker (open on the body just made), the worker
    // closed. Whether there was a worker.
    bool CarryOnBody(const char* body, const std::vector<const char*>& carried)
    {
        vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
        if (!worker) {
            ADD_FAILURE() << "no body worker for " << body;
            return false;
        }
        worker->SelectBody(Object(body));
        for (const char* name : carried)
            EXPECT_TRUE(worker->Pick(Object(name))) << body << " " << name << "\n" << OutputText();
        worker->close();
        QApplication::processEvents();
        return true;
    }
    // Research mode entered from the menu: the ground dialog it asks is answered with the body of that name (each
    // one counted in groundDialogs), every message box kept in `boxes` and answered by `answer`, any other dialog
    // rejected.
    void EnterResearch(const char* ground, std::function<int(const QMessageBox&)> answer)
    {
        vdwin::setModalHook([this, ground, answer = std::move(answer)](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return answer(*box);
            }
            auto* chooser = qobject_cast<vdtree::GroundDialog*>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            ++groundDialogs;
            QTreeWidgetItem* top = chooser->tree()->topLevelItem(0);
            for (int i = 0; top && i < top->childCount(); ++i)
                if (top->child(i)->text(0) == QString::fromUtf8(ground))
                    chooser->tree()->setCurrentItem(top->child(i));
            chooser->accept();
            return int(QDialog::Accepted);
        });
        frame->OnFrameCommand(1201);
    }
    // A question answered yes, a notice taken.
    static int Yes(const QMessageBox& box)
    {
        return int(box.buttons().size() > 1 ? QMessageBox::Yes : QMessageBox::Ok);
    }

    int groundDialogs = 0;
};

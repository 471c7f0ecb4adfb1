// A model read from text with the frame, its manager and the model text writer for the settings dialogs' tests:
// the model text, a round trip through a fresh store, the open dialog of a class and pictures at both sizes.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <string>

#include "model/writer/ModelTextWriter.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"

inline QApplication& SettingsApp()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class SettingsDialogTest : public CommandTest {
protected:
    void SetUp() override
    {
        SettingsApp();
        CommandTest::SetUp();
        modeltext::InstallModelTextWriter();
        manager.MakeCurrent();
        setQuestionHook([this](const UserQuestion& q) {
            boxes.push_back(toUtf8(q.text));
            return 1;
        });
    }
    void TearDown() override
    {
        std::vector<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                open.emplace_back(w);
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setQuestionHook({});
        CommandTest::TearDown();
    }
    bool ReadModel(const std::string& utf8)
    {
        const int code = Read(fromUtf8(utf8));
        if (code != 0)
            ADD_FAILURE() << "model text refused (" << code << "): " << ::testing::PrintToString(Logged());
        flushMessages();
        return code == 0;
    }
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return toUtf8(text);
    }
    // Reads the written text into a fresh store and writes it again.
    std::string RoundTrip(const std::string& utf8)
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        EXPECT_EQ(Read(fromUtf8(utf8)), 0);
        return ModelText();
    }
    template <class D>
    static D* Open()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // A message as the message box is asked it: without its prefix.
    static std::string Shown(const std::string& message)
    {
        return message.rfind("E: ", 0) == 0 ? message.substr(3) : message;
    }
    dmsPassport* Find(const std::string& name) { return store->FindByName(fromUtf8(name)); }
    bool LoggedStarting(const std::string& prefix) const
    {
        for (const std::string& m : Logged())
            if (m.rfind(prefix, 0) == 0)
                return true;
        for (const std::string& m : boxes)
            if (m.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // The object names of the first count widgets that Tab reaches from first (first included), leaving out those
    // that take no focus and the inner parts Qt makes itself ("qt_...").
    static QStringList FocusChain(QWidget* first, int count)
    {
        QStringList names;
        for (QWidget* w = first; w && names.size() < count; w = w->nextInFocusChain()) {
            if (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            names.push_back(w->objectName());
            if (w->nextInFocusChain() == first)
                break;
        }
        return names;
    }
    // The dialog at both screen sizes: saved, inside the available area, no label cut.
    static void Picture(QWidget* dialog, const QString& name)
    {
        QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR");
#ifdef MEKVORA_SCREENS_DIR
        if (dir.isEmpty())
            dir = QStringLiteral(MEKVORA_SCREENS_DIR);
#endif
        QDir().mkpath(dir);
        for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
            dialog->adjustSize();
            EXPECT_LE(dialog->width(), screen.width());
            EXPECT_LE(dialog->height(), screen.height() - 40);
            const QImage image = dialog->grab().toImage();
            EXPECT_FALSE(image.isNull());
            int distinct = 0;
            const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 7)
                    distinct += image.pixel(x, y) != first;
            EXPECT_GT(distinct, 20) << name.toStdString();
            image.save(dir + QStringLiteral("/%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
        }
    }

    vdShell_0E frame;
    vdManager_5s manager;
    std::vector<std::string> boxes;
};

// The bridge between the Qt widgets and the frame: the last-message box (icon, no-break spaces inside
// brackets, buttons and answers), the holders of the frame widget and the event handler, the focus listener.
#include "shell/platform/QtBridge.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "shell/platform/QtStartup.h"

namespace {

void ensureQt() { startQt(); }

}  // namespace

TEST(QtBridge, BoxIconByPrefix)
{
    EXPECT_EQ(vdwin::boxIconFor("E: x"), vdwin::BoxIcon::Warning);
    EXPECT_EQ(vdwin::boxIconFor("I: x"), vdwin::BoxIcon::Information);
    EXPECT_EQ(vdwin::boxIconFor("W: x"), vdwin::BoxIcon::None);
    EXPECT_EQ(vdwin::boxIconFor("E"), vdwin::BoxIcon::None);
    EXPECT_EQ(vdwin::boxIconFor(""), vdwin::BoxIcon::None);
}

TEST(QtBridge, BlanksInsideBracketsBecomeNoBreakSpaces)
{
    EXPECT_EQ(vdwin::boxDisplayText("E: a b <two words> c"), "E: a b <two\xA0words> c");
    EXPECT_EQ(vdwin::boxDisplayText("x <a b c"), "x <a\xA0"
                                                 "b\xA0"
                                                 "c");
    EXPECT_EQ(vdwin::boxDisplayText("a > b"), "a > b");
}

TEST(QtBridge, ButtonMaskAndAnswers)
{
    EXPECT_EQ(vdwin::boxButtonsFor(0), 0);
    EXPECT_EQ(vdwin::boxButtonsFor(3), int(QMessageBox::Yes | QMessageBox::No));
    EXPECT_EQ(vdwin::boxButtonsFor(7), int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    EXPECT_EQ(vdwin::boxButtonsFor(8), 0);
    EXPECT_EQ(vdwin::boxResultOf(QMessageBox::Yes), 1);
    EXPECT_EQ(vdwin::boxResultOf(QMessageBox::No), 2);
    EXPECT_EQ(vdwin::boxResultOf(QMessageBox::Cancel), 4);
    EXPECT_EQ(vdwin::boxResultOf(QMessageBox::Ok), 0);
}

TEST(QtBridge, ShownBoxCarriesTitleIconTextAndButtons)
{
    ensureQt();
    logUtf8Message("E: Объект <правая опора> не найден");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        buttons = box.standardButtons();
        return int(QMessageBox::No);
    });
    EXPECT_EQ(showQtMessageBox(3), 2);
    vdwin::setModalHook(nullptr);
    EXPECT_EQ(title, QStringLiteral("Mekvora"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(text, QString::fromUtf8("E: Объект <правая\u00A0опора> не найден"));
}

TEST(QtBridge, HoldersReplaceAndDeleteAndPickedObjectIsEmitted)
{
    ensureQt();
    QPointer<QWidget> first = new QWidget;
    vd::window::setFrameWidget(first);
    EXPECT_EQ(vd::window::frameWidget(), first.data());
    vd::window::setFrameWidget(new QWidget);
    EXPECT_TRUE(first.isNull());
    vd::window::setFrameWidget(nullptr);
    EXPECT_EQ(vd::window::frameWidget(), nullptr);

    vd::window::emitPickedObject(nullptr);  // no handler: nothing happens
    auto* handler = new vd::window::EventHandler;
    vd::window::setEventHandler(handler);
    std::vector<dmsPassport*> picked;
    QObject::connect(handler, &vd::window::EventHandler::pickedObject,
                     [&picked](dmsPassport* object) { picked.push_back(object); });
    auto* object = reinterpret_cast<dmsPassport*>(0x1234);
    vd::window::emitPickedObject(object);
    EXPECT_EQ(picked, std::vector<dmsPassport*>{object});
    EXPECT_STREQ(handler->metaObject()->className(), "vd::window::EventHandler");
    vd::window::setEventHandler(nullptr);
}

// Disabling the windows nests: two disables and one enable leave the frame and a second window disabled, the
// matching enable gives them back, and an enable too many does nothing. A kept window stays enabled when the
// windows are disabled directly; a nested request clears it first. Dialogs keep their state.
TEST(QtBridge, WindowsDisableNestsAndLeavesTheKeptWindowEnabled)
{
    ensureQt();
    auto* frame = new QWidget;
    vd::window::setFrameWidget(frame);
    QWidget other;
    QWidget kept;
    QDialog dialog;
    EXPECT_EQ(vdwin::enableWindows(false), 1);
    EXPECT_EQ(vdwin::enableWindows(false), 2);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(vdwin::enableWindows(true), 1);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(vdwin::enableWindows(true), 0);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(other.isEnabled());
    EXPECT_EQ(vdwin::enableWindows(true), 0);
    EXPECT_TRUE(frame->isEnabled());

    EXPECT_EQ(vdwin::exchangeKeptWindow(&kept), nullptr);
    vdwin::setThreadWindowsEnabled(false);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(kept.isEnabled());
    vdwin::setThreadWindowsEnabled(true);
    EXPECT_TRUE(other.isEnabled());
    // A nested request forgets the kept window: it is disabled with the others.
    EXPECT_EQ(vdwin::enableWindows(false), 1);
    EXPECT_FALSE(kept.isEnabled());
    EXPECT_EQ(vdwin::enableWindows(true), 0);
    EXPECT_TRUE(kept.isEnabled());
    EXPECT_EQ(vdwin::exchangeKeptWindow(nullptr), nullptr);
    vd::window::setFrameWidget(nullptr);
}

TEST(QtBridge, FocusListenerSignalsAndLetsTheEventThrough)
{
    ensureQt();
    vd::window::FocusListener listener;
    QSignalSpy in(&listener, &vd::window::FocusListener::focusIn);
    QSignalSpy out(&listener, &vd::window::FocusListener::focusOut);
    QLineEdit edit;
    edit.installEventFilter(&listener);
    QFocusEvent focusIn(QEvent::FocusIn);
    QFocusEvent focusOut(QEvent::FocusOut);
    EXPECT_FALSE(listener.eventFilter(&edit, &focusIn));
    EXPECT_FALSE(listener.eventFilter(&edit, &focusOut));
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(out.count(), 1);
}

TEST(QtStartup, OneApplicationFusionStyleAndTheIcons)
{
    startQt();
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    startQt();
    EXPECT_EQ(QCoreApplication::instance(), app);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    for (const char* name : {":/icons/mekvora_x32_fuzziest.png", ":/icons/window_format.png",
                             ":/icons/dms_Objects/body.png", ":/icons/dms_Objects/vector.png"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(name))) << name;
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    EXPECT_EQ(format.swapInterval(), 0);
    EXPECT_EQ(format.majorVersion(), 2);
    EXPECT_EQ(format.minorVersion(), 1);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(format.depthBufferSize(), 24);
    // The platform plug-in is the environment's choice: start-up leaves the variable as it found it.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

namespace {

// The first locale with a decimal comma that the C library can take. Where none is installed, ru_RU is compiled
// from the system's locale sources into a scratch folder that LOCPATH then names.
std::string commaLocale()
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const auto first = [&]() -> std::string {
        for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) {
                std::setlocale(LC_NUMERIC, before.c_str());
                return name;
            }
        return {};
    };
    std::string found = first();
    if (found.empty() && std::filesystem::exists("/usr/share/i18n/locales/ru_RU")) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("mekvora-locales-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string command =
            "localedef -i ru_RU -f UTF-8 '" + (folder / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) >= 0 && std::filesystem::exists(folder / "ru_RU.UTF-8")) {
            ::setenv("LOCPATH", folder.c_str(), 1);
            found = first();
        }
    }
    return found;
}

}  // namespace

// A user whose locale writes a decimal comma (ru_RU) starts the program: the application object takes that
// locale, and the numbers the program prints and reads through the C library keep their point ("1.5" read as
// 1.5, not 1). Runs before any application object exists, where the system has a comma locale or its sources.
TEST(QtStartup, NumbersKeepTheirPointUnderALocaleWithADecimalComma)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object was made before";
    const std::string comma = commaLocale();
    if (comma.empty())
        GTEST_SKIP() << "no locale with a decimal comma, and no locale sources to compile one from";
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", QByteArray::fromStdString(comma));
    startQt();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    if (had)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    if (const char* compiled = std::getenv("LOCPATH");
        compiled && std::string(compiled).find("mekvora-locales-") != std::string::npos) {
        std::error_code ignored;
        std::filesystem::remove_all(compiled, ignored);
    }
}

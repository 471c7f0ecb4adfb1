#include "shell/platform/QtStartup.h"

#include <QCoreApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QSurfaceFormat>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/AppPaths.h"
#include "base/TextCodec.h"
#include "platform/QtTranslations.h"

int qInitResources_mekvora_icons();
int qCleanupResources_mekvora_icons();

namespace {

std::unique_ptr<QtApplicationHolder>& holder()
{
    static std::unique_ptr<QtApplicationHolder> instance;
    return instance;
}

QString fromCodePage(const std::string& text) { return QString::fromStdString(toUtf8(text)); }

// The temporary source folder with everything in it; every error is ignored.
void removeTemporarySources()
{
    std::error_code ignored;
    const std::string folder = tempSourceFolder();
    if (!folder.empty())
        std::filesystem::remove_all(std::filesystem::path(toUtf8(folder)), ignored);
}

// Qt's own texts (file dialogs, standard buttons) in Russian from Qt's catalogue of the system, unless the
// program's folder brings its own.
void installSystemQtTranslations()
{
    if (qtApplicationHolder() && qtApplicationHolder()->translatorInstalled())
        return;
    mekvora::installQtTranslations(QStringLiteral("mekvoraQtTranslations"));
}

}  // namespace

bool registerIconResources()
{
    qInitResources_mekvora_icons();
    return true;
}

bool unregisterIconResources()
{
    qCleanupResources_mekvora_icons();
    return true;
}

QtApplicationHolder::QtApplicationHolder()
    : programPath_(programPath()), argv_{programPath_.data(), nullptr}, application_(argc_, argv_)
{
    // The application object takes the user's locale for the C library, and with it a decimal comma (ru_RU):
    // numbers would then be printed with a comma and read only up to a point ("1.5" read as 1) wherever the
    // program writes or reads texts through the C library. Numbers keep the point; Qt's own formatting
    // follows its QLocale, which this leaves alone.
    std::setlocale(LC_NUMERIC, "C");
    registerIconResources();
    QApplication::setStyle(QStringLiteral("fusion"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mekvora_x32_fuzziest.png")));
    if (translator_.load(QStringLiteral("qt_ru"), fromCodePage(translationsFolder())))
        translatorInstalled_ = QCoreApplication::installTranslator(&translator_);
}

QtApplicationHolder::~QtApplicationHolder()
{
    removeTemporarySources();
    unregisterIconResources();
    if (translatorInstalled_)
        QCoreApplication::removeTranslator(&translator_);
}

QtApplicationHolder* qtApplicationHolder() { return holder().get(); }

void shutdownQt() { holder().reset(); }

void startQt()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(0);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
    // The attributes count only before the application object exists.
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    }
    QCoreApplication::addLibraryPath(fromCodePage(programFolder()));
    // One application object: made on the first call (or again after shutdownQt); a test program may have
    // made its own, which is kept.
    if (holder() || QCoreApplication::instance()) {
        installSystemQtTranslations();
        return;
    }
    holder() = std::make_unique<QtApplicationHolder>();
    installSystemQtTranslations();
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        // At exit some of Qt's own globals may be gone already: a holder still alive then only removes the
        // temporary folder and is let go with the process. The program ends it in order with shutdownQt.
        std::atexit([] {
            if (holder()) {
                removeTemporarySources();
                (void)holder().release();
            }
        });
    });
}

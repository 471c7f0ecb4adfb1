// The examples window under the offscreen platform: the tree, the right panel for the selected example,
// the preview and annotation rules, documentation through the hook, closing in both programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"
#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"
#include "tests/Libs/ProjectExamples/Utility/ExamplesTestEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

using GeneratedExamples::ExampleMetadata;
using GeneratedExamples::ExampleNode;

// The window over a tree of our own nodes, with the examples program's full paths.
class TreeBrowser : public vd::window::ExamplesBrowser {
public:
    explicit TreeBrowser(std::span<const ExampleNode> nodes) : ExamplesBrowser(nullptr, FromExamplesLibrary{})
    {
        populateTree(findChild<QTreeWidget*>("treeWidget"), nodes, nullptr);
    }

private:
    QString appDirPath() override { return QString(); }
};

template <class T>
T* child(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void select(QWidget* window, const QString& text)
{
    auto* tree = child<QTreeWidget>(window, "treeWidget");
    QTreeWidgetItem* item = findItem(tree, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    tree->setCurrentItem(item);
    QApplication::processEvents();
}

std::string text(QWidget* window, const char* name) { return child<QLabel>(window, name)->text().toStdString(); }

// Keeps the hooks of one test and puts the defaults back afterwards.
struct HookScope {
    std::vector<QUrl> opened;
    std::vector<std::pair<QString, QString>> messages;  // title, text
    bool openResult = true;
    HookScope()
    {
        auto& hooks = vd::window::ExamplesBrowserHooks::current();
        hooks.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return openResult;
        };
        hooks.message = [this](QWidget*, QMessageBox::Icon, const QString& title, const QString& body,
                               QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            messages.emplace_back(title, body);
            return QMessageBox::Ok;
        };
    }
    ~HookScope() { vd::window::ExamplesBrowserHooks::current() = {}; }
};

TEST(ExamplesWindow, MainProgramWindowShowsItsBuiltInExample)
{
    auto* window = new vd::window::ExamplesBrowser(nullptr);
    QPointer<QDialog> guard(window);
    EXPECT_EQ(window->objectName(), "ExamplesBrowser");
    EXPECT_EQ(window->windowTitle(), "Окно примеров");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_STREQ(window->metaObject()->className(), "vd::window::ExamplesBrowser");
    auto* tree = child<QTreeWidget>(window, "treeWidget");
    EXPECT_EQ(tree->headerItem()->text(0), "Библиотека примеров");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Поршневой двигатель");
    // The examples installed beside the program follow.
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Математический маятник");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Кривошипно-ползунный механизм");

    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(child<QWidget>(window, "placeholderWidget")->isVisible());
    EXPECT_FALSE(child<QWidget>(window, "rightPanelWidget")->isVisible());

    // The built-in paths follow the program's folder, where the build installs the engine example: its
    // picture, its annotation, its documentation and its project are all there.
    HookScope hooks;
    select(window, "Поршневой двигатель");
    EXPECT_TRUE(child<QWidget>(window, "rightPanelWidget")->isVisible());
    EXPECT_EQ(text(window, "l_dirName"), "Engine");
    EXPECT_EQ(text(window, "l_time"), "63[s]");
    const QString appDir = QCoreApplication::applicationDirPath();
    auto* preview = child<QLabel>(window, "previewLabel");
    EXPECT_FALSE(preview->pixmap().isNull());
    EXPECT_NE(text(window, "previewLabel"), "Не удалось загрузить превью");
    QFile annotation(appDir + "/vdDataBase/examples/Engine/annotation.txt");
    ASSERT_TRUE(annotation.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString annotationText = QString::fromUtf8(annotation.readAll());
    EXPECT_TRUE(annotationText.startsWith("Одноцилиндровый четырехтактный двигатель"));
    EXPECT_EQ(child<QLabel>(window, "descriptionText")->text(), annotationText);
    EXPECT_TRUE(QFileInfo(appDir + "/vdDataBase/examples/Engine/Engine").isDir());
    EXPECT_TRUE(QFileInfo(appDir + "/vdDataBase/examples/Engine/Engine/Engine.mlr").isFile());
    QFile documentation(appDir + "/vdDataBase/examples/Engine/Engine/Mekvora_Suite_пример_двигатель.pdf");
    ASSERT_TRUE(documentation.open(QIODevice::ReadOnly));
    EXPECT_TRUE(documentation.read(5) == "%PDF-");
    for (const char* name : {"docsButton", "downloadButton"})
        EXPECT_TRUE(child<QPushButton>(window, name)->isEnabled()) << name;
    child<QPushButton>(window, "docsButton")->click();
    QApplication::processEvents();
    EXPECT_TRUE(hooks.messages.empty());
    ASSERT_EQ(hooks.opened.size(), 1u);
    EXPECT_EQ(QFileInfo(hooks.opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(documentation).canonicalFilePath());

    // Closing detaches and deletes the window once control is back in the event loop.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// No example name is cut off in the list at the window's first size or at 1366 x 768: the list's column had the
// splitter's first width, narrower than "Кривошипно-ползунный механизм".
TEST(ExamplesWindow, TheListShowsEveryExampleNameWhole)
{
    // A font of 13 points makes the longest name wider than the splitter's first place with any font family.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSize(13);
    QApplication::setFont(larger);
    auto* window = new vd::window::ExamplesBrowser(nullptr);
    QPointer<QDialog> guard(window);
    auto* tree = child<QTreeWidget>(window, "treeWidget");
    window->show();
    for (const QSize size : {window->size(), QSize(1366, 768)}) {
        window->resize(size);
        QApplication::processEvents();
        const QFontMetrics metrics(tree->font());
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            const int textWidth = metrics.horizontalAdvance(item->text(0));
            EXPECT_GE(tree->visualItemRect(item).width(), textWidth + tree->iconSize().width())
                << item->text(0).toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
    delete guard.data();
    QApplication::setFont(before);
}

TEST(ExamplesWindow, MetaObjectOffersItsNineOperationsByName)
{
    auto* window = new vd::window::ExamplesBrowser(nullptr);
    const QMetaObject* meta = window->metaObject();
    const char* expected[] = {"onExampleSelected()",
                              "onOpenDocumentationClicked()",
                              "onDownloadProjectClicked()",
                              "getRootItems()",
                              "updatePreviewPixmap()",
                              "updateAnnotation(QString)",
                              "adjustRightPanel()",
                              "appDirPath()",
                              "done(int)"};
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature().toStdString(), expected[i]);
    EXPECT_STREQ(meta->method(meta->methodOffset() + 3).typeName(), "std::span<const GeneratedExamples::ExampleNode>");
    EXPECT_EQ(QMetaType::fromName("GeneratedExamples::ExampleNode"), QMetaType::fromType<ExampleNode>());

    // The main program's window answers the program's folder.
    QString appDir;
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "appDirPath", Qt::DirectConnection, Q_RETURN_ARG(QString, appDir)));
    EXPECT_EQ(appDir, QCoreApplication::applicationDirPath());
    delete window;
}

TEST(ExamplesWindow, ExamplesProgramShowsTheExampleNamedOnItsCommandLine)
{
    mekvora::test::TempDir dir;
    ExamplesBrowserUtility window;
    auto* tree = child<QTreeWidget>(&window, "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Маятник");

    QString appDir = "unset";
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "appDirPath", Qt::DirectConnection, Q_RETURN_ARG(QString, appDir)));
    EXPECT_TRUE(appDir.isEmpty());

    window.resize(900, 800);
    window.show();
    QApplication::processEvents();
    select(&window, "Маятник");
    QApplication::processEvents();

    EXPECT_EQ(text(&window, "exampleTitle"), "Маятник");
    EXPECT_EQ(text(&window, "l_dirName"), "Pendulum");
    EXPECT_EQ(text(&window, "l_autor"), "«Валдрин»");  // empty author
    EXPECT_EQ(text(&window, "l_version"), "MekvoraSuite 1.01.02");
    EXPECT_EQ(text(&window, "l_modules"), "Основной");
    EXPECT_EQ(text(&window, "l_time"), "2[s]");
    EXPECT_EQ(text(&window, "l_createDate"), "01.02.2025");
    EXPECT_EQ(text(&window, "l_editDate"), "03.04.2025");
    EXPECT_EQ(text(&window, "descriptionText"), "Маятник на шарнире: свободные колебания.\n");
    EXPECT_TRUE(child<QPushButton>(&window, "docsButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&window, "downloadButton")->isEnabled());
    // A small picture is shown at its own size and the area shrinks to it.
    auto* preview = child<QLabel>(&window, "previewLabel");
    EXPECT_EQ(preview->pixmap().size(), QSize(64, 48));
    EXPECT_EQ(preview->maximumHeight(), 48);

    const QString picture = QString::fromStdString((dir / "examples-window.png").string());
    ASSERT_TRUE(window.grab().save(picture, "PNG"));
    std::printf("examples window picture: %s\n", picture.toStdString().c_str());

    // The program's window closes without being deleted: main owns it.
    QPointer<QDialog> guard(&window);
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard.isNull());
    EXPECT_FALSE(window.isVisible());
}

TEST(ExamplesWindow, CategoriesMissingFieldsAndStoredAnnotations)
{
    mekvora::test::TempDir dir;
    const std::string folder = dir.path().generic_string();
    examples_test::writeExample(dir.path(), 400, 1600);
    const std::string bigPreview = folder + "/preview.png";
    const std::string annotation = folder + "/annotation.txt";
    const std::string project = folder + "/Pendulum";

    ExampleMetadata full;
    full.name = "Полный";
    full.previewImage = bigPreview;
    full.annotation = annotation;
    full.documentation = annotation;
    full.project = project;
    full.autor = "Автор";
    ExampleMetadata bare;
    bare.name = "Пустой";
    const ExampleNode examples[] = {{{}, false, &full, {}}, {{}, false, &bare, {}}, {"лишний", false, nullptr, {}}};
    const ExampleNode roots[] = {{"Механизмы", true, nullptr, examples}};

    auto* window = new TreeBrowser(roots);
    window->resize(900, 900);
    window->show();
    QApplication::processEvents();
    auto* tree = child<QTreeWidget>(window, "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* category = tree->topLevelItem(0);
    EXPECT_EQ(category->text(0), "Механизмы");
    ASSERT_EQ(category->childCount(), 3);
    EXPECT_TRUE(category->child(2)->text(0).isEmpty());  // neither category nor record: no text

    select(window, "Полный");
    EXPECT_EQ(text(window, "l_autor"), "Автор");
    // A picture taller than the area is scaled down keeping its proportions, never below 1/8 of its height.
    auto* preview = child<QLabel>(window, "previewLabel");
    EXPECT_GE(preview->minimumHeight(), 1600 / 8);
    const QSize shown = preview->pixmap().size();
    EXPECT_LT(shown.height(), 1600);
    EXPECT_NEAR(double(shown.width()) / shown.height(), 400.0 / 1600.0, 0.02);

    // The annotation is read once per item: a change on disk does not reach the window during the run.
    examples_test::write(annotation, "changed");
    select(window, "Пустой");
    EXPECT_EQ(child<QScrollArea>(window, "scrollArea")->height(), 0);
    EXPECT_EQ(preview->height(), 0);
    EXPECT_FALSE(child<QPushButton>(window, "docsButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window, "downloadButton")->isEnabled());
    EXPECT_EQ(text(window, "l_dirName"), "");
    select(window, "Полный");
    EXPECT_EQ(text(window, "descriptionText"), "Маятник на шарнире: свободные колебания.\n");

    select(window, "Механизмы");
    EXPECT_TRUE(child<QWidget>(window, "placeholderWidget")->isVisible());
    EXPECT_FALSE(child<QWidget>(window, "rightPanelWidget")->isVisible());
    tree->clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(child<QWidget>(window, "placeholderWidget")->isVisible());
    delete window;
}

TEST(ExamplesWindow, PreviewsAreLoadedOnceAndTheOldestOfMoreThanAHundredIsDropped)
{
    // Each example has its own picture; once shown, a picture is kept even if its file disappears, until
    // 100 newer ones have been loaded after it.
    mekvora::test::TempDir dir;
    constexpr int count = 101;
    std::vector<std::string> names(count), previews(count);
    std::vector<ExampleMetadata> records(count);
    std::vector<ExampleNode> nodes(count);
    for (int i = 0; i < count; ++i) {
        names[i] = "Пример " + std::to_string(i);
        previews[i] = (dir.path() / ("p" + std::to_string(i) + ".png")).generic_string();
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(QString::fromStdString(previews[i]), "PNG"));
        records[i].name = names[i];
        records[i].previewImage = previews[i];
        nodes[i].metadata = &records[i];
    }
    auto* window = new TreeBrowser(nodes);
    window->show();
    auto* preview = child<QLabel>(window, "previewLabel");
    const QString failed = "Не удалось загрузить превью";

    select(window, QString::fromStdString(names[0]));
    select(window, QString::fromStdString(names[1]));
    std::filesystem::remove(previews[0]);
    std::filesystem::remove(previews[1]);
    select(window, QString::fromStdString(names[0]));
    EXPECT_FALSE(preview->pixmap().isNull());  // from the cache, though the file is gone

    for (int i = 2; i < count; ++i)
        select(window, QString::fromStdString(names[i]));
    // The 101st picture pushed out the first loaded, although it was shown again since; the second stays.
    select(window, QString::fromStdString(names[0]));
    EXPECT_EQ(preview->text(), failed);
    EXPECT_EQ(preview->height(), 20);
    select(window, QString::fromStdString(names[1]));
    EXPECT_FALSE(preview->pixmap().isNull());
    delete window;
}

TEST(ExamplesWindow, LongAnnotationScrollsInA200PixelArea)
{
    mekvora::test::TempDir dir;
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "Строка аннотации номер " + std::to_string(i) + ".\n";
    examples_test::write(dir / "long.txt", longText);
    examples_test::write(dir / "short.txt", "Одна строка.");
    const std::string longPath = (dir / "long.txt").generic_string();
    const std::string shortPath = (dir / "short.txt").generic_string();
    ExampleMetadata longOne, shortOne;
    longOne.name = "Длинный";
    longOne.annotation = longPath;
    shortOne.name = "Короткий";
    shortOne.annotation = shortPath;
    const ExampleNode nodes[] = {{{}, false, &longOne, {}}, {{}, false, &shortOne, {}}};
    auto* window = new TreeBrowser(nodes);
    window->resize(900, 900);
    window->show();
    auto* area = child<QScrollArea>(window, "scrollArea");

    select(window, "Длинный");
    QApplication::processEvents();
    EXPECT_EQ(area->height(), 200);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    select(window, "Короткий");
    QApplication::processEvents();
    EXPECT_GT(area->height(), 0);
    EXPECT_LT(area->height(), 60);
    select(window, "Длинный");
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    delete window;
}

TEST(ExamplesWindow, DocumentationOpensThroughTheDesktopHook)
{
    HookScope hooks;
    ExamplesBrowserUtility window;
    window.show();
    select(&window, "Маятник");
    auto* docs = child<QPushButton>(&window, "docsButton");
    docs->click();
    ASSERT_EQ(hooks.opened.size(), 1u);
    EXPECT_EQ(hooks.opened[0],
              QUrl::fromLocalFile(QString::fromStdString((examples_test::exampleFolder() / "Manual.txt").string())));
    EXPECT_TRUE(hooks.messages.empty());

    hooks.openResult = false;
    docs->click();
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].first, "Ошибка");
    // The message names the file that could not be opened.
    EXPECT_EQ(hooks.messages[0].second,
              QString("Не удалось открыть файл %1.")
                  .arg(QString::fromStdString((examples_test::exampleFolder() / "Manual.txt").string())));
}

// Started from the example's own folder with the metadata file's bare name, the program keeps the metadata's
// paths relative; the documentation went to the desktop as "file:Manual.txt", an address without a folder
// that the desktop's opener cannot place, so the document never opened and no warning came.
TEST(ExamplesWindow, DocumentationOfAnExampleNamedFromItsOwnFolderOpensByItsFullPath)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(examples_test::exampleFolder().string())));
    HookScope hooks;
    {
        GeneratedExamples::ExamplesLibrary library;
        ExamplesBrowserUtility window(library, {"ExamplesBrowser", "example.json"});
        window.show();
        select(&window, "Маятник");
        child<QPushButton>(&window, "docsButton")->click();
    }
    QDir::setCurrent(before);
    ASSERT_EQ(hooks.opened.size(), 1u);
    const QString file = hooks.opened[0].toLocalFile();
    EXPECT_TRUE(QDir::isAbsolutePath(file)) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).canonicalFilePath().toStdString(),
              QFileInfo(QString::fromStdString((examples_test::exampleFolder() / "Manual.txt").string()))
                  .canonicalFilePath()
                  .toStdString());
}

// The stated 1043 x 1111 is taller than many screens: the window used to open with its buttons below the
// screen's edge.
TEST(ExamplesWindow, OpensInsideTheScreensAvailableArea)
{
    ExamplesBrowserUtility window;
    window.show();
    select(&window, "Маятник");
    QApplication::processEvents();
    const QRect room = window.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << room.width() << "x" << room.height() << " holds " << window.frameGeometry().width() << "x"
        << window.frameGeometry().height();
    for (const char* name : {"docsButton", "downloadButton"}) {
        auto* button = child<QPushButton>(&window, name);
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(room.contains(onScreen)) << name;
    }
    // Where the stated size fits, it is kept.
    if (room.width() >= 1043 + 16 && room.height() >= 1111 + 48) {
        EXPECT_EQ(window.size(), QSize(1043, 1111));
    }
}

// The preview area's least height is an eighth of the picture's: a portrait photograph (3024 x 4032 gives 504 px)
// or a tall drawing asked for more than the screen holds, and the window, held to the screen, laid the picture
// under the annotation, the details and the buttons. The area's least height stays within a quarter of the
// screen's height, so that everything below it keeps its place inside the screen.
TEST(ExamplesWindow, ATallPreviewKeepsTheWindowInsideTheScreen)
{
    mekvora::test::TempDir dir;
    examples_test::writeExample(dir.path(), 300, 6000);
    std::string annotation;
    for (int line = 1; line <= 30; ++line)
        annotation += "Строка аннотации " + std::to_string(line) + ".\n";
    examples_test::write(dir / "annotation.txt", annotation);
    GeneratedExamples::ExamplesLibrary library;
    ExamplesBrowserUtility window(library,
                                  {"ExamplesBrowser", QString::fromStdString((dir.path() / "example.json").string())});
    window.show();
    select(&window, "Маятник");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 250)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QRect room = window.screen()->availableGeometry();
    auto* preview = child<QLabel>(&window, "previewLabel");
    ASSERT_FALSE(preview->pixmap().isNull());
    EXPECT_LE(preview->minimumHeight(), room.height() / 4);
    const auto top = [&window](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).y(); };
    auto* area = child<QScrollArea>(&window, "scrollArea");
    EXPECT_LE(top(preview) + preview->height(), top(area)) << "the picture runs under the annotation";
    EXPECT_LE(top(area) + area->height(), top(child<QLabel>(&window, "l_dirName")));
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << room.width() << "x" << room.height() << " holds " << window.frameGeometry().width() << "x"
        << window.frameGeometry().height();
    for (const char* name : {"docsButton", "downloadButton"}) {
        auto* button = child<QPushButton>(&window, name);
        EXPECT_TRUE(room.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << name;
    }
}

struct LoadingCase {
    const char* label;
    std::vector<std::string> files;  // metadata files named on the command line, inside the test's folder
    int items;                       // examples listed
    std::vector<QString> notice;     // parts of the details pane's text
};

// Without an argument the window showed an empty tree and asked to choose from it; an example whose
// metadata was broken or whose preview was missing lost its fields without a word.
TEST(ExamplesWindow, SaysWhatIsMissingAndKeepsWhatWasRead)
{
    mekvora::test::TempDir dir;
    examples_test::writeExample(dir / "good");
    examples_test::writeExample(dir / "nopreview");
    std::filesystem::remove(dir / "nopreview" / "preview.png");
    examples_test::write(dir / "broken" / "example.json", "[{\"name\": \"Сломанный\",}]");
    const QString folder = QString::fromStdString(dir.path().string());
    const LoadingCase cases[] = {
        {"no argument", {}, 0, {"Пример не указан"}},
        {"two arguments", {"good/example.json", "good/example.json"}, 0, {"Указано несколько файлов (2)"}},
        {"a complete example", {"good/example.json"}, 1, {"Выберите пример проекта из списка слева"}},
        {"a missing preview", {"nopreview/example.json"}, 1, {"Не найден файл: ", "/nopreview/preview.png"}},
        {"broken metadata", {"broken/example.json"}, 1, {"/broken/example.json не прочитан: ошибка JSON"}},
        {"a missing metadata file", {"absent/example.json"}, 1, {"Не найден файл описания примера: ", "/absent/"}},
    };
    for (const LoadingCase& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList arguments{"ExamplesBrowser"};
        for (const std::string& f : c.files)
            arguments << folder + "/" + QString::fromStdString(f);
        GeneratedExamples::ExamplesLibrary library;
        ExamplesBrowserUtility window(library, arguments);
        window.show();
        QApplication::processEvents();
        auto* tree = child<QTreeWidget>(&window, "treeWidget");
        ASSERT_EQ(tree->topLevelItemCount(), c.items);
        const QString notice = child<QLabel>(&window, "placeholderLabel")->text();
        for (const QString& part : c.notice)
            EXPECT_TRUE(notice.contains(part)) << notice.toStdString();
        EXPECT_TRUE(child<QWidget>(&window, "placeholderLabel")->isVisible());
        // Every listed example has a name to click, also where its title could not be read.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            EXPECT_FALSE(tree->topLevelItem(i)->text(0).isEmpty());
        if (std::string(c.label) == "a missing preview") {
            const char* reviewDir = std::getenv("MEKVORA_REVIEW_DIR");
            const std::filesystem::path picture =
                (reviewDir ? std::filesystem::path(reviewDir) : dir.path()) / "examples-window-notice.png";
            ASSERT_TRUE(window.grab().save(QString::fromStdString(picture.string()), "PNG"));
            std::printf("examples window notice picture: %s\n", picture.string().c_str());
        }
        if (c.items == 1 && c.notice.size() == 1 && c.files[0] == "good/example.json") {
            EXPECT_FALSE(notice.contains("\n")) << "a complete example needs no notice";
        }
    }
}

// Each example shipped with the program, shown by the examples program at 1366 x 768 and at 1920 x 1080: its Russian
// title, the annotation file's text, the picture scaled into its area and both buttons inside the window.
TEST(ExamplesWindow, ShippedExamplesShowTheirRussianDetailsAt1366x768And1920x1080)
{
    struct Shipped {
        const char* metadata;
        const char* title;
        const char* annotation;
        const char* dirName;
    };
    const Shipped shipped[] = {
        {"Engine/Engine.json", "Поршневой двигатель", "Engine/annotation.txt", "Engine"},
        {"Pendulum/Pendulum.json", "Математический маятник", "Pendulum/annotation.txt", "Pendulum"},
        {"CrankSlider/CrankSlider.json", "Кривошипно-ползунный механизм", "CrankSlider/annotation.txt", "CrankSlider"},
    };
    const QString folder = QStringLiteral(MEKVORA_EXAMPLES_FOLDER) + "/";
    QDir().mkpath(QStringLiteral(MEKVORA_SCREENS_DIR));
    for (const QSize screenSize : {QSize(1366, 768), QSize(1920, 1080)})
        for (const Shipped& e : shipped) {
            const QString sizeName = QString("%1x%2").arg(screenSize.width()).arg(screenSize.height());
            SCOPED_TRACE(std::string(e.metadata) + " at " + sizeName.toStdString());
            GeneratedExamples::ExamplesLibrary library;
            ExamplesBrowserUtility window(library, {"ExamplesBrowser", folder + e.metadata});
            window.show();
            window.resize(screenSize);
            QApplication::processEvents();
            select(&window, e.title);
            // The preview is fitted again 100 ms after the resize that the selection posts: on a loaded machine that
            // timer may come late, so the wait goes on (a minute at most) until the preview fits its label.
            auto* fitted = child<QLabel>(&window, "previewLabel");
            const auto fits = [fitted] {
                return !fitted->pixmap().isNull() && fitted->pixmap().height() <= fitted->height() &&
                       fitted->pixmap().width() <= fitted->width();
            };
            QElapsedTimer waited;
            waited.start();
            while ((waited.elapsed() < 250 || !fits()) && waited.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(window.size(), screenSize);
            EXPECT_EQ(text(&window, "exampleTitle"), e.title);
            EXPECT_EQ(text(&window, "l_dirName"), e.dirName);
            QFile annotation(folder + e.annotation);
            ASSERT_TRUE(annotation.open(QIODevice::ReadOnly | QIODevice::Text));
            EXPECT_EQ(child<QLabel>(&window, "descriptionText")->text(), QString::fromUtf8(annotation.readAll()));
            auto* preview = child<QLabel>(&window, "previewLabel");
            ASSERT_FALSE(preview->pixmap().isNull());
            EXPECT_LE(preview->pixmap().height(), preview->height());
            EXPECT_LE(preview->pixmap().width(), preview->width());
            for (const char* name : {"docsButton", "downloadButton"}) {
                auto* button = child<QPushButton>(&window, name);
                EXPECT_TRUE(button->isVisible()) << name;
                EXPECT_TRUE(button->isEnabled()) << name;
                EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
                    << name;
            }
            const QString picture = QStringLiteral(MEKVORA_SCREENS_DIR) + "/examples-" +
                                    QFileInfo(e.metadata).completeBaseName() + "-" + sizeName + ".png";
            ASSERT_TRUE(window.grab().save(picture, "PNG"));
            std::printf("examples window picture: %s\n", picture.toStdString().c_str());
        }
}

// Qt's own buttons and the folder chooser used to speak English beside the window's Russian.
TEST(ExamplesProgram, QtTextsSpeakTheProgramsLanguage)
{
    ASSERT_TRUE(ExamplesBrowserUtility::installQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
}

// Example items show the window's icon, which a window of the examples program has only once the program gives
// the application its icon: without it the tree's example went without one.
TEST(ExamplesProgram, ItsWindowAndExampleItemsShowTheProgramsIcon)
{
    ASSERT_TRUE(ExamplesBrowserUtility::installProgramIcon());
    ExamplesBrowserUtility window;
    auto* tree = child<QTreeWidget>(&window, "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.windowIcon().pixmap(32).toImage(), QApplication::windowIcon().pixmap(32).toImage());
}

}  // namespace

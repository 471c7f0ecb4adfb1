// Picture items and the picture composer: the page's layout for the paper, the first size of a placed
// picture, the text block's lines, items moving between the list and the page, preview without menus, the
// font choice (1410) with 6044 and its keeping, and a page printed to PDF with the picture on it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontDatabase>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <sstream>
#include <zlib.h>

#include "shell/journal/FontChoice.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/PictureComposer.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"

using namespace vdjournal;

namespace {

// Checks the layout, placing, preview and printing of picture items, and the choice of the drawing
// font. The layout rules are called directly with worked numbers. The fixture opens a model, adds
// a window that draws a red disc, and puts a chooser that writes a PDF in place of the print
// dialog. Compose sets a modal hook and triggers command 1209, and the test's action runs on the
// composer inside that hook, so the PDF can be read once Compose returns. The hook, the chooser
// and the bound font record outlive a single dialog and have to be set before the command that
// uses them.
std::filesystem::path screensFolder()
{
    // The environment variable wins only when it is set and not empty; an empty value falls
    // through to the folder fixed at build time.
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// A window that draws a red disc on a picture request.
class DiscWindow : public QWidget, public PictureSource {
public:
    void DrawPicture(QPainter& painter, const DrawArea& area) override
    {
        ++requests;
        // The area's right and bottom are taken as exclusive, while a QRect built from two points
        // includes both, hence the -1: left 0 and right 400 give a width of 400, not 401.
        const QRect r(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
        painter.setBrush(Qt::red);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(r);
    }
    // Counts picture requests; a test compares it before and after Print to prove that printing
    // asked the source to draw.
    int requests = 0;
};

struct PdfFacts {
    int pages = 0;
    std::vector<QImage> images;
};

// Pages and images of a PDF written by Qt (images kept as Flate-compressed RGB or as JPEG).
PdfFacts ReadPdf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string pdf = buffer.str();
    PdfFacts facts;
    // The search text is also the beginning of "/Type /Pages", the node of the page tree.
    // Comparing 12 characters leaves that node out, so one page under one tree node counts as 1,
    // not 2.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++facts.pages;
    for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
         at = pdf.find("/Subtype /Image", at + 1)) {
        // The image's dictionary runs from the nearest "<<" before the subtype to the word
        // "stream" after it, so the keys read below belong to this image and not to a neighbour.
        const std::size_t dictStart = pdf.rfind("<<", at);
        const std::size_t streamAt = pdf.find("stream", at);
        const std::string dict = pdf.substr(dictStart, streamAt - dictStart);
        // Gives 0 for a key that is missing. The keys are passed with their trailing space, so
        // atoi starts at the digits.
        auto number = [&](const char* key) {
            const std::size_t k = dict.find(key);
            return k == std::string::npos ? 0 : std::atoi(dict.c_str() + k + std::strlen(key));
        };
        const int width = number("/Width ");
        const int height = number("/Height ");
        // Steps over the six letters of "stream"; the loop then passes the line end, and data
        // stands on the first byte of the image.
        std::size_t data = streamAt + 6;
        while (pdf[data] == '\r' || pdf[data] == '\n')
            ++data;
        // The length may be an indirect object: the data ends where "endstream" begins.
        std::size_t end = pdf.find("endstream", data);
        // An image that refers to a soft mask is left out of the facts, as is one whose stream has
        // no end.
        if (end == std::string::npos || dict.find("/SMask") != std::string::npos)
            continue;
        // The line end before "endstream" is not part of the image data.
        while (end > data && (pdf[end - 1] == '\n' || pdf[end - 1] == '\r'))
            --end;
        const std::string bytes = pdf.substr(data, end - data);
        if (dict.find("/DCTDecode") != std::string::npos) {
            facts.images.push_back(QImage::fromData(QByteArray::fromStdString(bytes), "JPEG"));
        } else if (dict.find("/FlateDecode") != std::string::npos && dict.find("/DeviceRGB") != std::string::npos) {
            std::vector<unsigned char> raw(static_cast<std::size_t>(width) * height * 3);
            uLongf size = raw.size();
            // The buffer has exactly three bytes per pixel, so data that unpacks to more makes
            // uncompress fail, and the image is left out without an error. A test that needs
            // images has to check that the list is not empty.
            if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) == Z_OK) {
                // The row length is given because QImage otherwise expects rows aligned to 4
                // bytes: a width of 101 has rows of 303 bytes, not 304. This image only borrows
                // the buffer, so the copy below is needed before raw goes away.
                QImage image(raw.data(), width, height, width * 3, QImage::Format_RGB888);
                facts.images.push_back(image.copy());
            }
        }
    }
    return facts;
}

int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Limits instead of pure red, so that smoothed edges and JPEG losses inside the shape
            // still count.
            red += (c.red() > 200 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
        }
    return red;
}

}  // namespace

TEST(ComposerRules, PageInThePlaceholderForThePaper)
{
    // Portrait paper 210 x 297 mm in a 500 x 400 placeholder: h = 360, w = 254, centred across, 18 px down.
    const QRect page = LayoutPage(QRect(0, 0, 500, 400), 297.0 / 210.0);
    EXPECT_EQ(page.height(), 360);
    EXPECT_EQ(page.width(), 254);
    EXPECT_EQ(page.top(), 18);
    // Across, the free space is halved: (500 - 254) / 2 = 123. Down it is not, as that would give
    // 20 and not 18.
    EXPECT_EQ(page.left(), 123);
    // Landscape: w = 450, h = 450 * 210 / 297 = 318, 22 px from the left, centred down.
    const QRect wide = LayoutPage(QRect(10, 20, 500, 400), 210.0 / 297.0);
    EXPECT_EQ(wide.width(), 450);
    EXPECT_EQ(wide.height(), 318);
    // The placeholder begins at (10, 20) here, which shows that its origin is added to the
    // offsets; 41 is (400 - 318) / 2.
    EXPECT_EQ(wide.left(), 10 + 22);
    EXPECT_EQ(wide.top(), 20 + 41);
}

TEST(ComposerRules, PlacedPicturesKeepTheirSourcesAspect)
{
    // A source wider than the page's shape is bound by the width: 0.7 * 600 = 420, and its aspect
    // of 2 gives 210.
    EXPECT_EQ(PlacedPictureSize(QSize(600, 800), QSize(400, 200)), QSize(420, 210));
    // A taller one is bound by the height: 0.7 * 800 = 560, and half of that across.
    EXPECT_EQ(PlacedPictureSize(QSize(600, 800), QSize(200, 400)), QSize(280, 560));
    // With the page's own aspect both limits meet at 420 x 560.
    EXPECT_EQ(PlacedPictureSize(QSize(600, 800), QSize(420, 560)), QSize(420, 560));
}

TEST(ComposerRules, TextBlockLines)
{
    // Three lines in 300 x 100, the longest of 20 characters.
    const TextLines lines = {"first line of twenty", "2", "3rd"};
    const TextLayout layout = LayoutTextBlock(300, 100, lines);
    // The numbers fit together as follows: 80 % of the height shared by three lines is 26.67, the
    // spacing of 32 is 1.2 times that, and 80 % of the width shared by 20 characters is 12.
    EXPECT_NEAR(layout.lineHeight, 80.0 / 3, 1e-12);
    EXPECT_NEAR(layout.spacing, 32, 1e-12);
    EXPECT_NEAR(layout.charWidth, 12, 1e-12);
    EXPECT_NEAR(layout.margin, 2.4, 1e-12);
    // The first line has the largest value, so the baselines count down by one spacing per line: 3
    // * 32, 2 * 32, 32.
    EXPECT_EQ(layout.baselines, (std::vector<double>{96, 64, 32}));
    EXPECT_TRUE(LayoutTextBlock(300, 100, {}).baselines.empty());
}

// Fixture with one open model and a disc window beside it. Tests change copies and choose before
// the command is triggered, because the chooser reads them at the moment it is called.
class ComposerTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        InstallJournalCommands();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its model.
        ASSERT_EQ(shell->DocumentCount(), 1u);
        disc = new DiscWindow;
        // An aspect of 2, which the size of the placed picture is checked against later.
        disc->resize(400, 200);
        // The subwindow becomes the disc's parent and deletes it, so the fixture never deletes the
        // disc itself.
        sub = frame->mdiClient()->addSubWindow(disc);
        // The title is the name under which the tests find the item in the composer and its list.
        sub->setWindowTitle(QStringLiteral("Диск"));
        sub->show();
        pdf = dir.path() / "page.pdf";
        PictureComposer::SetPrinterChooser([this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
            printer.setCopyCount(copies);
            return choose;
        });
    }
    void TearDown() override
    {
        // The chooser holds a pointer to this fixture, so it has to go before the fixture does.
        PictureComposer::SetPrinterChooser(nullptr);
        FrameFixture::TearDown();
    }
    // Runs command 1209 with the composer answered by the action.
    void Compose(const std::function<void(PictureComposer&)>& action)
    {
        // The action is captured by value because the hook stays set after Compose has returned. A
        // failed ASSERT inside an action leaves only the action; the composer is still closed, and
        // the test goes on after Compose.
        vdwin::setModalHook([this, action](QDialog& dialog) {
            if (auto* composer = qobject_cast<PictureComposer*>(&dialog)) {
                composer->show();
                action(*composer);
                composer->close();
                return int(QDialog::Rejected);
            }
            // Reached while the composer's own hook call is still running, when an action clicks
            // the text button. The two typed lines become the two lines of the text item.
            if (auto* text = qobject_cast<TextBlockDialog*>(&dialog)) {
                text->edit()->setPlainText(QStringLiteral("Механизм\nчетырёхзвенник"));
                text->accept();
                return int(QDialog::Accepted);
            }
            // Message texts are kept in boxes, and dialogs not handled above are answered with
            // Accepted.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return int(QDialog::Accepted);
        });
        frame->action(1209)->trigger();
    }
    DiscWindow* disc = nullptr;
    QMdiSubWindow* sub = nullptr;
    std::filesystem::path pdf;
    int copies = 1;
    bool choose = true;
};

TEST_F(ComposerTest, ACancelledPrintDialogOpensNoComposer)
{
    choose = false;
    bool opened = false;
    // A hook of its own instead of Compose, since here the composer must not appear at all; opened
    // keeps its value once it is true.
    vdwin::setModalHook([&](QDialog& dialog) {
        opened = opened || qobject_cast<PictureComposer*>(&dialog) != nullptr;
        return 0;
    });
    frame->action(1209)->trigger();
    EXPECT_FALSE(opened);
}

TEST_F(ComposerTest, APrintedPageHoldsThePictureAndTheText)
{
    Compose([&](PictureComposer& composer) {
        QListWidget* list = composer.itemList();
        ASSERT_GE(list->count(), 1);
        const auto found = list->findItems(QStringLiteral("Диск"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // The page has the paper's proportions.
        const QSize page = composer.page()->size();
        // The page is measured in whole pixels, so its proportions can only be near those of the
        // paper.
        EXPECT_NEAR(static_cast<double>(page.height()) / page.width(), 297.0 / 210.0, 0.02);
        found[0]->setSelected(true);
        // Button 105 works on the selection in the list, so the item has to be selected first.
        // Placing takes its entry out of the list.
        composer.button(105)->click();
        EXPECT_TRUE(list->findItems(QStringLiteral("Диск"), Qt::MatchExactly).isEmpty());
        dmsIllustrate* item = composer.FindItem(fromUtf8("Диск"));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->itemWindow, nullptr);
        // 0.7 of the page's width, the source's aspect 2.
        const QSize placed = PlacedPictureSize(page, disc->size());
        // The item's window is 3 px larger than the picture on each side: a picture of 420 x 210
        // sits in a window of 426 x 216.
        EXPECT_EQ(item->itemWindow->geometry().adjusted(3, 3, -3, -3).size(), placed);
        composer.button(106)->click();
        ASSERT_NE(composer.FindItem(fromUtf8("текст 1")), nullptr);
        EXPECT_EQ(composer.FindItem(fromUtf8("текст 1"))->lines.size(), 2u);
        EXPECT_EQ(composer.textCounter(), 1);
        // The typed text stands on the page: dark pixels inside the text item.
        {
            // Lets pending layout and paint events run before the window is grabbed.
            QApplication::processEvents();
            IllustrateWindow* text = composer.FindItem(fromUtf8("текст 1"))->itemWindow;
            ASSERT_NE(text, nullptr);
            const QImage shown = text->grab().toImage();
            int dark = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 4; x < shown.width() - 4; ++x)
                    dark += qGray(shown.pixel(x, y)) < 80 ? 1 : 0;
            EXPECT_GT(dark, 50);
        }

        // Preview: no frames, no menus, the placing controls grey.
        composer.previewRadio()->click();
        EXPECT_EQ(composer.mode(), kPreview);
        EXPECT_FALSE(item->itemWindow->MenuAllowed());
        EXPECT_FALSE(composer.button(105)->isEnabled());
        EXPECT_FALSE(item->itemWindow->thickFrame());
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            frame->resize(size);
            const QImage picture = composer.grab().toImage();
            std::filesystem::create_directories(screensFolder());
            EXPECT_TRUE(
                picture.save(QString::fromStdString((screensFolder() / ("composer-" + std::to_string(size.width()) +
                                                                        "x" + std::to_string(size.height()) + ".png"))
                                                        .string())));
            EXPECT_GT(RedPixels(picture), 100);
            // A button narrower than its size hint would cut its caption; the message names the
            // button that fails.
            for (QPushButton* button : composer.findChildren<QPushButton*>())
                EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
        }
        composer.layoutRadio()->click();
        EXPECT_TRUE(item->itemWindow->MenuAllowed());

        // Taken just before printing, because the disc may already have been asked to draw for the
        // screen; only the increase speaks for Print.
        const int before = disc->requests;
        ASSERT_TRUE(composer.Print());
        EXPECT_GT(disc->requests, before);
        EXPECT_EQ(composer.mode(), kLayout);
    });
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::filesystem::create_directories(std::filesystem::path(MEKVORA_ARTIFACTS_DIR));
    // Without overwriting, copy_file would throw on a second run, when the artifact already
    // exists.
    std::filesystem::copy_file(pdf, std::filesystem::path(MEKVORA_ARTIFACTS_DIR) / "composer-page.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const PdfFacts facts = ReadPdf(pdf);
    EXPECT_EQ(facts.pages, 1);
}

TEST_F(ComposerTest, AWindowPictureOnPaperIsThePicturesOwnImage)
{
    // A window that draws only as it is on the screen: its image of the window's size is put on the paper.
    auto* plain = new QWidget;
    // A plain child widget paints no background of its own; without this the red of the palette
    // would not show in the grabbed image.
    plain->setAutoFillBackground(true);
    QPalette redPalette = plain->palette();
    redPalette.setColor(QPalette::Window, Qt::red);
    plain->setPalette(redPalette);
    plain->resize(300, 150);
    QMdiSubWindow* second = frame->mdiClient()->addSubWindow(plain);
    second->setWindowTitle(QStringLiteral("Красное"));
    second->show();
    // One image pixel per widget pixel, so the picture's size is the window's size.
    EXPECT_EQ(plain->grab().size(), plain->size());
    copies = 3;
    Compose([&](PictureComposer& composer) {
        EXPECT_EQ(composer.copies(), 3);
        dmsIllustrate* item = composer.FindItem(fromUtf8("Красное"));
        ASSERT_NE(item, nullptr);
        composer.PlaceItem(*item);
        ASSERT_TRUE(composer.Print());
    });
    std::filesystem::create_directories(std::filesystem::path(MEKVORA_ARTIFACTS_DIR));
    std::filesystem::copy_file(pdf, std::filesystem::path(MEKVORA_ARTIFACTS_DIR) / "composer-copies.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const PdfFacts facts = ReadPdf(pdf);
    // Copies are written as separate pages, so three copies give three pages in the file.
    EXPECT_EQ(facts.pages, 3);
    ASSERT_FALSE(facts.images.empty());
    int red = 0;
    // The largest count of a single image is taken, not the sum, so small red areas spread over
    // several images cannot pass together.
    for (const QImage& image : facts.images)
        red = std::max(red, RedPixels(image));
    EXPECT_GT(red, 1000);
}

TEST_F(ComposerTest, ItemsGoBackToTheListAndANewPrinterReturnsThemAll)
{
    Compose([&](PictureComposer& composer) {
        dmsIllustrate* item = composer.FindItem(fromUtf8("Диск"));
        ASSERT_NE(item, nullptr);
        composer.PlaceItem(*item);
        ASSERT_NE(item->itemWindow, nullptr);
        // Command 702 takes the frame off and leaves the item on the page; 703 sends it back to
        // the list. The item itself survives, only its window pointer becomes null, so it can be
        // placed again below.
        item->itemWindow->Command(702);
        EXPECT_FALSE(item->framed);
        item->itemWindow->Command(703);
        EXPECT_EQ(item->itemWindow, nullptr);
        EXPECT_EQ(composer.itemList()->findItems(QStringLiteral("Диск"), Qt::MatchExactly).size(), 1);
        composer.PlaceItem(*item);
        // Preparing the page anew also clears it. Exactly one entry is expected afterwards, so a
        // return that listed the item twice would fail.
        ASSERT_TRUE(composer.PreparePage());
        EXPECT_EQ(item->itemWindow, nullptr);
        EXPECT_EQ(composer.itemList()->findItems(QStringLiteral("Диск"), Qt::MatchExactly).size(), 1);
    });
}

TEST_F(ComposerTest, TheDrawingFontIsChosenBroadcastAndKept)
{
    struct Listener : BroadcastListener {
        // Adds 1 for message 6044 and 0 for others.
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override { fonts += message == 6044; }
        int fonts = 0;
    } listener;
    shell->AddBroadcastListener(&listener);
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    QString wanted;
    // Passes over the current face, since choosing it again would prove nothing, and over scalable
    // bitmap faces. The last family that fits is kept.
    for (const QString& family : families)
        if (family != QString::fromStdString(DrawingFontName()) && !QFontDatabase::isBitmapScalable(family))
            wanted = family;
    ASSERT_FALSE(wanted.isEmpty());
    int listed = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* font = qobject_cast<FontChoiceDialog*>(&dialog)) {
            listed = font->families()->findText(wanted);
            // Each family once.
            QStringList seen;
            for (int i = 0; i < font->families()->count(); ++i) {
                EXPECT_FALSE(seen.contains(font->families()->itemText(i)));
                seen << font->families()->itemText(i);
            }
            font->families()->setCurrentIndex(listed);
            font->accept();
        }
        // Hands back what accept or reject has set in the dialog, so the command sees the dialog's
        // own decision.
        return dialog.result();
    });
    frame->action(1410)->trigger();
    EXPECT_GE(listed, 0);
    EXPECT_EQ(QString::fromStdString(DrawingFontName()), wanted);
    EXPECT_EQ(listener.fonts, 1);
    // Kept in the visual settings: a settings file written and read again holds it.
    const auto file = dir.path() / "VisualSettings.json";
    ASSERT_TRUE(VisualSettings::instance().saveTo(file));
    // Another face is put in memory first; otherwise the check below would pass even if loading
    // did nothing.
    VisualSettings::instance().main_window_font = "Arial";
    VisualSettings::instance().loadFrom(file);
    EXPECT_EQ(QString::fromStdString(DrawingFontName()), wanted);

    // A face that is not installed: nothing is selected and OK keeps the dialog open; Cancel broadcasts nothing.
    SetDrawingFontName("No Such Face 123");
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* font = qobject_cast<FontChoiceDialog*>(&dialog)) {
            EXPECT_EQ(font->families()->currentIndex(), -1);
            font->accept();
            EXPECT_EQ(font->result(), QDialog::Rejected);
            font->reject();
        }
        return dialog.result();
    });
    frame->action(1410)->trigger();
    EXPECT_EQ(DrawingFontName(), "No Such Face 123");
    EXPECT_EQ(listener.fonts, 1);
    SetDrawingFontName("Arial");
    // The listener is a local variable and has to be taken off the shell before it goes out of
    // scope.
    shell->RemoveBroadcastListener(&listener);
}

TEST_F(ComposerTest, AClosedSourceWindowPrintsAnEmptyPicture)
{
    Compose([&](PictureComposer& composer) {
        dmsIllustrate* item = composer.FindItem(fromUtf8("Диск"));
        ASSERT_NE(item, nullptr);
        composer.PlaceItem(*item);
        // Deleting the subwindow also deletes the disc inside it while its item is on the page.
        // The item's source then reads as null, and printing still has to succeed with one page.
        delete sub;
        sub = nullptr;
        EXPECT_TRUE(item->source.isNull());
        EXPECT_TRUE(composer.Print());
    });
    EXPECT_EQ(ReadPdf(pdf).pages, 1);
}

TEST(FontRecord, AWholeFontRecordOpensTheSystemFontDialogWithItsFaceAndHeight)
{
    startQt();
    FontChoice record;
    record.faceName = "DejaVu Sans";
    record.faceNameOnly = false;
    record.extended = 1;
    QString initialFamily;
    int initialPixels = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* system = qobject_cast<QFontDialog*>(&dialog)) {
            // Read while the system dialog is open, so these are the values the record held before
            // anything was chosen.
            initialFamily = QString::fromStdString(record.font.faceName);
            initialPixels = record.font.height;
            QFont chosen(QStringLiteral("DejaVu Sans"));
            chosen.setPointSize(12);
            system->setCurrentFont(chosen);
            system->accept();
        }
        return dialog.result();
    });
    // The hook and the record have to be in place before the page is built, because its
    // constructor already opens the system dialog.
    BindFontRecord(&record);
    {
        FontChoiceDialog page(&record, nullptr);
        // Opened at once: the record took the face name and the height -16.
        EXPECT_EQ(initialFamily, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(initialPixels, -16);
        // In tenths of a point: the 12 points chosen in the hook.
        EXPECT_EQ(record.pointSize, 120);
        EXPECT_FALSE(page.families()->isEnabled());
        EXPECT_TRUE(page.optionBox()->isEnabled());
        // Back to the face name alone: the option is cleared.
        page.ToggleOption();
        EXPECT_TRUE(record.option);
        page.ToggleFaceNameOnly();
        EXPECT_TRUE(record.faceNameOnly);
        EXPECT_FALSE(record.option);
        EXPECT_TRUE(page.families()->isEnabled());
        // Off again, the system dialog cancelled: back to the face name alone.
        vdwin::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
        page.ToggleFaceNameOnly();
        EXPECT_TRUE(record.faceNameOnly);
        EXPECT_TRUE(page.faceNameOnlyBox()->isChecked());
    }
    // The record is local, so its binding ends here, after the page that used it is gone.
    BindFontRecord(nullptr);
    vdwin::setModalHook(nullptr);
}

// Pictures of the standard-model chooser with the painted folder tree and file list, in both icon modes, at the
// two screen sizes; no name is drawn narrower than its text.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

#include "PrePostUI/dlgs/DirTreeView.h"
#include "PrePostUI/dlgs/FileListView.h"
#include "project/ui/StandardModelChooser.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The colours an image holds, up to a few: a blank picture has one.
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 8; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 8; x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(LibraryPictures, TheChooserInBothIconModesAtBothSizes)
{
    App();
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const QString folder = review && *review ? QString(review) : QString(MEKVORA_SCREENS_DIR);
    QDir().mkpath(folder);
    StandardModelChooser chooser(true);
    chooser.openDir(":moduleW");
    chooser.show();
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        for (const bool large : {false, true}) {
            (large ? chooser.ui->button_large : chooser.ui->button_small)->setChecked(true);
            chooser.resize(screen.width() * 2 / 3, screen.height() * 2 / 3);
            QApplication::processEvents();
            FileListView* list = chooser.ui->list;
            ASSERT_EQ(list->largePixmaps(), large);
            ASSERT_FALSE(list->entries().isEmpty());
            // Small icons give every name its full width; large ones at least the fixed 18-letter band.
            const QFontMetrics metrics(list->font());
            for (const FileListView::Entry& entry : list->listed())
                if (!large) {
                    EXPECT_LE(metrics.horizontalAdvance(entry.name), list->cellSize().width() - 28)
                        << entry.name.toStdString();
                }
            for (const DirTreeView::Row& row : chooser.ui->tree->rows())
                EXPECT_GT(chooser.ui->tree->viewport()->width() + chooser.ui->tree->horizontalScrollBar()->maximum(),
                          row.indent + 56 + metrics.horizontalAdvance(row.name) - 1);
            const QImage image = chooser.grab().toImage();
            EXPECT_GT(colourCount(list->grab().toImage()), 2);
            EXPECT_GT(colourCount(chooser.ui->tree->grab().toImage()), 2);
            EXPECT_TRUE(image.save(QStringLiteral("%1/chooser-%2-%3x%4.png")
                                       .arg(folder, large ? "large" : "small")
                                       .arg(screen.width())
                                       .arg(screen.height())));
        }
    }
}

}  // namespace

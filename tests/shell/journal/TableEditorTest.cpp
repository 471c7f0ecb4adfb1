// The table editor on a model table: columns and cells as the table holds them (blanks below a shorter
// column, the argument column left out), the export to "*.tbl" read back, the head lines, the number format
// dialog's limits, the wrong extension, closing, and the table closing its editors when it goes.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/TableEditor.h"
#include "shell/journal/TextDialogs.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"

using namespace vdjournal;

namespace {

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// Three columns; the third is two rows shorter.
std::unique_ptr<Table> MakeTable()
{
    auto table = std::make_unique<Table>(3, 5, false);
    table->SetColumnName(0, "t");
    table->SetColumnName(1, "x");
    table->SetColumnName(2, "v");
    table->SetColumnLabel(0, "[s]");
    table->SetColumnLabel(1, "[m]");
    table->SetColumnLabel(2, "[m/s]");
    for (int r = 0; r < 5; ++r) {
        const double row[3] = {0.25 * r, 1.5 * r - 2, -0.125 * r};
        table->AddRow(row);
    }
    table->SetColumnLength(2, 3);
    table->Format() = NumberFormat{1, 13, 5};
    return table;
}

}  // namespace

class TableEditorTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        InstallJournalCommands();
    }
};

TEST_F(TableEditorTest, ListsTheColumnsWithBlanksBelowAShorterColumn)
{
    auto table = MakeTable();
    TableEditor* editor = OpenTableEditor(*table, "Таблица");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(table->Views().size(), 1u);
    QTableWidget* list = editor->list();
    ASSERT_EQ(list->columnCount(), 3);
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("2.x [m]"));
    char expected[64];
    std::snprintf(expected, sizeof expected, "%13.5e", 1.5 * 4 - 2);
    EXPECT_EQ(list->item(4, 1)->text().toStdString(), expected);
    EXPECT_EQ(list->item(3, 2)->text(), QStringLiteral("  "));
    EXPECT_EQ(list->item(4, 2)->text(), QStringLiteral("  "));
    // A click opens a read-only editor over the cell; nothing typed reaches the table.
    list->show();
    QApplication::processEvents();
    const QRect cell = list->visualItemRect(list->item(1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    auto* inline_ = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(inline_, nullptr);
    EXPECT_TRUE(inline_->isReadOnly());
    EXPECT_EQ(inline_->text(), list->item(1, 1)->text());
    inline_->setText(QStringLiteral("99"));
    QTest::keyClick(inline_, Qt::Key_Return);
    EXPECT_NE(list->item(1, 1)->text(), QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(table->Cell(1, 1), -0.5);
    // A row added to the table reaches its editors (the table calls the frame's hook).
    const double row[3] = {1.25, 5.5, 0};
    table->AddRow(row);
    EXPECT_EQ(list->rowCount(), 6);
    // The table closes its editors when it goes.
    table.reset();
    EXPECT_TRUE(TableEditor::Registry().empty());
}

// The frame's three services on the editors of one table: every editor takes a row added to the table, every
// editor is filled again when another table is copied into it, and clearing the table closes them all and
// empties its list of editors.
TEST_F(TableEditorTest, TheTableCaresForAllItsEditorsThroughTheFrame)
{
    auto table = std::make_unique<Table>(3, 5, false);
    for (int r = 0; r < 5; ++r) {
        const double row[3] = {1.0 * r, 2.0 * r, 3.0 * r};
        table->AddRow(row);
    }
    TableEditor* first = OpenTableEditor(*table, "a");
    TableEditor* second = OpenTableEditor(*table, "b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(table->Views().size(), 2u);
    const double added[3] = {9, 8, 7};
    table->AddRow(added);
    for (TableEditor* editor : {first, second}) {
        ASSERT_EQ(editor->list()->rowCount(), 6);
        EXPECT_DOUBLE_EQ(editor->list()->item(5, 1)->text().toDouble(), 8.0);
    }
    Table other(3, 2, false);
    const double r0[3] = {1, 2, 3};
    const double r1[3] = {4, 5, 6};
    other.AddRow(r0);
    other.AddRow(r1);
    *table = other;
    ASSERT_EQ(table->Views().size(), 2u);
    for (TableEditor* editor : {first, second}) {
        ASSERT_EQ(editor->list()->rowCount(), 2);
        EXPECT_DOUBLE_EQ(editor->list()->item(1, 0)->text().toDouble(), 4.0);
        EXPECT_DOUBLE_EQ(editor->list()->item(1, 2)->text().toDouble(), 6.0);
    }
    table->Clear();
    EXPECT_TRUE(table->Views().empty());
    EXPECT_TRUE(TableEditor::Registry().empty());
}

TEST_F(TableEditorTest, AnArgumentColumnIsNotShownAndATableWithoutColumnsGetsNoEditor)
{
    Table withArgument(2, 4, true);
    ASSERT_EQ(withArgument.ColumnCount(), 3);
    TableEditor* editor = OpenTableEditor(withArgument, "arg");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->list()->columnCount(), 2);
    editor->Close();
    EXPECT_TRUE(withArgument.Views().empty());
    Table empty;
    EXPECT_EQ(OpenTableEditor(empty, "none"), nullptr);
}

TEST_F(TableEditorTest, ExportWritesTheHeadLinesAndReadsBackToTheSameNumbers)
{
    auto table = MakeTable();
    table->SetColumnLength(2, 5);
    TableEditor* editor = OpenTableEditor(*table, "Результаты");
    // The head lines edited in the text dialog: an empty line vanishes.
    vdwin::setModalHook([](QDialog& dialog) {
        if (auto* text = qobject_cast<TextBlockDialog*>(&dialog)) {
            text->edit()->setPlainText(QStringLiteral("Результаты\n\nвторая строка"));
            text->accept();
        }
        return dialog.result();
    });
    editor->window()->findChild<QPushButton*>(QStringLiteral("103"))->click();
    ASSERT_EQ(editor->textLines().size(), 2u);

    const auto wrong = dir.path() / "out.txt";
    const auto path = dir.path() / "out.tbl";
    int asked = 0;
    std::vector<std::string> answers = {fromUtf8(wrong.string()), fromUtf8(path.string())};
    setFileChooserHook([&](std::string_view, std::string_view filter, int, std::string_view) {
        EXPECT_NE(std::string(filter).find("*.tbl"), std::string::npos);
        return answers[static_cast<std::size_t>(std::min(asked++, 1))];
    });
    vdwin::setModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    });
    editor->window()->findChild<QPushButton*>(QStringLiteral("105"))->click();
    // The other extension was refused with a warning and the dialog asked again.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(wrong));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(PathSettings::instance().data_export_dir, dir.path().string());

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("//" + fromUtf8("Результаты") + "\n//" + fromUtf8("вторая строка") + "\n", 0), 0u)
        << text.str();
    Table back;
    saMapFile source(path.string());
    ASSERT_TRUE(back.Read(source));
    ASSERT_EQ(back.ValueColumnCount(), 3);
    ASSERT_EQ(back.RowCount(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(back.Cell(c, r), table->Cell(c, r)) << r << "," << c;
}

// The remembered export folder is kept in the code page, as the monitors' picture export keeps it: a folder with
// a Russian name is where the file chooser starts, and the folder of the written file is remembered so.
TEST_F(TableEditorTest, ExportStartsInARememberedFolderWithARussianName)
{
    auto table = MakeTable();
    TableEditor* editor = OpenTableEditor(*table, "t");
    const auto folder = dir.path() / "таблицы";
    const auto later = dir.path() / "итоги";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(later);
    PathSettings::instance().data_export_dir = fromUtf8(folder.string());
    std::string start;
    setFileChooserHook([&](std::string_view name, std::string_view, int, std::string_view) {
        start = std::string(name);
        return fromUtf8((later / "out.tbl").string());
    });
    editor->window()->findChild<QPushButton*>(QStringLiteral("105"))->click();
    EXPECT_EQ(toUtf8(start), folder.string() + "/");
    ASSERT_TRUE(std::filesystem::exists(later / "out.tbl"));
    EXPECT_EQ(toUtf8(PathSettings::instance().data_export_dir), later.string());
}

// A Russian column name as the model's tables hold it (code page) and as the diagrams do (UTF-8): the editor
// shows it as it reads and the file gets it in Windows-1251 ("Время" is C2 F0 E5 EC FF), which reads back.
TEST_F(TableEditorTest, ColumnNamesShowAsTheyReadAndGoToTheFileInTheCodePage)
{
    const struct {
        ColumnNameText kind;
        std::string name;
    } cases[] = {{ColumnNameText::CodePage, "\xC2\xF0\xE5\xEC\xFF"}, {ColumnNameText::Utf8, "Время"}};
    for (const auto& c : cases) {
        auto table = MakeTable();
        table->SetColumnName(0, c.name);
        TableEditor* editor = OpenTableEditor(*table, "t", nullptr, c.kind);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->list()->horizontalHeaderItem(0)->text(), QString::fromUtf8("1.Время [s]"));
        const auto path = dir.path() / "names.tbl";
        ASSERT_TRUE(editor->ExportTo(fromUtf8(path.string())));
        std::ifstream in(path, std::ios::binary);
        std::string line;
        for (int k = 0; k < 3; ++k)
            std::getline(in, line);
        EXPECT_EQ(line.rfind("\xC2\xF0\xE5\xEC\xFF[", 0), 0u) << line;
        Table back;
        saMapFile source(path.string());
        ASSERT_TRUE(back.Read(source));
        EXPECT_EQ(back.ColumnName(0), "\xC2\xF0\xE5\xEC\xFF");
        EXPECT_EQ(back.ColumnName(1), "x");
        // The table keeps its own names.
        EXPECT_EQ(table->ColumnName(0), c.name);
        editor->Close();
    }
}

TEST_F(TableEditorTest, NumberFormatLimits)
{
    auto table = MakeTable();
    TableEditor* editor = OpenTableEditor(*table, "f");
    struct Case {
        bool exponent;
        const char* width;
        const char* precision;
        bool accepted;
        const char* message;
    } cases[] = {
        {true, "20", "12", true, nullptr},
        {true, "21", "5", false, "не должна превышать 20"},
        {true, "x", "5", false, "Некорректно определена длина числа"},
        {false, "10", "8", true, nullptr},
        {false, "10", "9", false, "дробной части, она не должна превышать 8"},
        {true, "10", "2", true, nullptr},
        {true, "10", "3", false, "мантиссы, она не должна превышать 2"},
        {false, "10", "-", false, "Некорректно определена длина дробной части"},
        {true, "10", "", false, "Некорректно определена длина мантиссы"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        bool accepted = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            if (auto* format = qobject_cast<NumberFormatDialog*>(&dialog)) {
                (c.exponent ? format->exponent() : format->fixed())->setChecked(true);
                format->widthEdit()->setText(QString::fromLatin1(c.width));
                format->precisionEdit()->setText(QString::fromLatin1(c.precision));
                format->findChild<QPushButton*>(QStringLiteral("506"))->click();
                accepted = format->result() == QDialog::Accepted;
                if (!accepted)
                    format->reject();  // Esc after the message
            }
            return dialog.result();
        });
        editor->EditNumberFormat();
        EXPECT_EQ(accepted, c.accepted) << c.width << " " << c.precision;
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u) << c.width << " " << c.precision;
            EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(table->Format().width, std::atoi(c.width));
            EXPECT_EQ(table->Format().form, c.exponent ? 1 : 0);
        }
    }
    // The rows follow the last accepted format (exponent, 10, 2).
    EXPECT_EQ(editor->list()->item(1, 1)->text(), QStringLiteral(" -5.00e-01"));  // %10.2e
}

TEST_F(TableEditorTest, PictureOfTheTableEditor)
{
    auto table = MakeTable();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        TableEditor* editor = OpenTableEditor(*table, "Таблица результатов");
        QApplication::processEvents();
        const QImage picture = editor->window()->grab().toImage();
        const auto folder = screensFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(picture.save(QString::fromStdString(
            (folder / ("table-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string())));
        for (QPushButton* button : editor->window()->findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
        QHeaderView* header = editor->list()->horizontalHeader();
        for (int c = 0; c < editor->list()->columnCount(); ++c)
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(editor->list()->horizontalHeaderItem(c)->text()));
        editor->Close();
    }
}

// A result table of one to four columns and 501 rows (a run of 5 s written every 0.01 s) shows every column whole
// in the editor as it opens: the columns end inside the list's visible width and each number fits its column, so
// no value is cut to its first digits ("3.20000" of 3.20000e-01).
TEST_F(TableEditorTest, EveryColumnShowsWholeWhenTheEditorOpens)
{
    frame->resize(1366, 738);
    for (const int columns : {1, 2, 3, 4}) {
        Table table(columns, 501, false);
        for (int c = 0; c < columns; ++c) {
            table.SetColumnName(c, "c" + std::to_string(c + 1));
            table.SetColumnLabel(c, "[m]");
        }
        for (int r = 0; r < 501; ++r) {
            std::vector<double> row(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row[static_cast<std::size_t>(c)] = -0.32 * (r + 1) * (c + 1);
            table.AddRow(row.data());
        }
        table.Format() = NumberFormat{1, 13, 5};
        TableEditor* editor = OpenTableEditor(table, "Монитор");
        ASSERT_NE(editor, nullptr);
        QApplication::processEvents();
        QTableWidget* list = editor->list();
        const int visible = list->viewport()->width();
        for (int c = 0; c < columns; ++c) {
            EXPECT_LE(list->columnViewportPosition(c) + list->columnWidth(c), visible)
                << columns << " columns: column " << c + 1 << " ends past the visible width " << visible;
            const QString text = list->item(500, c)->text().trimmed();
            EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + 6, list->columnWidth(c))
                << columns << " columns: " << text.toStdString() << " does not fit column " << c + 1;
        }
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << columns << " columns";
        editor->Close();
        QApplication::processEvents();
    }
}

// A table of 10,000 rows opens with every row listed and the last one scrolled into view; the list scrolls back
// to the top. A click gives the read-only cell editor: what is typed there, a non-number included, changes
// neither the cell nor the table.
TEST_F(TableEditorTest, ALongTableOpensScrollsAndKeepsItsValuesAgainstTyping)
{
    constexpr int rows = 10'000;
    Table table(2, rows, false);
    table.SetColumnName(0, "t");
    table.SetColumnName(1, "x");
    for (int r = 0; r < rows; ++r) {
        const double row[2] = {0.001 * r, 0.5 * r};
        table.AddRow(row);
    }
    table.Format() = NumberFormat{0, 12, 3};
    TableEditor* editor = OpenTableEditor(table, "Таблица");
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    QTableWidget* list = editor->list();
    ASSERT_EQ(list->rowCount(), rows);
    EXPECT_EQ(list->item(rows - 1, 1)->text().trimmed(), QStringLiteral("4999.500"));
    const QRect last = list->visualItemRect(list->item(rows - 1, 0));
    EXPECT_TRUE(list->viewport()->rect().intersects(last));
    list->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(list->rowAt(0), 0);

    QTableWidgetItem* cell = list->item(0, 1);
    const QString before = cell->text();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(cell).center());
    QApplication::processEvents();
    auto* edit = list->viewport()->findChild<QLineEdit*>();
    if (!edit)
        edit = list->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(list->item(0, 1)->text(), before);
    EXPECT_EQ(table.Cell(1, 0), 0.0);
    editor->Close();
}

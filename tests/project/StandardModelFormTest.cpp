#include "project/ui/StandardModelForm.h"

#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "project/library/ModelLibrary.h"
#include "project/ui/StandardModelChooser.h"
#include "tests/project/UiTestSupport.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vd::window;
using mekvora::test::TempDir;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new mekvora::test::QtEnvironment);

const char* kText = "set class = \"x\";\r\n"
                    "//{\r\n"
                    "// Рама\r\n"
                    "scalar mass \"Масса рамы\" = 120 [kg];\r\n"
                    "scalar length = 4 ;\r\n"
                    "// Колёса\r\n"
                    "//   Передние\r\n"
                    "string wheel \"Модель колеса\" = stringClass(\"wheel\", \":moduleW/wheel\");\r\n"
                    "scalar track \"Колея\" = 1600 [mm];\r\n"
                    "//}\r\n";

QLineEdit* field(StandardModelForm& form, int index)
{
    for (QLineEdit* edit : form.ui->parameters->widget()->findChildren<QLineEdit*>())
        if (edit->property("parameterIndex").isValid() && edit->property("parameterIndex").toInt() == index)
            return edit;
    return nullptr;
}

QStringList labels(StandardModelForm& form)
{
    QStringList texts;
    for (QLabel* label : form.ui->parameters->widget()->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PathSettings::instance().modelChooserDir.clear();
        form.setModelText(fromUtf8(kText));
    }
    TempDir temp;
    StandardModelForm form;
};

TEST_F(FormTest, RowsOfTheBlock)
{
    ASSERT_EQ(form.parameters.size(), 7u);
    EXPECT_EQ(form.ui->parameters->widget()->findChildren<QCheckBox*>().size(), 4);
    const QStringList texts = labels(form);
    for (const char* text : {" Рама", " Масса рамы", " mass: ", " kg", " length: ", " ", "   Передние", "   wheel: "})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(texts.contains(" wheel"));  // a string row has no unit label
    const int w = 10 * QFontMetrics(form.font()).boundingRect(QLatin1Char('W')).width();
    EXPECT_EQ(field(form, 1)->maximumWidth(), w);
    EXPECT_EQ(field(form, 5)->maximumWidth(), 2 * w);
    EXPECT_TRUE(mekvora::test::saveWindowPicture(form, temp, "StandardModelForm"));
}

TEST_F(FormTest, SearchKeepsHeadingsWithTheirMatchesAndEditsTheRightEntry)
{
    form.ui->search->setText("  MM ");
    EXPECT_TRUE(form.searchTimer->isActive());
    form.createWidgets();
    const QStringList texts = labels(form);
    EXPECT_TRUE(texts.contains("   Передние"));
    EXPECT_TRUE(texts.contains("   Колея"));
    EXPECT_FALSE(texts.contains(" Рама"));
    EXPECT_FALSE(texts.contains(" Колёса"));  // its group's match lies under the next heading
    EXPECT_EQ(field(form, 1), nullptr);
    QLineEdit* track = field(form, 6);
    ASSERT_TRUE(track);
    track->setText("  1550 ");
    EXPECT_EQ(form.parameters[6].value, "1550");
    form.ui->parameters->widget()->findChildren<QCheckBox*>().front()->setChecked(true);
    EXPECT_TRUE(form.parameters[6].isAssemblyParameter);
    EXPECT_TRUE(mekvora::test::saveWindowPicture(form, temp, "StandardModelFormSearch"));

    // The class name kept in the unit matches too; the rebuild keeps what was typed.
    form.ui->search->setText("WHEEL");
    form.createWidgets();
    ASSERT_TRUE(field(form, 5));
    EXPECT_EQ(field(form, 6), nullptr);
    form.ui->search->clear();
    form.createWidgets();
    EXPECT_EQ(field(form, 6)->text(), "1550");
}

TEST_F(FormTest, BrowseButtonPutsTheChosenName)
{
    QToolButton* browse = form.ui->parameters->widget()->findChild<QToolButton*>();
    ASSERT_TRUE(browse);
    QTimer::singleShot(0, [] {
        if (auto* chooser = qobject_cast<StandardModelChooser*>(QApplication::activeModalWidget()))
            chooser->openDir(":moduleW/parts/lever");
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(form.parameters[5].value, ":moduleW/parts/lever");
    EXPECT_EQ(field(form, 5)->text(), ":moduleW/parts/lever");
}

TEST(StandardModelFormEmpty, TextWithoutBlockGivesNoRows)
{
    StandardModelForm form;
    form.setModelText("scalar a = 1;");
    EXPECT_TRUE(form.parameters.empty());
    EXPECT_TRUE(form.ui->parameters->widget()->findChildren<QLineEdit*>().isEmpty());
}

}  // namespace

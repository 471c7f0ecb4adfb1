// The Selector's unit filter: for types that carry a unit, only the objects whose unit has the dimension of the
// chosen one are offered; the list offers its two fixed entries and the units typed since start, not the units
// of the model's objects.
#include <QComboBox>
#include <QMdiArea>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/VisualSettings.h"
#include "model/core/TypeCodes.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

std::vector<std::string> RootChildren(vdtree::ReferenceTree* tree)
{
    std::vector<std::string> names;
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            names.push_back(root->child(i)->text(0).toStdString());
    return names;
}

class UnitFilter : public TreeFixture {
protected:
    // The frame with the model of the given text open and the reference book docked in it.
    vdtree::ReferenceBook& OpenBookOn(const std::string& modelText)
    {
        MakeFrame();
        const std::filesystem::path file = dir.path() / "units.mlr";
        std::ofstream(file) << modelText;
        OpenThroughMenu(fromUtf8(file.string()));
        store = dmsObjectStore::Current();
        VisualSettings::instance().refbook_show = true;
        VisualSettings::instance().refbook_docked = true;
        vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
        book.Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
        return book;
    }

    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Detach();
        vdtree::SetUnitEntryHooks({});
        TreeFixture::TearDown();
    }
};

TEST_F(UnitFilter, OnlyObjectsOfTheChosenDimensionAreOffered)
{
    vdtree::ReferenceBook& book =
        OpenBookOn("set units = SI;\nscalar len = 2 [m];\nscalar mass = 3 [kg];\nscalar width = 40 [mm];\n");
    ASSERT_NE(store, nullptr);
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    vdtree::ReferenceTree* tree = selector->tree();

    // Bodies carry no unit: the filter is not offered.
    selector->SelectObjectType(typecode::BODY, -1);
    EXPECT_FALSE(selector->button(307)->isEnabled());
    selector->SelectObjectType(typecode::SCALAR, -1);
    ASSERT_TRUE(selector->button(307)->isEnabled());
    // The model's own scalars and the built-in PI (without unit).
    EXPECT_EQ(RootChildren(tree), (std::vector<std::string>{"PI", "len", "mass", "width"}));
    // Nothing typed yet: the unit entry and the neutral unit only; the scalars' own units are not offered.
    EXPECT_EQ(selector->unitList()->count(), vdtree::kUnitListFixedEntries);

    selector->unitList()->setCurrentText(QStringLiteral("[cm]"));
    selector->button(307)->click();
    EXPECT_TRUE(selector->unitFilterOn());
    EXPECT_EQ(RootChildren(tree), (std::vector<std::string>{"len", "width"}));
    selector->unitList()->setCurrentText(QStringLiteral("[g]"));
    selector->SelectObjectType(typecode::SCALAR, -1);
    EXPECT_EQ(RootChildren(tree), (std::vector<std::string>{"mass"}));
    // Switched off: every scalar again.
    selector->button(307)->click();
    EXPECT_FALSE(selector->unitFilterOn());
    EXPECT_EQ(RootChildren(tree).size(), 4u);
}

// A unit typed in the unit entry filters by its dimension, whatever its printed text: "%" is a unit of its own
// quantity that prints "[1]", which does not read back ("1" alone is no unit text), and "km" prints as the
// system's "[m]". The list shows a text that reads as a unit of the dimension the tree is filtered by.
TEST_F(UnitFilter, ATypedUnitFiltersByItsDimensionWhateverItPrintsAs)
{
    std::vector<std::string> typed;
    int last = -1;
    std::string answer;
    vdtree::SetUnitEntryHooks({[&](Unit& unit, QWidget*) { return parseUnit(unit, answer); },
                               [&]() -> std::vector<std::string>& { return typed; }, [&]() -> int& { return last; }});
    vdtree::ReferenceBook& book =
        OpenBookOn("set units = SI;\nscalar len = 2 [m];\nscalar ratio = 0.5;\nscalar rate = 3 [1/s];\n");
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    QComboBox* list = selector->unitList();
    selector->SelectObjectType(typecode::SCALAR, -1);
    selector->button(307)->click();
    ASSERT_TRUE(selector->unitFilterOn());

    struct Case {
        const char* typed;
        std::vector<std::string> listed;
    };
    // len is a length, rate a frequency, ratio and the built-in PI are numbers without dimension.
    const Case cases[] = {{"[%]", {"PI", "ratio"}}, {"[km]", {"len"}}, {"[1 / s]", {"rate"}}, {"[%]", {"PI", "ratio"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answer = c.typed;
        emit list->activated(0);
        EXPECT_EQ(RootChildren(selector->tree()), c.listed);
        // What the list shows reads back as a unit of the filter's dimension.
        Unit shown;
        ASSERT_TRUE(parseUnit(shown, list->currentText().toStdString())) << list->currentText().toStdString();
        ASSERT_TRUE(selector->tree()->unitFilter().has_value());
        EXPECT_TRUE(shown.sameDimension(*selector->tree()->unitFilter()));
        // The type chosen again keeps the filter.
        selector->SelectObjectType(typecode::SCALAR, -1);
        EXPECT_EQ(RootChildren(selector->tree()), c.listed);
        // A text that is no unit is refused: the list shows the unit in force again, and the filter stays.
        list->setEditText(QStringLiteral("[qq]"));
        emit list->activated(list->currentIndex());
        EXPECT_TRUE(parseUnit(shown, list->currentText().toStdString())) << list->currentText().toStdString();
        selector->SelectObjectType(typecode::SCALAR, -1);
        EXPECT_EQ(RootChildren(selector->tree()), c.listed);
    }
    // Every unit remembered for the other lists reads back.
    for (const std::string& text : typed) {
        Unit remembered;
        EXPECT_TRUE(parseUnit(remembered, text)) << text;
    }
    vdtree::SetUnitEntryHooks({});
}

// List 108's first entry opens the unit entry; a typed unit is offered from then on in every list (once), a
// cancelled entry shows the unit shown before, and a unit without dimension selects the neutral entry.
TEST_F(UnitFilter, TheFirstEntryOfTheListOpensTheUnitEntry)
{
    std::vector<std::string> typed;
    int last = -1;
    std::optional<std::string> answer;
    int asked = 0;
    vdtree::SetUnitEntryHooks({[&](Unit& unit, QWidget*) {
                                   ++asked;
                                   return answer && parseUnit(unit, *answer);
                               },
                               [&]() -> std::vector<std::string>& { return typed; }, [&]() -> int& { return last; }});
    vdtree::ReferenceBook& book = OpenBookOn("set units = SI;\nscalar len = 2 [m];\n");
    ASSERT_NE(book.Open(), nullptr);
    QComboBox* list = book.selector()->unitList();
    ASSERT_GE(list->count(), vdtree::kUnitListFixedEntries);
    EXPECT_EQ(list->itemText(1), QStringLiteral(" [ ]"));
    EXPECT_EQ(list->currentIndex(), 1);  // nothing chosen yet

    Unit centimetre;
    ASSERT_TRUE(parseUnit(centimetre, "[cm]"));
    std::string cmText;
    formatUnit(centimetre, cmText);
    answer = "[cm]";
    emit list->activated(0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->currentText().toStdString(), cmText);
    EXPECT_EQ(typed, std::vector<std::string>{cmText});
    EXPECT_EQ(last, list->currentIndex());
    const int count = list->count();
    // The same unit again is found, not added.
    emit list->activated(0);
    EXPECT_EQ(list->count(), count);
    EXPECT_EQ(typed.size(), 1u);
    // Cancelled: the unit shown before.
    answer.reset();
    emit list->activated(0);
    EXPECT_EQ(list->currentText().toStdString(), cmText);
    // Without dimension: the neutral entry, nothing remembered.
    answer = "[ ]";
    emit list->activated(0);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(typed.size(), 1u);

    // A list made later offers the typed unit after its two fixed entries.
    book.Close();
    ASSERT_NE(book.Open(), nullptr);
    QComboBox* later = book.selector()->unitList();
    EXPECT_EQ(later->itemText(vdtree::kUnitListFixedEntries).toStdString(), cmText);
    vdtree::SetUnitEntryHooks({});
}

}  // namespace

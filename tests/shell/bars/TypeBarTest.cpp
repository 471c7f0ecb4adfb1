// The type bar: its columns by height, the filtered list, and its buttons on the real frame.
#include <QTest>
#include <QToolButton>
#include <QIcon>

#include <QMdiArea>

#include <algorithm>
#include <fstream>

#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/bars/TypeBar.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdbars;

TEST(TypeBarLayout, ColumnsFollowTheHeight)
{
    // 45 entries before the end code. Two columns need 52 plus, per group counted from the second entry,
    // ⌈count/2⌉·52 + 14: groups of 11, 11, 4, 7, 5, 6 entries give 326 + 326 + 118 + 222 + 170 + 170,
    // so 1384 pixels in all.
    const std::vector<int> list = DefaultTypeBarList();
    struct Case {
        int height, columns;
    };
    const Case cases[] = {{0, 3},    {51, 3},   {52, 3},   {1000, 3}, {1383, 3},
                          {1384, 2}, {2000, 2}, {2339, 2}, {2340, 1}, {4000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TypeBarColumns(c.height, list), c.columns) << c.height;
    EXPECT_EQ(TypeBarWidth(1), 58);
    EXPECT_EQ(TypeBarWidth(2), 110);
    EXPECT_EQ(TypeBarWidth(3), 162);
}

TEST(TypeBarLayout, FilteringKeepsFlagAndOneSeparator)
{
    const int S = kTypeBarSeparator;
    const std::vector<int> list = {S, 1021, S, 9999, S, 1038, S, 1012, kTypeBarEnd, 1002};
    const auto known = [](int code) { return code == 1021 || code == 1012; };
    EXPECT_EQ(FilterTypeBarList(list, known), (std::vector<int>{1021, S, 1038, S, 1012, kTypeBarEnd}));
}

class TypeBarTest : public TreeFixture {};

TEST_F(TypeBarTest, ButtonsChooseTheTypeAndFollowObjectEdits)
{
    OpenFourbar();
    TypeBar bar;
    bar.resize(200, 700);
    bar.Place(700);
    EXPECT_EQ(bar.columns(), TypeBarColumns(700, bar.list()));
    EXPECT_EQ(bar.width(), TypeBarWidth(bar.columns()));
    for (int code : bar.list())
        if (code >= 1000 && code <= 1054) {
            QToolButton* b = bar.button(code);
            ASSERT_NE(b, nullptr) << code;
            EXPECT_FALSE(b->toolTip().isEmpty()) << code;
        }
    ASSERT_NE(bar.button(419), nullptr);
    EXPECT_FALSE(bar.button(419)->toolTip().isEmpty());
    EXPECT_FALSE(bar.button(415)->toolTip().isEmpty());
    // The new-object and mode buttons show a picture: without one they stand empty on the bar, not to be found.
    for (int code : {419, 415}) {
        const QIcon icon = bar.button(code)->icon();
        EXPECT_FALSE(icon.isNull() || icon.pixmap(32, 32).isNull()) << code;
    }

    bar.button(1012)->click();
    EXPECT_EQ(bar.CurrentType(), 1012);
    EXPECT_EQ(listener.Count(6039), 1);
    EXPECT_EQ(std::get<1>(listener.messages.back()), 1012);
    // Another window chooses the joint; 6067 releases everything.
    shell->Broadcast(6039, 1013, 0);
    EXPECT_EQ(bar.CurrentType(), 1013);
    EXPECT_FALSE(bar.button(1012)->isChecked());
    shell->Broadcast(6067, 0, 0);
    EXPECT_EQ(bar.CurrentType(), 1);

    // In the choice mode a click only ends the mode.
    bar.button(415)->click();
    bar.button(1014)->click();
    EXPECT_FALSE(bar.button(1014)->isChecked());
    EXPECT_FALSE(bar.button(415)->isChecked());

    bar.SetObjectEdit(true);
    int disabled = 0;
    for (int code : bar.list())
        if (QToolButton* b = bar.button(code); b && code >= 1000 && !b->isEnabled())
            ++disabled;
    EXPECT_GT(disabled, 0);
    bar.SetObjectEdit(false);
    for (int code : bar.list())
        if (QToolButton* b = bar.button(code); b && code >= 1000) {
            EXPECT_TRUE(b->isEnabled()) << code;
        }
}

// A bar too short for its three columns shows only the buttons it holds whole: none is cut at its foot, where the
// status bar lies; grown tall again it shows them all.
TEST_F(TypeBarTest, AShortBarShowsOnlyWholeButtons)
{
    OpenFourbar();
    QWidget host;
    auto* bar = new TypeBar(&host);
    host.resize(200, 560);
    bar->setGeometry(0, 0, TypeBarWidth(3), 560);
    bar->Place(560);
    host.show();
    QApplication::processEvents();
    ASSERT_EQ(bar->columns(), 3);
    int shown = 0, hidden = 0;
    for (int code : bar->list()) {
        QToolButton* b = code >= 1000 && code <= 1054 ? bar->button(code) : nullptr;
        if (!b)
            continue;
        if (b->isVisible()) {
            ++shown;
            EXPECT_LE(b->geometry().bottom(), bar->height() - 1) << code;
        } else {
            ++hidden;
            EXPECT_GT(b->geometry().bottom(), bar->height() - 1) << code;
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
    bar->resize(bar->width(), 2000);
    QApplication::processEvents();
    for (int code : bar->list())
        if (QToolButton* b = code >= 1000 && code <= 1054 ? bar->button(code) : nullptr) {
            EXPECT_TRUE(b->isVisible()) << code;
        }
}

// A type chosen on the bar shows all its objects in the reference book, and a pick from the book then takes any
// of them: the bar passes on no limit while nothing is being defined.
TEST_F(TypeBarTest, ATypeChosenOnTheBarListsAllItsObjectsInTheBook)
{
    OpenFourbar();
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    ASSERT_NE(book.Open(), nullptr);
    TypeBar bar;
    bar.resize(200, 700);
    bar.Place(700);
    bar.button(1012)->click();
    ASSERT_FALSE(listener.messages.empty());
    EXPECT_EQ(std::get<2>(listener.messages.back()), -1);
    vdtree::Selector* selector = book.selector();
    EXPECT_EQ(selector->selectedType(), 1012);
    EXPECT_EQ(selector->pickLimit(), -1);
    QTreeWidgetItem* root = selector->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 4);
    EXPECT_TRUE(selector->Pick(Object("base")));
    book.Close();
    book.Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
}

namespace {

// The frame's reference book, docked and shown, for the length of a test.
class OpenBook {
public:
    explicit OpenBook(QMainWindow* frame)
        : shown_(VisualSettings::instance().refbook_show), docked_(VisualSettings::instance().refbook_docked)
    {
        VisualSettings::instance().refbook_show = true;
        VisualSettings::instance().refbook_docked = true;
        vdtree::ReferenceBook::instance().Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    }
    ~OpenBook()
    {
        vdtree::ReferenceBook::instance().Close();
        vdtree::ReferenceBook::instance().Detach();
        VisualSettings::instance().refbook_show = shown_;
        VisualSettings::instance().refbook_docked = docked_;
    }

private:
    bool shown_, docked_;
};

std::vector<std::string> Listed(vdtree::Selector* selector)
{
    std::vector<std::string> names;
    if (QTreeWidgetItem* root = selector->tree()->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            names.push_back(root->child(i)->text(0).toStdString());
    return names;
}

bool OnlyLength(dmsPassport* object) { return object->GetName() == "len"; }

}  // namespace

// A window may narrow the book to some of the scalars (6067). Choosing scalars on the type bar again shows all of
// them: a type with units is filled anew even when it is the type shown, and the narrowing goes with it.
TEST_F(TypeBarTest, ChoosingScalarsAgainFillsTheBookAnew)
{
    MakeFrame();
    const auto path = dir.path() / "scalars.mlr";
    {
        std::ofstream file(path);
        file << "set units = SI;\nscalar len = 1 [m];\nscalar width = 2 [m];\nscalar load = 3 [kg];\n";
    }
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    shell->AddBroadcastListener(&listener);
    OpenBook open(frame);
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    TypeBar bar;
    bar.resize(200, 700);
    bar.Place(700);
    bar.button(1021)->click();
    vdtree::Selector* selector = book.selector();
    ASSERT_EQ(selector->selectedType(), 1021);
    const std::vector<std::string> all = Listed(selector);
    for (const char* name : {"len", "width", "load"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;

    shell->Broadcast(6067, 1021, reinterpret_cast<std::intptr_t>(&OnlyLength));
    EXPECT_EQ(Listed(selector), (std::vector<std::string>{"len"}));
    ASSERT_FALSE(bar.button(1021)->isChecked());
    bar.button(1021)->click();
    ASSERT_EQ(std::get<1>(listener.messages.back()), 1021);
    EXPECT_EQ(selector->selectedType(), 1021);
    EXPECT_EQ(Listed(selector), all);
}

// The book opens on the type the type bar holds; while the model is fixed and not idle (a command runs) it opens
// on the commands, which are what may be used then.
TEST_F(TypeBarTest, TheBookOpensOnTheBarsTypeOrOnTheCommandsWhileTheModelIsFixed)
{
    OpenFourbar();
    OpenBook open(frame);
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    TypeBar bar;
    bar.resize(200, 700);
    bar.Place(700);
    bar.button(1012)->click();
    ASSERT_EQ(bar.CurrentType(), 1012);
    const struct {
        bool fixed;
        int runState;
        int type;
    } cases[] = {{false, 0, 1012}, {true, 1, 1012}, {true, 0, 1801}, {true, 2, 1801}};
    for (const auto& c : cases) {
        if (c.fixed)
            ASSERT_TRUE(store->FixModel()) << OutputText();
        shell->SetRunState(c.runState);
        ASSERT_NE(book.Open(), nullptr);
        EXPECT_EQ(book.selector()->selectedType(), c.type) << c.fixed << " " << c.runState;
        book.Close();
        shell->SetRunState(0);
        if (c.fixed)
            store->ReleaseModel();
    }
}

// A parameter's caption is the string of the class caption's number + 1 + the parameter's index; the table held
// none, so the object editor's cells read "#1", "#2" for a scalar's value or a point's coordinates. The captions
// are the parameters' descriptions of the vocabulary.
TEST_F(TypeBarTest, ParametersAreCaptionedWithTheirDescriptions)
{
    OpenFourbar();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    ASSERT_NE(dictionary, nullptr);
    // The texts come from the frame's string table, as the program installs it (the hooks go back however the test
    // ends).
    const struct KeptHooks {
        dmsFrameHooks hooks = dmsDictionary::FrameHooks();
        ~KeptHooks() { dmsDictionary::SetFrameHooks(hooks); }
    } kept;
    dmsFrameHooks hooks = kept.hooks;
    hooks.loadResourceString = [](int32_t id) { return vdShell_0E::Instance()->LoadResourceString(id); };
    dmsDictionary::SetFrameHooks(hooks);
    struct Case {
        int type;
        int method;
        int index;
        const char* caption;
    };
    const Case cases[] = {
        {1021, dmsMethod::DEFINE, 0, "Значение скаляра"},
        {1011, dmsMethod::DEFINE, 0, "Координата X точки в СК текущего агрегата"},
        {1011, dmsMethod::DEFINE, 2, "Координата Z точки в СК текущего агрегата"},
        {1011, dmsMethod::POINT_CYL, 1, "Радиус точки в цилиндрической СК текущего агрегата"},
        {1011, dmsMethod::POINT_PVR, 1, "Вектор направления сдвига"},
        {1021, dmsMethod::INTEGRAL, 2, "Верхний предел интеграла"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(dictionary->GetParamCaption(c.type, c.method, c.index)), c.caption)
            << c.type << " " << c.method << " " << c.index;
    // Every parameter caption shown is its own parameter's description, or none ("#n" in the cells): a caption
    // number two classes share with other descriptions, or one past a class's series, shows no other class's text.
    for (int i = 0; i < dictionary->ClassCount(); ++i) {
        const dmsClassInfo& info = dictionary->Classes()[i];
        if (info.methodCode == dmsMethod::REFERENCE || info.keyword.empty())
            continue;
        for (const auto& [index, description] : info.paramDescriptions) {
            if (index >= info.declaredParamCount)
                continue;
            const std::string shown = toUtf8(dictionary->GetParamCaption(info.typeCode, info.methodCode, index));
            if (!shown.empty())
                EXPECT_EQ(shown, description.substr(0, shown.size()))
                    << info.keyword << " " << index << " at " << info.captionId + index + 1;
        }
    }
}

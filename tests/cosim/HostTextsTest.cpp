// The set-up texts of a generated-model library read into cells and written back, and the model
// services behind the cells' checks: unit texts, names, references (a name or a literal), the step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/GeneratedModelHost.h"
#include "mechanics/sensors/ListItemServices.h"
#include "model/core/assembly.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

// A loaded library of the given counts with the parameters K (2) and T (0.5).
class Counted : public SimInstanceDLL {
public:
    int inputs = 2, outputs = 2;
    std::vector<std::string> names{"K", "T"};
    std::vector<double> values{2.0, 0.5};
    bool loaded = true;

    bool Load(const std::string& path, int&) override
    {
        libraryPath = path;
        return loaded;
    }
    bool IsLoaded() const override { return loaded; }
    int NumInputs() const override { return inputs; }
    int NumOutputs() const override { return outputs; }
    int NumStates() const override { return 0; }
    int NumParameters() const override { return static_cast<int>(names.size()); }
    bool ParameterName(unsigned i, std::string& name) override
    {
        if (i >= names.size())
            return false;
        name = names[i];
        return true;
    }
    void GetInitialState(DoubleArray& x) override { x.assign(0, 0.0); }
    bool Derivatives(double, const DoubleArray&, const DoubleArray&, DoubleArray&) override { return true; }
    bool Outputs(double, const DoubleArray&, const DoubleArray&, DoubleArray&) override { return true; }
    void GetParameters(DoubleArray& p) override
    {
        p.assign(static_cast<std::int64_t>(values.size()), 0.0);
        for (std::size_t i = 0; i < values.size(); ++i)
            p[static_cast<std::int64_t>(i)] = values[i];
    }
    void ParameterIndex(const std::string&, int& index) const override { index = -1; }
    void SetParameters(const DoubleArray&) override {}
};

class HostTexts : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        ASSERT_EQ(Read("scalar a = 1 [m];\nscalar b = 2 [s];\nscalar k1 = 3;\nscalar dt = 0.01 [s];\n"), 0);
        SetSimInstanceFactory([this](int) -> std::unique_ptr<SimInstanceDLL> {
            auto made = std::make_unique<Counted>();
            made->inputs = inputs;
            made->loaded = loaded;
            return made;
        });
        host = std::make_unique<SimDllHost>(4109);
        host->owner = root;
        wrapper = static_cast<Counted*>(host->dll.get());
    }
    void TearDown() override
    {
        host.reset();
        SetSimInstanceFactory(nullptr);
        JointTest::TearDown();
    }
    static std::vector<std::string> Texts(const SimDllHost::ItemList& list)
    {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(item->text);
        return out;
    }
    static std::vector<int> Kinds(const SimDllHost::ItemList& list)
    {
        std::vector<int> out;
        for (const auto& item : list)
            out.push_back(item->kind);
        return out;
    }

    int inputs = 2;
    bool loaded = true;
    std::unique_ptr<SimDllHost> host;
    Counted* wrapper = nullptr;
};

}  // namespace

TEST_F(HostTexts, InputTexts)
{
    ASSERT_TRUE(host->ParseInputs("a [m],b [s];"));
    EXPECT_EQ(Texts(host->inputs), (std::vector<std::string>{"a", "[m]", "b", "[s]"}));
    EXPECT_EQ(Kinds(host->inputs), (std::vector<int>{3, 2, 3, 2}));
    EXPECT_EQ(host->inputs[0]->object, Find("a"));
    EXPECT_FALSE(host->inputs[1]->flag);
    // A literal with its unit is read as a new unnamed scalar.
    ASSERT_TRUE(host->ParseInputs("0.5 [mm] [mm],b [s]"));
    EXPECT_EQ(host->inputs[0]->text, "0.5 [mm]");
    ASSERT_NE(host->inputs[0]->object, nullptr);
    EXPECT_TRUE(host->inputs[0]->object->IsUnnamed());

    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"a [mm],b [s],", true},  // another factor of the same dimension; a final ','
        {"a [s],b [s];", false},  // a unit of another dimension
        {"a [m", false},          // no closing bracket
        {"a", false},
        {"a,", false},
        {"a [m];", false},         // one input where the library has two
        {"zz [m],b [s];", false},  // nothing of that name, and no literal either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host->ParseInputs(c.text), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(host->inputs.empty());
        }
    }
    // Three inputs in the library: the two-entry text does not fit.
    wrapper->inputs = 3;
    EXPECT_FALSE(host->ParseInputs("a [m],b [s];"));
    EXPECT_TRUE(host->inputs.empty());
}

TEST_F(HostTexts, ABracketInsideAName)
{
    ASSERT_EQ(Read("list x = list(a, b);\n"), 0);
    wrapper->inputs = 1;
    ASSERT_TRUE(host->ParseInputs("x[1] [m];"));
    EXPECT_EQ(host->inputs[0]->text, "x[1]");
}

TEST_F(HostTexts, OutputTexts)
{
    ASSERT_TRUE(host->ParseOutputs("y1 [m],y2 [ ];", true));
    EXPECT_EQ(Texts(host->outputs), (std::vector<std::string>{"y1", "[m]", "y2", "[ ]"}));
    EXPECT_EQ(Kinds(host->outputs), (std::vector<int>{1, 2, 1, 2}));
    ASSERT_TRUE(host->outputs[1]->unit && host->outputs[3]->unit);
    EXPECT_NE(host->outputs[1]->unit, host->outputs[3]->unit);
    EXPECT_TRUE(host->outputs[1]->flag);
    EXPECT_EQ(host->outputs[1]->unit->exponents[kLength], 1);
    const auto mark = Mark();
    // A name may not begin with a digit; nothing is said of it.
    EXPECT_FALSE(host->ParseOutputs("1y [m],y2 [ ];", true));
    EXPECT_EQ(Mark(), mark);
    EXPECT_FALSE(host->ParseOutputs("y1 [m];", true));  // one output where the library has two
}

TEST_F(HostTexts, ParameterTextsAndTheirWritingBack)
{
    ASSERT_TRUE(host->ParseParameters("K=k1 [ ];"));
    EXPECT_EQ(Texts(host->parameters),
              (std::vector<std::string>{"K", "2.000000", "k1", "[ ]", "T", "0.500000", "", "[ ]"}));
    EXPECT_EQ(Kinds(host->parameters), (std::vector<int>{4, 0, 3, 2, 4, 0, 3, 2}));
    EXPECT_EQ(host->parameters[6]->object, nullptr);
    EXPECT_FALSE(host->ParseParameters("Q=k1 [ ];"));  // no such parameter in the library
    EXPECT_TRUE(host->parameters.empty());

    // The three-cell form the set-up writes back: (K, k1, [ ]) and (T, empty, [ ]).
    ASSERT_TRUE(host->ParseInputs("a [m],b [s];"));
    ASSERT_TRUE(host->ParseOutputs("y1 [m],y2 [ ];", true));
    host->parameters.clear();
    for (const char* t : {"K", "k1", "[ ]", "T", "", "[ ]"}) {
        host->parameters.push_back(CreateListItem(0));
        host->parameters.back()->text = t;
    }
    std::string out;
    ASSERT_TRUE(host->FormatParameters(out));
    EXPECT_EQ(out, "K=k1 [ ],");
    out.clear();
    ASSERT_TRUE(host->FormatInputs(out));
    EXPECT_EQ(out, "a [m],b [s];");
    out.clear();
    ASSERT_TRUE(host->FormatOutputs(out));
    EXPECT_EQ(out, "y1 [m],y2 [ ];");
    // An object without a unit text makes the writing fail.
    host->parameters[2]->text.clear();
    EXPECT_FALSE(host->FormatParameters(out));
}

TEST_F(HostTexts, WithoutTheLibraryNamesWaitForIt)
{
    // Loaded only for a run: the text reads, its names are checked against the library later.
    loaded = false;
    SimDllHost unloaded(4109);
    unloaded.owner = root;
    EXPECT_TRUE(unloaded.ParseParameters("K=k1 [ ];"));
    EXPECT_TRUE(unloaded.ParseParameters(""));
    std::string out;
    EXPECT_FALSE(unloaded.FormatInputs(out));
}

TEST_F(HostTexts, StepAndCopies)
{
    ASSERT_TRUE(host->CheckStep("0.01 [s]"));
    ASSERT_NE(host->stepObject, nullptr);
    EXPECT_TRUE(host->stepObject->IsUnnamed());
    dmsPassport* step = host->stepObject;
    EXPECT_FALSE(host->CheckStep("0.01 [m]"));
    EXPECT_EQ(host->stepObject, step);
    ASSERT_EQ(host->discarded.size(), 1u);
    EXPECT_NE(host->discarded[0], step);
    host->stepText = "dt";
    EXPECT_TRUE(host->CheckStep("dt"));

    // A copy from a host whose library cannot be loaded takes only the step, ordinal, owner and flags.
    ASSERT_TRUE(host->ParseInputs("a [m],b [s];"));
    host->name = "mine";
    wrapper->loaded = false;
    SimDllHost other(4109);
    other.stepText = "0.5 [s]";
    other.ordinal = 7;
    other.readOnly = true;
    other.name = "theirs";
    host->AssignFrom(other);
    EXPECT_EQ(host->stepText, "0.5 [s]");
    EXPECT_EQ(host->ordinal, 7);
    EXPECT_TRUE(host->readOnly);
    EXPECT_EQ(host->name, "mine");
    EXPECT_EQ(host->inputs.size(), 4u);
}

TEST_F(HostTexts, UnitTextsAndNames)
{
    Unit metres;
    metres.exponents[kLength] = 1;
    struct Case {
        const Unit* expected;
        const char* text;
        bool ok;
        std::pair<int, int> message;
    };
    const Case cases[] = {
        {&metres, "[mm]", true, {0, 0}},       {&metres, "[ s ]", false, {5, 12}}, {nullptr, "[ ]", true, {0, 0}},
        {nullptr, "[m]", false, {5, 8}},       {nullptr, "m", false, {3, 73}},     {nullptr, "", true, {0, 0}},
        {nullptr, "[furlong]", false, {5, 8}},
    };
    // The failures flush the log at once (a dialog is open), so the entries are watched as they come.
    std::vector<std::pair<int, int>> seen;
    MessageLog::instance().setEntryObserver([&](const LogMessage& e) { seen.emplace_back(e.group, e.code); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        seen.clear();
        EXPECT_EQ(CheckUnitText(c.expected, c.text), c.ok);
        if (c.message.first) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), c.message);
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
    MessageLog::instance().setEntryObserver(nullptr);
    std::shared_ptr<Unit> parsed;
    ASSERT_TRUE(ParseUnitText("", &parsed));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->exponents, Unit{}.exponents);
    EXPECT_FALSE(ParseUnitText("kg", &parsed));

    const auto before = MessageLog::instance().messageCount();
    EXPECT_TRUE(IsValidObjectName("\xEF\xF0\xE8\xE2\xEE\xE4_2", nullptr));  // Cyrillic, a digit and '_'
    EXPECT_TRUE(IsValidObjectName("_a$", nullptr));
    EXPECT_FALSE(IsValidObjectName("a-b", nullptr));
    EXPECT_FALSE(IsValidObjectName("2a", nullptr));
    EXPECT_FALSE(IsValidObjectName("", nullptr));
    EXPECT_EQ(MessageLog::instance().messageCount(), before);

    EXPECT_EQ(SimDllParameterColumn(0), 4);
    EXPECT_EQ(SimDllParameterColumn(3), 2);
    EXPECT_EQ(SimDllParameterColumn(9), 1);
    EXPECT_EQ(SimDllPortColumn(1), 2);
    EXPECT_EQ(SimDllPortColumn(0), 1);
}

TEST_F(HostTexts, ReferencesLeaveNoMessagesBehind)
{
    const auto before = Mark();
    EXPECT_EQ(FindOrCreateDllVariable("no such thing ((", root), nullptr);
    EXPECT_EQ(Mark(), before);
    EXPECT_EQ(FindOrCreateDllVariable("a", nullptr), Find("a"));
    ObjectRow row;
    DescribeObjectRow(Find("a"), row, nullptr);
    EXPECT_EQ(row.shownName, "a");
    ASSERT_TRUE(row.unit);
    EXPECT_EQ(row.unit->exponents[kLength], 1);
}

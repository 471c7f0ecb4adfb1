// The command vocabulary: the 34 descriptors of the command family in their fixed order with their
// positional counts, keys, units, allowed flags, pictures and marks; the command creator; and every
// command keyword read from model text, written and read back.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/commands/CommandVocabulary.h"
#include "model/commands/dmsCommand.h"
#include "model/language/ObjectFactory.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Key codes of the key table.
constexpr int kStepOut = 1916, kMinTimeOut = 1917, kOutBeforeEvent = 1918, kOutAfterEvent = 1919;
constexpr int kOutBeforeCommand = 1920, kOutAfterCommand = 1921, kOutCommand = 1922, kFreqDamping = 1923;
constexpr int kStartTime = 1926, kSeed = 1927, kCalculations = 1928, kMaxNumCalcs = 1929;
constexpr int kDataType = 1907, kTraceResult = 1908;
constexpr int kUpperBound = 253, kLowerBound = 254, kRandPoints = 255, kLogCondition = 276, kConstraint = 277;
constexpr int kExpected = 304, kDeviation = 305;

const std::vector<int> kIntegrationKeys = {kStepOut, kMinTimeOut, kOutBeforeEvent, kOutAfterEvent};

struct Row {
    const char* keyword;
    int type;
    int method;
    int positional;
    std::vector<int> keys;
    bool command;
    int picture;
};

// The family list, row by row.
const std::vector<Row>& Expected()
{
    static const std::vector<Row> rows = {
        {"constRK4", 1801, 5403, 2, kIntegrationKeys, true, 5005},
        {"autoRKF5", 1801, 5402, 6, kIntegrationKeys, true, 5005},
        {"explicitEULER", 1801, 5404, 2, kIntegrationKeys, true, 5005},
        {"implicitEULER", 1801, 5408, 2, kIntegrationKeys, true, 5005},
        {"constGear", 1801, 5406, 3, kIntegrationKeys, true, 5005},
        {"constPARK", 1801, 5407, 3, kIntegrationKeys, true, 5005},
        {"autoPARK", 1801, 5405, 7, kIntegrationKeys, true, 5005},
        {"posTrace", 1801, 5561, 2, {kOutCommand, kTraceResult}, true, 5005},
        {"condChange", 1801, 5554, 1, {kOutBeforeCommand, kOutAfterCommand}, true, 5005},
        {"normalModes", 1801, 5557, 0, {kFreqDamping}, true, 5005},
        {"vibrationResponse", 1801, 5558, 2, {kFreqDamping}, true, 5005},
        {"vibrationResponseNL", 1801, 5559, 6, {kStartTime}, true, 5005},
        {"sequence", 1801, 5562, 1, {}, true, 5005},
        {"MonteCarlo", 1801, 5564, 5, {kCalculations, kSeed}, true, 5005},
        {"parametricSweep", 1801, 5563, 6, {}, true, 5005},
        {"sensitivity", 1801, 5574, 6, {}, true, 5005},
        {"sensitivityHC", 1801, 5576, 6, {}, true, 5005},
        {"identification", 1801, 5575, 7, {kMaxNumCalcs, kConstraint}, true, 5005},
        {"optimizeHookeJeeves", 1801, 5565, 6, {}, true, 5005},
        {"optimizeComplex", 1801, 5566, 8, {kMaxNumCalcs, kConstraint}, true, 5005},
        {"execReforms", 1801, 5571, 1, {}, true, 9848},
        {"uniform", 155, 123, 3, {}, false, 5005},
        {"normal", 155, 124, 3, {}, false, 5005},
        {"lognormal", 155, 125, 3, {}, false, 5005},
        {"chiSquared", 155, 126, 2, {}, false, 5005},
        {"cauchy", 155, 127, 3, {}, false, 5005},
        {"exponential", 155, 128, 2, {}, false, 5005},
        {"condValue", 1802, 5801, 2, {kDataType}, false, 5005},
        {"cond", 1802, 5802, 1, {}, false, 5005},
        {"designVariable", 1803, 6, 3, {kLowerBound, kUpperBound}, false, 5005},
        {"identificationVariable", 1806, 6, 3, {kLowerBound, kUpperBound, kExpected, kDeviation}, false, 5005},
        {"identificationFunction", 1807, 6, 7, {}, false, 5005},
        {"identificationValue", 1808, 6, 3, {}, false, 5005},
        {"boundaryProblem", 1801, 5567, 7, {kRandPoints, kConstraint, kLogCondition}, true, 5005},
    };
    return rows;
}

dmsClassInfoList Descriptors()
{
    dmsClassInfoList list;
    RegisterCommandClasses(list);
    return list;
}

const dmsClassInfo* Find(const dmsClassInfoList& list, const std::string& keyword)
{
    for (const auto& c : list)
        if (c->keyword == keyword)
            return c.get();
    return nullptr;
}

TEST(CommandVocabulary, ThirtyFourDescriptorsInTheirOrder)
{
    const dmsClassInfoList list = Descriptors();
    const auto& rows = Expected();
    ASSERT_EQ(list.size(), 34u);
    ASSERT_EQ(rows.size(), 34u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const dmsClassInfo& c = *list[r];
        const Row& row = rows[r];
        SCOPED_TRACE(row.keyword);
        EXPECT_EQ(c.keyword, row.keyword);
        EXPECT_EQ(c.typeCode, row.type);
        EXPECT_EQ(c.methodCode, row.method);
        EXPECT_EQ(c.declaredParamCount, row.positional);
        EXPECT_EQ(c.inClassMenu, row.command);
        EXPECT_EQ(c.captionId, row.picture);
        // Keys take the indexes n, n + 1, ... and nothing else is a key.
        EXPECT_EQ(c.paramKeys.size(), row.keys.size());
        for (std::size_t k = 0; k < row.keys.size(); ++k) {
            const auto key = c.paramKeys.find(row.positional + static_cast<int>(k));
            ASSERT_NE(key, c.paramKeys.end()) << k;
            EXPECT_EQ(key->second, row.keys[k]) << k;
        }
        // Every positional and key parameter is described, and every positional one has a kind.
        for (int i = 0; i < row.positional + static_cast<int>(row.keys.size()); ++i) {
            const auto text = c.paramDescriptions.find(i);
            ASSERT_NE(text, c.paramDescriptions.end()) << i;
            EXPECT_FALSE(text->second.empty()) << i;
            if (i < row.positional) {
                EXPECT_TRUE(c.paramKinds.count(i)) << i;
            }
        }
        // A list parameter names its element kind at i + n.
        for (int i = 0; i < row.positional; ++i) {
            const auto kind = c.paramKinds.find(i);
            if (kind != c.paramKinds.end() && kind->second == 1041) {
                EXPECT_TRUE(c.paramKinds.count(i + row.positional)) << i;
            }
        }
    }
}

struct KindCase {
    const char* keyword;
    int index;
    int kind;
    int element;  // 0 when the parameter is no list
};

TEST(CommandVocabulary, ParameterKindsAndListElements)
{
    const dmsClassInfoList list = Descriptors();
    const KindCase cases[] = {
        {"posTrace", 0, 1021, 0},
        {"posTrace", 1, 1041, 1802},
        {"vibrationResponse", 0, 1041, 1015},
        {"vibrationResponse", 1, 1041, 1021},
        {"vibrationResponseNL", 0, 1020, 0},
        {"vibrationResponseNL", 5, 1801, 0},
        {"sequence", 0, 1041, 1801},
        {"MonteCarlo", 1, 1041, 155},
        {"MonteCarlo", 3, 1022, 0},
        {"identification", 0, 1038, 0},
        {"identification", 1, 1041, 1806},
        {"identification", 2, 1041, 1807},
        {"identification", 3, 1041, 1808},
        {"optimizeComplex", 4, 1041, 1038},
        {"execReforms", 0, 1041, 1019},
        {"condValue", 0, 1003, 0},
        {"identificationFunction", 0, 1020, 0},
        {"identificationFunction", 2, 1015, 0},
        {"boundaryProblem", 0, 1041, 1803},
    };
    for (const KindCase& k : cases) {
        const dmsClassInfo* c = Find(list, k.keyword);
        ASSERT_NE(c, nullptr) << k.keyword;
        EXPECT_EQ(c->paramKinds.at(k.index), k.kind) << k.keyword << " " << k.index;
        if (k.element) {
            EXPECT_EQ(c->paramKinds.at(k.index + c->declaredParamCount), k.element) << k.keyword << " " << k.index;
        }
    }
}

TEST(CommandVocabulary, AllowedFlagsOfTheOptimisationCommands)
{
    const dmsClassInfoList list = Descriptors();
    const dmsCodeSet methods = {2313, 2314, 2315, 2316, 2317};
    const dmsCodeSet extrema = {16, 17};
    const dmsClassInfo* complex = Find(list, "optimizeComplex");
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(complex->paramFlagValues.at(0), methods);
    EXPECT_EQ(complex->paramFlagValues.at(4), extrema);
    EXPECT_EQ(complex->paramFlagValues.size(), 2u);
    EXPECT_EQ(Find(list, "identification")->paramFlagValues.at(0), methods);
    EXPECT_EQ(Find(list, "optimizeHookeJeeves")->paramFlagValues.at(2), extrema);
}

class CommandVocabularyText : public CommandTest {};

TEST_F(CommandVocabularyText, UnitsPerParameterIndex)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    // "autoPARK": seconds for the interval, the step and the step limits, nothing for the rest.
    const char* autoPark[] = {"[s]", "[s]", "", "[s]", "[s]", "", ""};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(d->GetParamUnitText(1801, 5405, i), autoPark[i]) << i;
    }
    EXPECT_EQ(d->GetParamKey(1801, 5405, 7), kStepOut);
    EXPECT_EQ(d->FindParamByKey(1801, 5405, kStepOut), 7);
    // "identification": dimensionless tolerance and iteration count.
    const char* identification[] = {"", "", "", "", "[]", "[]", ""};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(d->GetParamUnitText(1801, 5575, i), identification[i]) << i;
    }
    EXPECT_EQ(d->GetParamUnitText(1807, 6, 6), "[]");
}

struct MadeCase {
    int method;
    int madeMethod;
    int kindCode;
};

TEST_F(CommandVocabularyText, CreatorMakesTheCommandsOfItsTable)
{
    const MadeCase made[] = {
        {5402, 5402, 302}, {5403, 5403, 302}, {5404, 5404, 302}, {5405, 5405, 302}, {5406, 5406, 302},
        {5407, 5407, 302}, {5408, 5408, 302}, {5409, 11, 302},   {5554, 5554, 309}, {5556, 11, 309},
        {5557, 5557, 320}, {5558, 5558, 321}, {5559, 5559, 322}, {5561, 5561, 301}, {5562, 5562, 306},
        {5563, 5563, 313}, {5571, 5571, 318},
    };
    for (const MadeCase& c : made) {
        std::unique_ptr<dmsPassport> object(CreateCommand(c.method));
        auto* command = dynamic_cast<dmsCommand*>(object.get());
        ASSERT_NE(command, nullptr) << c.method;
        EXPECT_EQ(command->TypeCode(), 1801) << c.method;
        EXPECT_EQ(command->MethodCode(), c.madeMethod) << c.method;
        EXPECT_EQ(command->kindCode, c.kindCode) << c.method;
    }
    // System commands come with the root model; the remaining codes of the vocabulary make nothing.
    for (int none : {5401, 5551, 5552, 5553, 5555, 5560, 5568, 5569, 5570, 5572, 5573, 5577, 0, 9999}) {
        std::unique_ptr<dmsPassport> object(CreateCommand(none));
        EXPECT_EQ(object, nullptr) << none;
    }
}

fs::path FixtureFile()
{
    const fs::path configured = mekvora::test::dataDir() / "writer" / "commands" / "commands.mlr";
    return fs::exists(configured)
               ? configured
               : fs::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "commands" / "commands.mlr";
}

std::vector<std::string> Signature(const dmsObjectStore& store)
{
    std::vector<std::string> out;
    for (const dmsPassport* o : store.objectList.Objects()) {
        if (!o->GetOwner())
            continue;
        out.push_back(std::to_string(o->TypeCode()) + "/" + std::to_string(o->MethodCode()) + " " +
                      (o->IsUnnamed() ? std::string("~") : o->GetName()) + " " + std::to_string(o->SlotCount()));
    }
    return out;
}

// Read, write, read again, write again: the same objects and the same text. Every keyword of the
// family whose class can be made is in the fixture: a class made later joins it there.
TEST_F(CommandVocabularyText, EveryKeywordSurvivesReadWriteRead)
{
    modeltext::InstallModelTextWriter();
    const std::string original = mekvora::test::readFile(FixtureFile());
    ASSERT_EQ(Read(original), 0) << Last();
    std::string text1;
    ASSERT_TRUE(modeltext::WriteModelText(text1, *root, false));
    const auto signature1 = Signature(*store);

    const std::string utf8 = toUtf8(text1);
    for (const auto& c : Descriptors()) {
        std::unique_ptr<dmsPassport> object(CreateModelObject(c->typeCode, c->methodCode));
        if (!object)
            continue;
        EXPECT_NE(utf8.find(" = " + c->keyword + "("), std::string::npos)
            << c->keyword << " is made but missing from " << FixtureFile();
    }

    TearDown();
    SetUp();
    ASSERT_EQ(Read(text1), 0) << Last() << "\n" << utf8;
    std::string text2;
    ASSERT_TRUE(modeltext::WriteModelText(text2, *root, false));
    EXPECT_EQ(Signature(*store), signature1);
    EXPECT_EQ(text2, text1);
}

}  // namespace

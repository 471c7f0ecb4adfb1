// The dictionary with every family of model objects installed, as the program builds it at start-up: every unit
// text its classes and keys carry is one the unit parser reads, and every class whose caption series it names has
// a member for each parameter it declares.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "analysis/AnalysisFamilies.h"
#include "base/Unit.h"
#include "cosim/objects/dmsCosimulation.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "tire/ElementClasses.h"

namespace {

class WholeVocabularyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        InstallContactTireAndSoilClasses();
        InstallCosimulation();
        BuildDictionary(true);
    }
    dmsDictionary* d = dmsDictionary::Instance();
};

// A unit text of the dictionary: empty (no unit) or one the parser reads, brackets stripped.
bool Readable(const std::string& text)
{
    Unit unit;
    return text.empty() || parseUnit(unit, text);
}

// The names of the bitmap ids from the data file: "run<TAB>first id" starts a run of names, one a line;
// "series<TAB>part<TAB>id of M0<TAB>members" stands for BM_M0_<part> ... upwards.
std::map<int, std::string> BitmapNames()
{
    std::ifstream in(std::string(MEKVORA_VOCABULARY_DATA) + "/bitmaps.tsv");
    std::map<int, std::string> names;
    std::string line;
    int next = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string first;
        std::getline(fields, first, '\t');
        if (first == "run") {
            fields >> next;
        } else if (first == "series") {
            std::string part;
            int id = 0, members = 0;
            std::getline(fields, part, '\t');
            fields >> id >> members;
            for (int k = 0; k < members; ++k)
                names[id + k] = "BM_M" + std::to_string(k) + "_" + part;
        } else {
            names[next++] = first;
        }
    }
    return names;
}

TEST_F(WholeVocabularyTest, EveryUnitTextOfClassesAndKeysIsReadable)
{
    ASSERT_GT(d->ClassCount(), 400);
    int units = 0;
    for (int c = 0; c < d->ClassCount(); ++c) {
        const dmsClassInfo& info = d->Classes()[c];
        for (int i = 0; i < info.declaredParamCount; ++i) {
            const std::string text = d->GetParamUnitText(info.typeCode, info.methodCode, i);
            units += !text.empty();
            EXPECT_TRUE(Readable(text)) << info.keyword << " parameter " << i << ": " << text;
        }
        // One field per declared parameter and the empty one after them: a unit beyond them belongs to none.
        for (int i = info.declaredParamCount; !info.paramUnits.empty() && i < info.declaredParamCount + 8; ++i)
            EXPECT_EQ(dmsDictionary::GetUnitTextField(info.paramUnits, i), "")
                << info.keyword << " field " << i << ": " << info.paramUnits;
    }
    for (int k = 0; k < d->KeyCount(); ++k) {
        const dmsKeyInfo& key = d->Keys()[k];
        units += !key.unitText.empty();
        EXPECT_TRUE(Readable(key.unitText)) << key.keyword << ": " << key.unitText;
    }
    EXPECT_GT(units, 200);
}

// While one lives, every caption text reads as its number ("res" followed by it).
struct NumberedTexts {
    dmsFrameHooks kept = dmsDictionary::FrameHooks();
    NumberedTexts()
    {
        dmsFrameHooks hooks = kept;
        hooks.loadResourceString = [](int32_t id) { return "res" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(hooks);
    }
    ~NumberedTexts() { dmsDictionary::SetFrameHooks(kept); }
    NumberedTexts(const NumberedTexts&) = delete;
    NumberedTexts& operator=(const NumberedTexts&) = delete;
};

// A class's caption id is the head (M0) of its series; parameter i shows member i + 1. Six classes declare more
// parameters than the data gives their series (their later parameters have no caption of their own): any other
// class that does is a new gap in the data.
TEST_F(WholeVocabularyTest, CaptionSeriesHoldEveryDeclaredParameter)
{
    const std::map<int, std::string> names = BitmapNames();
    ASSERT_GT(names.size(), 2700u);
    const std::regex member("BM_M([0-9]+)_(.+)");
    int series = 0;
    std::set<std::string> short_;
    for (int c = 0; c < d->ClassCount(); ++c) {
        const dmsClassInfo& info = d->Classes()[c];
        const auto head = names.find(info.captionId);
        std::smatch m;
        if (head == names.end() || !std::regex_match(head->second, m, member))
            continue;  // no series: the class shows the general picture
        ++series;
        EXPECT_EQ(m[1].str(), "0") << info.keyword << ": " << head->second;
        const std::string part = m[2].str();
        for (int i = 0; i < info.declaredParamCount; ++i) {
            const auto at = names.find(info.captionId + 1 + i);
            if (at == names.end() || at->second != "BM_M" + std::to_string(i + 1) + "_" + part)
                short_.insert(info.keyword);
        }
    }
    EXPECT_GT(series, 300);
    EXPECT_EQ(short_,
              (std::set<std::string>{"flowVision", "linear", "logarithmic", "logical", "simintech", "simulink"}));
}

// A declared parameter shows the caption of its member of the class's series; one past the end of the series
// shows what a parameter of a class without a series shows (no caption), never the next series' member, which
// is another class's caption.
TEST_F(WholeVocabularyTest, AParameterPastItsSeriesShowsNoCaption)
{
    const NumberedTexts texts;

    const std::map<int, std::string> names = BitmapNames();
    const std::regex member("BM_M0_(.+)");
    int inSeries = 0, past = 0;
    for (int c = 0; c < d->ClassCount(); ++c) {
        const dmsClassInfo& info = d->Classes()[c];
        const auto head = names.find(info.captionId);
        std::smatch m;
        if (head == names.end() || !std::regex_match(head->second, m, member))
            continue;
        // References show the reference caption; of two descriptors of one class the first is read.
        if (info.methodCode == dmsMethod::REFERENCE || d->GetClassTextId(info.typeCode, info.methodCode) != head->first)
            continue;
        for (int i = 0; i < info.declaredParamCount; ++i) {
            const int id = info.captionId + 1 + i;
            const auto at = names.find(id);
            const bool held = at != names.end() && at->second == "BM_M" + std::to_string(i + 1) + "_" + m[1].str();
            (held ? inSeries : past) += 1;
            EXPECT_EQ(d->GetParamCaption(info.typeCode, info.methodCode, i), held ? "res" + std::to_string(id) : "")
                << info.keyword << " parameter " << i;
        }
    }
    EXPECT_GT(inSeries, 1000);
    // The six series hold their head only: simulink and simintech declare 5 parameters, flowVision 4, linear and
    // logarithmic 2, logical 1.
    EXPECT_EQ(past, 19);

    // The condition of "logical" (series boolObj of one member): the id after it heads the series of another
    // class, whose caption it showed.
    const int32_t boolObj = dmsVocabulary::BitmapId("BM_M0_boolObj");
    const int32_t logical = d->FindClassMethod("logical", dmsType::BOOL_OBJ);
    ASSERT_EQ(d->GetClassTextId(dmsType::BOOL_OBJ, logical), boolObj);
    ASSERT_EQ(names.at(boolObj + 1).rfind("BM_M0_", 0), 0u) << names.at(boolObj + 1);
    EXPECT_EQ(d->GetParamCaption(dmsType::BOOL_OBJ, logical, 0), "");
    EXPECT_NE(d->GetParamCaption(dmsType::BOOL_OBJ, logical, 0), "res" + std::to_string(boolObj + 1));
    // The same as a parameter of a class without a series ("MIP" holds -1).
    const int32_t mip = d->FindClassMethod("MIP", dmsType::SENSOR_ARRAY);
    ASSERT_EQ(d->GetClassTextId(dmsType::SENSOR_ARRAY, mip), -1);
    EXPECT_EQ(d->GetParamCaption(dmsType::SENSOR_ARRAY, mip, 0), "");
}

// A class whose caption id heads no series: "constraint" holds BM_Sensor (6015), and the number after it is the
// assembly type's caption (BM_Assembly, 6016), not a caption of the constraint's sensor, so the sensor shows what
// a parameter of a class without a series shows. The classes holding the general picture BM_Empty (5005) number
// their parameters on from it, and "engee", which holds BM_NoBitmap (4199), reads the numbers after it, which no
// other picture has.
TEST_F(WholeVocabularyTest, AClassHoldingATypePictureShowsNoOtherTypesCaptionForItsParameters)
{
    const NumberedTexts texts;

    const std::map<int, std::string> names = BitmapNames();
    const int32_t restriction = d->FindTypeCode("constraint");
    const int32_t constraint = d->FindClassMethod("constraint", restriction);
    ASSERT_EQ(d->GetClassTextId(restriction, constraint), 6015);
    ASSERT_EQ(names.at(6015), "BM_Sensor");
    ASSERT_EQ(names.at(6016), "BM_Assembly");
    ASSERT_EQ(d->GetTypeBitmapId(d->FindTypeCode("assembly")), 6016);
    ASSERT_EQ(d->GetDeclaredParamCount(restriction, constraint), 1);
    EXPECT_EQ(d->GetParamCaption(restriction, constraint, 0), "");
    // Its bounds are key parameters and keep their keys' captions.
    for (const int key : {254, 253}) {
        const int i = d->FindParamByKey(restriction, constraint, key);
        ASSERT_GE(i, 1) << key;
        EXPECT_EQ(d->GetParamCaption(restriction, constraint, i), "res" + std::to_string(d->GetKeyTextId(key))) << key;
    }

    const struct {
        std::string keyword, type;
        int32_t captionId;
        int param;
        std::string caption;
    } kept[] = {
        {"designVariable", "variable", 5005, 0, "res5006"},
        {"designVariable", "variable", 5005, 2, "res5008"},
        {"uniform", "", 5005, 2, "res5008"},
        {"optimizeComplex", "", 5005, 7, "res5013"},
        {"engee", "", 4199, 0, "res4200"},
        {"engee", "", 4199, 3, "res4203"},
    };
    for (const auto& c : kept) {
        int32_t type = c.type.empty() ? 1 : d->FindTypeCode(c.type);
        int32_t method = 1;
        for (int k = 0; k < d->ClassCount(); ++k)
            if (d->Classes()[k].keyword == c.keyword && (c.type.empty() || d->Classes()[k].typeCode == type)) {
                type = d->Classes()[k].typeCode;
                method = d->Classes()[k].methodCode;
                break;
            }
        ASSERT_EQ(d->GetClassTextId(type, method), c.captionId) << c.keyword;
        EXPECT_EQ(d->GetParamCaption(type, method, c.param), c.caption) << c.keyword << " parameter " << c.param;
    }
}

}  // namespace

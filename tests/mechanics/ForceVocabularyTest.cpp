// The force-element family as the dictionary knows it: every descriptor against the class table,
// the parameter counts and units of named classes, the keyword of the outer rigid-body systems,
// and the creators' tables of constructors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "mechanics/vocabulary/ForceVocabulary.h"
#include "mechanics/vocabulary/MediumVocabulary.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

struct ClassCase {
    const char* keyword;
    int32_t method;
    int positional;
    int keys;
    int32_t caption;
    bool offered;
};

// The class table in registration order.
const ClassCase kForceClasses[] = {
    {"springTrans", 1701, 6, 6, 9113, true},
    {"springRotary", 1705, 6, 6, 9127, true},
    {"force2", 1711, 7, 4, 9141, true},
    {"damperTrans", 1707, 6, 3, 9120, true},
    {"spring", 1703, 5, 6, 9157, true},
    {"springRotaryMoment", 1706, 6, 5, 9407, true},
    {"force", 1713, 5, 4, 9414, true},
    {"damper", 1709, 5, 3, 9163, true},
    {"springTransForce", 1702, 6, 5, 9387, true},
    {"torsion", 1716, 6, 6, 9436, true},
    {"moment2", 1712, 7, 4, 9149, true},
    {"damperRotary", 1708, 6, 3, 9134, true},
    {"springForce", 1704, 5, 5, 9401, true},
    {"stabilizer", 1717, 10, 4, 9443, true},
    {"moment", 1714, 5, 4, 9420, true},
    {"damperComplex", 1710, 6, 3, 9394, true},
    {"springCoiled", 1715, 9, 6, 9426, true},
    {"beam", 1718, 7, 6, 9498, true},
    {"general", 1719, 5, 10, 9506, true},
    {"forcePointLine1", 2151, 4, 7, 9522, true},
    {"forcePointLine2", 2152, 7, 7, 9527, true},
    {"aerodynamics1", 2001, 9, 4, 9549, true},
    {"aerodynamics2", 2002, 12, 4, 10463, true},
    {"aerodynamics3", 2003, 13, 4, 10476, true},
    {"aerodynamics4", 2004, 16, 4, 10490, true},
    {"aerodynamics5", 2013, 4, 5, 10662, true},
    {"aerodynamics6", 2014, 7, 5, 10667, true},
    {"aerodynamics7", 2015, 5, 5, 10675, true},
    {"aerodynamics8", 2016, 4, 4, 10690, true},
    {"aerodynamics9", 2017, 6, 4, 93861, true},
    {"aerodynamics10", 2018, 5, 4, 93868, true},
    {"contactPS2", 2153, 3, 4, 11370, true},
    {"transFrict", 1721, 7, 5, 9765, true},
    {"rotFrict", 1722, 7, 5, 9773, true},
    {"contactPLplane", 2154, 4, 4, 10601, true},
    {"contactLLplane", 2155, 4, 3, 10607, true},
    {"contactPLpipe", 2156, 4, 6, 10614, true},
    {"contactPLgroove", 2157, 5, 6, 10619, true},
    {"contactGG", 2160, 3, 3, 11549, true},
    {"contactMB", 2159, 2, 5, 11821, true},
    {"forceOutRigid", 1727, 2, 3, 11553, true},
    {"forcesOutRigid", 1728, 2, 3, 11556, true},
    {"forceOuterRB", 1726, 3, 3, 11545, true},
    {"moment2V", 1725, 8, 4, 10681, true},
    {"silentBlock", 1723, 4, 3, 11376, true},
    {"tire2", 2008, 5, 5, 11422, true},
    {"tireSoil", 2010, 5, 7, 11364, true},
    {"contactPSoil", 2011, 3, 4, 11322, true},
    {"contactSSoil", 2012, 2, 4, 11326, true},
    {"tire", 2009, 5, 4, 11422, false},
};

class ForceVocabularyTest : public VocabularyFixture<RegisterForceVocabulary> {
protected:
    const dmsClassInfo* Descriptor(int32_t type, int32_t method) const
    {
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == type && d->Classes()[i].methodCode == method)
                return &d->Classes()[i];
        return nullptr;
    }

    // Checks one descriptor against its row of the class table.
    void CheckClass(int32_t type, const ClassCase& c) const
    {
        SCOPED_TRACE(c.keyword);
        ASSERT_TRUE(d->HasClass(type, c.method));
        int32_t foundType = type;
        EXPECT_EQ(d->ResolveClassKeyword(c.keyword, foundType), c.method);
        EXPECT_EQ(foundType, type);
        EXPECT_EQ(d->FindClassMethod(c.keyword, type), c.method);
        EXPECT_EQ(d->GetClassKeyword(type, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(type, c.method), c.positional);
        EXPECT_EQ(d->GetParamCount(type, c.method), c.positional + c.keys);
        EXPECT_EQ(d->GetClassTextId(type, c.method), c.caption);
        EXPECT_EQ(d->GetClassCaption(type, c.method), "R" + std::to_string(c.caption));
        for (int i = 0; i < c.positional; ++i)
            EXPECT_EQ(d->GetParamCaption(type, c.method, i), "R" + std::to_string(c.caption + 1 + i)) << i;
        const dmsClassInfo* info = Descriptor(type, c.method);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->inClassMenu, c.offered);
        // Every positional parameter has a kind; every key parameter a key and no kind.
        const int total = c.positional + c.keys;
        for (int i = 0; i < total; ++i) {
            EXPECT_EQ(info->paramDescriptions.count(i), 1u) << i;
            if (i < c.positional)
                EXPECT_NE(d->GetParamKind(type, c.method, i), 0) << i;
            else
                EXPECT_NE(d->GetParamKey(type, c.method, i), 0) << i;
        }
        // The standard key parameters close every descriptor.
        EXPECT_EQ(d->GetParamKey(type, c.method, total - 3), dmsKey::keyWORK);
        EXPECT_EQ(d->GetParamKey(type, c.method, total - 2), dmsKey::keyCOLOR);
        EXPECT_EQ(d->GetParamKey(type, c.method, total - 1), dmsKey::keyVISIBLE);
        // Units: none at all, or one field per positional parameter and a final empty one.
        const std::string& units = info->paramUnits;
        if (!units.empty()) {
            EXPECT_EQ(std::count(units.begin(), units.end(), ';'), c.positional) << units;
            EXPECT_EQ(units.back(), ';') << units;
        }
    }
};

TEST_F(ForceVocabularyTest, EveryDescriptorMatchesTheClassTable)
{
    for (const ClassCase& c : kForceClasses)
        CheckClass(typecode::FORCE, c);
    CheckClass(typecode::FORCE_LOAD, {"contactFlexSoil", 4476, 2, 4, 12068, true});
}

TEST_F(ForceVocabularyTest, HoldsExactlyTheClassesOfTheTableInItsOrder)
{
    std::vector<int32_t> forceMethods, loadMethods;
    for (int i = 0; i < d->ClassCount(); ++i) {
        if (d->Classes()[i].typeCode == typecode::FORCE)
            forceMethods.push_back(d->Classes()[i].methodCode);
        if (d->Classes()[i].typeCode == typecode::FORCE_LOAD)
            loadMethods.push_back(d->Classes()[i].methodCode);
    }
    ASSERT_EQ(forceMethods.size(), std::size(kForceClasses));
    for (size_t i = 0; i < forceMethods.size(); ++i)
        EXPECT_EQ(forceMethods[i], kForceClasses[i].method) << i;
    EXPECT_EQ(loadMethods, std::vector<int32_t>{4476});
    for (int32_t absent : {1720, 1724, 2005, 2006, 2007, 2019, 2150, 2158})
        EXPECT_FALSE(d->HasClass(typecode::FORCE, absent)) << absent;
    EXPECT_FALSE(d->HasClass(typecode::FORCE_LOAD, 4475));
}

TEST_F(ForceVocabularyTest, NamedClassesHaveTheirParameterCounts)
{
    const struct {
        const char* keyword;
        int count;
    } cases[] = {{"general", 15}, {"springTrans", 12}, {"contactMB", 7}, {"forceOutRigid", 5}, {"forcesOutRigid", 5}};
    for (const auto& c : cases) {
        const int32_t method = d->FindClassMethod(c.keyword, typecode::FORCE);
        EXPECT_EQ(d->GetParamCount(typecode::FORCE, method), c.count) << c.keyword;
    }
}

// A system of outer rigid bodies (1728) used to share the keyword of the single one (1727), so a
// saved element read back as the other class.
TEST_F(ForceVocabularyTest, OuterRigidBodySystemsReadBackAsThemselves)
{
    EXPECT_EQ(d->FindClassMethod("forceOutRigid", typecode::FORCE), methodcode::FORCE_OUT_RIGID);
    EXPECT_EQ(d->FindClassMethod("forcesOutRigid", typecode::FORCE), methodcode::FORCES_OUT_RIGID);
    for (int32_t method : {methodcode::FORCE_OUT_RIGID, methodcode::FORCES_OUT_RIGID}) {
        const std::string written = d->GetClassKeyword(typecode::FORCE, method);
        EXPECT_EQ(d->FindClassMethod(written, typecode::FORCE), method) << written;
    }
}

TEST_F(ForceVocabularyTest, UnitsTextsFollowThePositionalParameters)
{
    const struct {
        const char* keyword;
        const char* units;
    } cases[] = {
        {"springTrans", ";;;;;[N/m];"},
        {"springRotary", ";;;;;[N m/rad];"},
        {"spring", ";;;;[N/m];"},
        {"force2", ";;;;;[N];;"},
        {"damperTrans", ""},
        {"damper", ""},
        {"damperRotary", ""},
        {"general", ""},
        {"forceOutRigid", ""},
        {"forcesOutRigid", ""},
        {"forceOuterRB", ""},
        {"silentBlock", ""},
    };
    for (const auto& c : cases) {
        const int32_t method = d->FindClassMethod(c.keyword, typecode::FORCE);
        const dmsClassInfo* info = Descriptor(typecode::FORCE, method);
        ASSERT_NE(info, nullptr) << c.keyword;
        EXPECT_EQ(info->paramUnits, c.units) << c.keyword;
    }
    EXPECT_EQ(d->GetParamUnitText(typecode::FORCE, methodcode::FORCE_SPRING_TRANS, 5), "[N/m]");
    EXPECT_EQ(d->GetParamUnitText(typecode::FORCE, methodcode::FORCE_SPRING_TRANS, 0), "");
}

TEST_F(ForceVocabularyTest, RelativeDampingIsInSecondsWhereverItIs)
{
    int carriers = 0;
    for (const ClassCase& c : kForceClasses) {
        const int at = d->FindParamByKey(typecode::FORCE, c.method, dmsKey::keyRELDAMP);
        if (at < 0)
            continue;
        ++carriers;
        EXPECT_GE(at, c.positional) << c.keyword;
        EXPECT_EQ(d->GetKeyUnitText(d->GetParamKey(typecode::FORCE, c.method, at)), "[s]") << c.keyword;
    }
    EXPECT_GT(carriers, 0);
}

TEST_F(ForceVocabularyTest, TheHiddenTireIsKnownButNotOffered)
{
    int offered = 0;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::FORCE && d->Classes()[i].inClassMenu)
            ++offered;
    EXPECT_EQ(offered, 49);
    EXPECT_FALSE(Descriptor(typecode::FORCE, methodcode::TIRE_NEW)->inClassMenu);
    EXPECT_TRUE(Descriptor(typecode::FORCE, methodcode::TIRE)->inClassMenu);
    EXPECT_EQ(d->FindClassMethod("tire", typecode::FORCE), methodcode::TIRE_NEW);
}

dmsPassport* MakeTestSpring() { return new dmsPassport(typecode::FORCE, methodcode::FORCE_SPRING_TRANS); }

TEST_F(ForceVocabularyTest, CreatorsMakeOnlyTheClassesFilledIn)
{
    // A class whose library has not filled its constructor is known, but nothing is made.
    EXPECT_EQ(CreateForceElement(methodcode::FORCE_SPRING_TRANS), nullptr);
    EXPECT_EQ(CreateForceLoad(methodcode::SOIL_FORCE_FLEXBODY), nullptr);
    EXPECT_EQ(ForceElementClassName(typecode::FORCE, methodcode::FORCE_SPRING_TRANS), "dmsSpringTrans");
    EXPECT_EQ(ForceElementClassName(typecode::FORCE, methodcode::TIRE_NEW), "dmsTireRoad");
    EXPECT_EQ(ForceElementClassName(typecode::FORCE_LOAD, methodcode::SOIL_FORCE_FLEXBODY), "dmsContactFlexSoil");
    EXPECT_EQ(ForceElementClassName(typecode::FORCE, 1720), "");

    // No constructor is taken for a pair the family does not hold.
    EXPECT_FALSE(SetForceElementConstructor(typecode::FORCE, 1720, &MakeTestSpring));
    EXPECT_FALSE(SetForceElementConstructor(typecode::FORCE_LOAD, methodcode::FORCE_SPRING_TRANS, &MakeTestSpring));
    EXPECT_EQ(CreateForceLoad(methodcode::FORCE_SPRING_TRANS), nullptr);

    ASSERT_TRUE(SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_TRANS, &MakeTestSpring));
    std::unique_ptr<dmsPassport> made(CreateForceElement(methodcode::FORCE_SPRING_TRANS));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeCode(), typecode::FORCE);
    EXPECT_EQ(made->MethodCode(), methodcode::FORCE_SPRING_TRANS);
    EXPECT_EQ(CreateForceElement(methodcode::FORCE_SPRING_ROTATE), nullptr);

    EXPECT_TRUE(SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_TRANS, nullptr));
    EXPECT_EQ(CreateForceElement(methodcode::FORCE_SPRING_TRANS), nullptr);
}

// The families whose descriptions the parameter dialogs and the reference book show beside each other.
void RegisterShownFamilies()
{
    RegisterForceVocabulary();
    RegisterMediumVocabulary();
    RegisterRoadVocabulary();
    RegisterTemplateVocabulary();
}

using ShownDescriptionsTest = VocabularyFixture<RegisterShownFamilies>;

const dmsClassInfo* FindDescriptor(const dmsDictionary* d, int32_t type, const char* keyword)
{
    const int32_t method = d->FindClassMethod(keyword, type);
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == type && d->Classes()[i].methodCode == method)
            return &d->Classes()[i];
    return nullptr;
}

bool IsPlainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Parameters shown with the system's own texts, character for character (double blanks, the blank
// before a full stop and a closing blank included).
TEST_F(ShownDescriptionsTest, ParametersCarryTheSystemsOwnTexts)
{
    const struct {
        int32_t type;
        const char* keyword;
        int index;
        const char* text;
    } cases[] = {
        {typecode::FORCE, "springRotary", 2,
         "Исходный вектор направления силы. Копия этого вектора Vector1* прикрепляется к первому звену и "
         "используется для расчета силового воздействия элемента."},
        {typecode::FORCE, "damperRotary", 5,
         "Параметр, определяющий силовую характеристику элемента. Он может иметь тип scalar или function."},
        {typecode::FORCE, "general", 9,
         "Значение упругого момента в исходном положении механизма, действующего со стороны элемента на звено "
         "Body2 в направлении, противоположном оси Y узла Node1 . По умолчанию My0 = 0 [N m]."},
        {typecode::FORCE, "forcePointLine1", 5,
         "Коэффициент силы продольного трения, действующей при движении точки вдоль линии. По умолчанию K_fr = 0 "
         "[-]."},
        {typecode::FORCE, "springCoiled", 9,
         "Значение упругой силы, действующей в исходном положении механизма со стороны пружины на звенья. "
         "Положительное значение F0 соответствует направлению сил внутрь пружины, то есть ее растянутому "
         "состоянию. По умолчанию F0 = 0 [N]. "},
        {typecode::FORCE, "transFrict", 8,
         "Предельное значение деформации. По умолчанию параметр имеет значение равное бесконечности."},
        {typecode::FORCE, "aerodynamics3", 5,
         "Параметр определяет симметрию аэродинамических характеристик относительно значений угла атаки."},
        {typecode::FORCE, "aerodynamics9", 5,
         "Список датчиков, от значений которых зависит функция fCx в дополнение к зависимости от числа  "
         "движения."},
        {typecode::FORCE, "aerodynamics8", 2,
         "Исходный базовый узел расчета аэродинамического воздействия. Копия этого узла Node * прикрепляется к "
         "звену и используется для расчета аэродинамической силы."},
        {typecode::FORCE, "contactPS2", 3,
         "Радиус контактирующей сферы с центром в точке Point. Нулевому значению радиуса соответствует точка. По "
         "умолчанию RC = 0 [m]."},
        {typecode::FORCE, "contactPLgroove", 6,
         "Флаг, определяющий поведение силового элемента в начальной точке линии. По умолчанию BeginEdge = "
         "OpenEdge:."},
        {typecode::FORCE, "tire", 0,
         "Имя дороги, по которой осуществляется качение колеса. Дорога должна быть создана одним из методов, "
         "задающих твердую опорную поверхность."},
        {typecode::FORCE, "contactPSoil", 3,
         "Количество шагов интегрирования, используемых для усреднения значения системных датчиков объекта. "
         "Значение 0 соответствует отсутствию усреднения. По умолчанию valueAveragingSys = 3."},
        {typecode::SOIL, "surface", 4,
         "Коэффициент трения скольжения в контакте грунт-движитель (шина, трак и др.). По умолчанию mu_s = 0.5."},
        {typecode::BASE_TEMPLATE, "extendedHertz1", 4,
         "Величина вязкой компоненты силы контактного взаимодействия, соответствующая деформации deltaD и "
         "скорости деформации diff_deltaD"},
        // The on/off key that closes every force element's descriptor, of the contact with soil too; a
        // joint's keeps its own.
        {typecode::FORCE, "aerodynamics1", 10,
         "Параметр определяет состояние силового элемента (работает или не работает) сразу после перевода "
         "проекта из режима редактирования в режим исследования . Это состояние элемента можно менять в "
         "процессе движения ММС с помощью объектов событие (event) и изменение механизма (reform)."},
        {typecode::FORCE, "springTrans", 9,
         "Параметр определяет состояние силового элемента (работает или не работает) сразу после перевода "
         "проекта из режима редактирования в режим исследования . Это состояние элемента можно менять в "
         "процессе движения ММС с помощью объектов событие (event) и изменение механизма (reform)."},
        {typecode::FORCE_LOAD, "contactFlexSoil", 3,
         "Параметр определяет состояние силового элемента (работает или не работает) сразу после перевода "
         "проекта из режима редактирования в режим исследования . Это состояние элемента можно менять в "
         "процессе движения ММС с помощью объектов событие (event) и изменение механизма (reform)."},
        {typecode::MEDIUM, "mediumJet", 12,
         "Параметр определяет состояние двигателя (работает или не работает) сразу после перевода проекта из "
         "режима редактирования в режим исследования . Это состояние элемента можно менять в процессе движения "
         "ММС с помощью объектов событие (event) и изменение механизма (reform)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.index));
        const dmsClassInfo* info = FindDescriptor(d, c.type, c.keyword);
        ASSERT_NE(info, nullptr);
        const auto text = info->paramDescriptions.find(c.index);
        ASSERT_NE(text, info->paramDescriptions.end());
        EXPECT_EQ(text->second, c.text);
    }
}

// A class described in Russian has no parameter left with an English stand-in, except the few
// parameters the system describes only in English.
TEST_F(ShownDescriptionsTest, NoEnglishTextBesideRussianOnes)
{
    const std::set<int32_t> englishOnlyKeys = {
        dmsKey::keyRoadMuS, dmsKey::keyRoadKr,    dmsKey::keyN1,        dmsKey::keyN2,      dmsKey::keyRoadSmax,
        dmsKey::keyEndEdge, dmsKey::keyTireModel, dmsKey::keyTireRegim, dmsKey::keyTireRKx, dmsKey::keyTireKyA,
        dmsKey::keyTireKyB, dmsKey::keyTireKxA,   dmsKey::keyTireKxB,   dmsKey::keyTireKpz,
    };
    const std::set<std::pair<std::string, int>> englishOnlyPlaces = {
        {"force", 3}, {"aerodynamics5", 2}, {"aerodynamics6", 2}};
    const std::set<int32_t> types = {typecode::FORCE, typecode::FORCE_LOAD, typecode::MEDIUM,
                                     typecode::ROAD,  typecode::SOIL,       typecode::BASE_TEMPLATE};
    int checked = 0;
    for (int i = 0; i < d->ClassCount(); ++i) {
        const dmsClassInfo& c = d->Classes()[i];
        if (!types.count(c.typeCode))
            continue;
        const std::string keyword = d->GetClassKeyword(c.typeCode, c.methodCode);
        const bool russian = std::any_of(c.paramDescriptions.begin(), c.paramDescriptions.end(),
                                         [](const auto& p) { return !IsPlainAscii(p.second); });
        if (!russian)
            continue;
        ++checked;
        for (const auto& [index, text] : c.paramDescriptions) {
            if (text.empty() || !IsPlainAscii(text))
                continue;
            const int32_t key = d->GetParamKey(c.typeCode, c.methodCode, index);
            if (englishOnlyKeys.count(key) || englishOnlyPlaces.count({keyword, index}))
                continue;
            ADD_FAILURE() << keyword << " (" << c.typeCode << ", " << c.methodCode << ") parameter " << index << ": "
                          << text;
        }
    }
    EXPECT_GT(checked, 60);
}

}  // namespace

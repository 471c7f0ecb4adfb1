// The vocabulary of the sensor families: every descriptor found again by its keyword and its
// (type, method) pair, the menu marks and reference types of the table, the makers by method code, and
// sensors of the derived families read from model text and written back to the same text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "mechanics/MechanicsFamilies.h"
#include "mechanics/sensors/SensorRegistry.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

// Checks the sensor descriptors at two levels. The registrars are called directly to fill local
// lists, and the same (type, method) pairs are looked up in the shared dictionary, so both must
// agree. The last two tests go through model text instead, evaluating the objects read from it or
// writing them out again. The tests share the registrations made once at suite set-up, and
// ARepeatedDescriptorIsDropped adds a family to them and rebuilds the dictionary, so it changes
// state that tests run after it also see.
class SensorRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registrations come before BuildDictionary, which works from what has been registered
        // by then; ARepeatedDescriptorIsDropped likewise registers first and rebuilds after.
        InstallMechanicsFamilies();
        RegisterValueClasses();
        InstallConstructionFamilies();
        BuildDictionary(true);
    }
};

// A registrar with the type code its descriptors must carry and the exact number it must add. The
// number includes second spellings and descriptors without a keyword, so a class added to a family
// has to be counted here too.
struct Family {
    void (*registrar)(dmsClassInfoList&);
    int type;
    std::size_t count;
};

TEST_F(SensorRegistry, EveryDescriptorRoundTripsThroughTheDictionary)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    ASSERT_NE(d, nullptr);
    const Family families[] = {{&RegisterOutputSensorClasses, dmsType::SENSOR, 46},
                               {&RegisterSensorDllClasses, dmsType::SENSOR_ARRAY, 15},
                               {&RegisterScalarDllClasses, dmsType::SCALAR_ARRAY, 1}};
    for (const Family& f : families) {
        dmsClassInfoList list;
        f.registrar(list);
        // A wrong count ends the whole test, so the families after this one are not checked in
        // that run.
        ASSERT_EQ(list.size(), f.count) << f.type;
        std::set<std::pair<int, std::string>> seen;
        for (const auto& c : list) {
            EXPECT_EQ(c->typeCode, f.type) << c->keyword;
            // The set holds the code together with the keyword, because one method may have two
            // spellings: (3502, "sumList") and (3502, "SumList") both go in, while an exact repeat
            // is refused by emplace and fails here.
            EXPECT_TRUE(seen.emplace(c->methodCode, c->keyword).second) << c->keyword;
            EXPECT_TRUE(d->HasClass(f.type, c->methodCode)) << c->keyword;
            // A parameter count of the pair is the declared and the key parameters together.
            EXPECT_EQ(d->GetParamCount(f.type, c->methodCode),
                      static_cast<int>(c->declaredParamCount + c->paramKeys.size()))
                << c->keyword;
            // The descriptors of a reference and of an expression have an empty keyword, so there
            // is no name to look up; their pair and parameter count have been checked above.
            if (c->keyword.empty())
                continue;
            EXPECT_EQ(d->FindClassMethod(c->keyword, f.type), c->methodCode) << c->keyword;
            // "SumList" is the second spelling of "sumList": the pair gives the first one back.
            const std::string back = c->keyword == "SumList" ? "sumList" : c->keyword;
            EXPECT_EQ(d->GetClassKeyword(f.type, c->methodCode), back);
        }
    }
}

TEST_F(SensorRegistry, MarksReferenceTypesAndCountsOfTheTable)
{
    dmsClassInfoList list;
    RegisterOutputSensorClasses(list);
    // Both the keyword and the method are compared, since neither is enough alone: the empty
    // keyword belongs to the reference and to the expression, and 3502 to both spellings of the
    // sum. The pointer returned is owned by the list and lasts no longer than it.
    auto find = [&list](const std::string& keyword, int method) -> const dmsClassInfo* {
        for (const auto& c : list)
            if (c->keyword == keyword && c->methodCode == method)
                return c.get();
        return nullptr;
    };
    const dmsClassInfo* reference = find("", dmsMethod::REFERENCE);
    const dmsClassInfo* expression = find("", dmsMethod::SCALAR_EXPRSN);
    const dmsClassInfo* processor = find("processor", 3802);
    const dmsClassInfo* sumList = find("sumList", 3502);
    const dmsClassInfo* sumListSecond = find("SumList", 3502);
    const dmsClassInfo* energy = find("kEnergy", 3844);
    ASSERT_TRUE(reference && expression && processor && sumList && sumListSecond && energy);
    EXPECT_FALSE(reference->inClassMenu);
    EXPECT_TRUE(reference->editsOnCreation);
    EXPECT_TRUE(expression->inClassMenu && expression->editsOnCreation && expression->auxMark);
    EXPECT_FALSE(processor->inClassMenu);
    EXPECT_TRUE(sumList->inClassMenu);
    EXPECT_FALSE(sumListSecond->inClassMenu);
    // Two spellings of one method must agree in their parameters, as the dictionary is asked by
    // the pair and cannot tell which spelling was meant; they differ in the menu mark.
    EXPECT_EQ(sumList->paramUnits, sumListSecond->paramUnits);
    EXPECT_EQ(sumList->paramKinds, sumListSecond->paramKinds);
    EXPECT_EQ(energy->declaredParamCount, 0);

    const dmsDictionary* d = dmsDictionary::Instance();
    // The count takes in key parameters as well as declared ones, so 0 means that "kEnergy" has no
    // key either.
    EXPECT_EQ(d->GetParamCount(dmsType::SENSOR, 3844), 0);
    // The list parameter 1 of "processor" (two parameters) has its element type at index 3.
    EXPECT_EQ(d->GetParamKind(dmsType::SENSOR, 3802, 1), dmsType::OBJ_LIST);
    EXPECT_EQ(d->GetParamRefType(dmsType::SENSOR, 3802, 1), dmsType::SENSOR);
    EXPECT_EQ(d->GetParamUnitText(dmsType::SENSOR, 3827, 1), "[s]");
    EXPECT_EQ(d->GetParamUnitText(dmsType::SENSOR, 3851, 5), "[s]");
    EXPECT_TRUE(d->IsParamFlagValueAllowed(dmsType::SENSOR_ARRAY, 4106, 3, 856));
    EXPECT_FALSE(d->IsParamFlagValueAllowed(dmsType::SENSOR_ARRAY, 4106, 3, 401));

    std::size_t aux = 0;
    for (const auto& c : list)
        aux += c->auxMark ? 1 : 0;
    EXPECT_EQ(aux, 18u);  // the expression, 16 body, point and vector sensors, the derivative
}

TEST_F(SensorRegistry, MakersAnswerOnlyTheirMethodCodes)
{
    // A maker answers null for a code it does not make, so its result has to be tested before use.
    EXPECT_EQ(CreateSensorObject(3825), nullptr);
    EXPECT_EQ(CreateScalarArrayObject(1), nullptr);
    EXPECT_EQ(CreateSensorArrayObject(4300), nullptr);
    for (int method : {3809, 3821, 3822, 3844, 3837}) {
        dmsPassport* object = CreateSensorObject(method);
        ASSERT_NE(object, nullptr) << method;
        EXPECT_EQ(object->TypeCode(), dmsType::SENSOR);
        EXPECT_EQ(object->MethodCode(), method);
        // The maker hands the object over to its caller. The two checks above are EXPECTs, which
        // go on after a failure, so the object is still deleted.
        delete object;
    }
}

// A family that still describes a sensor class of the table itself adds no second descriptor: the key
// parameters are not counted twice.
void AddRepeatedIntegral(dmsClassInfoList& list)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = "integral";
    c->typeCode = dmsType::SENSOR;
    c->methodCode = dmsMethod::INTEGRAL;
    c->declaredParamCount = 1;
    c->paramKinds[0] = dmsType::SENSOR;
    c->paramKeys[1] = dmsKey::keyAverage;
    list.push_back(std::move(c));
}

TEST_F(SensorRegistry, ARepeatedDescriptorIsDropped)
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddRepeatedIntegral);
    BuildDictionary(true);
    const dmsDictionary* d = dmsDictionary::Instance();
    // Counted alone, the repeated descriptor has one declared and one key parameter, 1 + 1 = 2;
    // the 1 expected here shows that its key was not added to the pair.
    EXPECT_EQ(d->GetParamCount(dmsType::SENSOR, dmsMethod::INTEGRAL), 1);
    int count = 0;
    // The class table itself is scanned, because a lookup by keyword gives one answer even where
    // two entries stand.
    for (int i = 0; i < d->ClassCount(); ++i)
        count += d->Classes()[i].typeCode == dmsType::SENSOR && d->Classes()[i].keyword == "integral" ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// "outside" takes the value and the unit of its scalar when checked and keeps them until it is checked
// again; a stored state brings back the value stored with it.
TEST_F(SensorRegistry, OutsideSensorHoldsItsScalarsValue)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar x = 2.5 [m];\nsensor s = outside(x);\n"), 0);
    auto* x = dynamic_cast<dmsScalar*>(model.root->FindChild("x"));
    auto* s = dynamic_cast<dmsSensor*>(model.root->FindChild("s"));
    // The casts give null both for a missing name and for an object of another class, so this
    // covers either case.
    ASSERT_TRUE(x && s);
    Unit metre;
    metre.exponents[kLength] = 1;
    EXPECT_EQ(s->VariableUnit().exponents, metre.exponents);
    auto read = [s](bool& valid) {
        // Without this a repeated 2.5 could be just the result kept from the last evaluation;
        // after it, the number has to come from what the sensor took when checked.
        s->Invalidate();
        double v = 0;
        valid = s->Value(v);
        return v;
    };
    bool valid = false;
    EXPECT_DOUBLE_EQ(read(valid), 2.5);
    EXPECT_TRUE(valid);
    std::vector<std::uint8_t> stored;
    s->SaveState(stored);

    x->SetValue(4.0);
    EXPECT_DOUBLE_EQ(read(valid), 2.5);  // not checked again yet
    ASSERT_TRUE(s->Verify());
    EXPECT_DOUBLE_EQ(read(valid), 4.0);
    std::size_t offset = 0;
    s->RestoreState(stored, offset);
    double v = 0;
    // Read without invalidating first. The scalar still holds 4.0, so 2.5 can only come from the
    // restored state.
    ASSERT_TRUE(s->Value(v));
    EXPECT_DOUBLE_EQ(v, 2.5);
}

TEST_F(SensorRegistry, DerivedSensorsAreReadAndWrittenBack)
{
    // Elements are declared before the lines that name them, and the bodies get their points
    // before the spring that joins them. The model is read and written but not run, so it has no
    // masses, ground or command.
    const std::string text = "scalar x = 2 [m];\n"
                             "scalar span = 0.5 [s];\n"
                             "sensor s = outside(x);\n"
                             "sensor i = integral(s);\n"
                             "sensor m = sensorMean(s, span);\n"
                             "sensor p = prevValue(s);\n"
                             "sensor n = numDerivative(s, stepsN = 2);\n"
                             "sensor dl = sensorDelay(s, span);\n"
                             "sensor hi = max(s);\n"
                             "sensor lo = min(s);\n"
                             "sensor e = kEnergy();\n"
                             "body base = body();\nbody mass = body();\n"
                             "point anchor = point(0 [m], 0 [m], 0 [m]);\nbody base < (anchor);\n"
                             "point end = point(0.51 [m], 0 [m], 0 [m]);\nbody mass < (end);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "force S = spring(base, anchor, mass, end, 100 [N/m], s0 = 0.5 [m]);\n"
                             "sensor fm = magnitudeF(S, mass, valueAveraging = 3);\n"
                             "sensor fp = projectionF(S, mass, ex, fixingVector = unlockVector:);\n"
                             "sensor mm = magnitudeM(S, base, end, fixingPoint = unlockPoint:);\n"
                             "sensor mp = projectionM(S, mass, anchor, ex, fixing = unlock:);\n"
                             "scalar dt = 0.001 [s];\nscalar f0 = 0 [Hz];\nscalar f1 = 100 [Hz];\n"
                             "scalar f2 = 200 [Hz];\nscalar f3 = 500 [Hz];\n"
                             "sensor ap = approximation(s, 2, 5, dt);\n"
                             "sensor ab = alphaBetaFilter(s, 0.5, 0.2, dt, work = off:);\n"
                             "sensor fir = fir_pm(s, list((f0, f1), (f2, f3)), list(1, 0), list(1, 1), 31, dt, "
                             "maxIter = 30);\n";
    ReadModel first;
    ASSERT_EQ(first.Read(text), 0);
    bool ok = false;
    const std::string written = first.Write(&ok);
    ASSERT_TRUE(ok) << written;
    // The pieces are looked for without the sensors' names. numDerivative, min, kEnergy and fir_pm
    // are not among them and are covered by the second reading alone.
    for (const char* line :
         {"outside(x)", "integral(s)", "sensorMean(s, span)", "prevValue(s)", "sensorDelay(s, span)", "max(s)",
          "magnitudeF(S, mass, valueAveraging = 3)", "projectionF(S, mass, ex, fixingVector = unlockVector:)",
          "magnitudeM(S, base, end, fixingPoint = unlockPoint:)", "projectionM(S, mass, anchor, ex, fixing = unlock:)",
          "approximation(s, 2, 5, dt)", "alphaBetaFilter(s, 0.5, 0.2, dt, work = off:)"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    ReadModel second;
    ASSERT_EQ(second.Read(written), 0) << written;
    // The second writing is compared with the first, not with the text given, whose layout may
    // differ. Something lost at the first reading would be missing from both and pass here; the
    // pieces looked up above catch that for the sensors they cover.
    EXPECT_EQ(second.Write(&ok), written);
}

}  // namespace

/*
 * Checks the registration side of the model's functions: the class list that describes each kind,
 * the creator that turns a method code into an object, and the mapping from flags to spline and
 * extrapolation kinds. The expected codes and keywords are written out as literals, so changing a
 * code, a slot count or the menu order in the library fails here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FunctionTestSupport.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/language/ObjectFactory.h"

namespace {

using FunctionKinds = FunctionTest;

// Linear search by type code and method code together; the first match wins and null means no such
// kind. The pointer leads into the dictionary's own array, so callers must not free it.
const dmsClassInfo* Descriptor(int method)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::FUNCTION && d->Classes()[i].methodCode == method)
            return &d->Classes()[i];
    return nullptr;
}

TEST_F(FunctionKinds, DescriptorsListTheKindsInMenuOrder)
{
    dmsClassInfoList list;
    RegisterFunctionClasses(list);
    const char* keywords[] = {"",           "jump",           "swing",      "sinusoid",  "pieceLine",
                              "pieceLineF", "tablePieceLine", "table2File", "_Sx",       "localSmooth",
                              "_Sxi",       "table3File",     "periodic",   "inverse",   "random1",
                              "hyp1",       "hyp2",           "abstract",   "whiteNoise"};
    ASSERT_EQ(list.size(), std::size(keywords));
    // The size check above has to abort the test on a mismatch: a longer list would make this loop
    // read past the end of keywords.
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->keyword, keywords[i]);
        EXPECT_TRUE(list[i]->inClassMenu) << keywords[i];
    }
    // The expression kind: one parameter of any object.
    EXPECT_EQ(list[0]->declaredParamCount, 1);
    EXPECT_EQ(list[0]->paramKinds[0], 1);
    EXPECT_EQ(list[0]->paramDescriptions[0], "Expression");
    // "tablePieceLine": one positional parameter, then keys 281, 1503, 1504, 307.
    EXPECT_EQ(list[6]->declaredParamCount, 1);
    // Index 0 belongs to the positional parameter, so the keys begin at index 1.
    EXPECT_EQ(list[6]->paramKeys[1], 281);
    EXPECT_EQ(list[6]->paramKeys[2], 1503);
    EXPECT_EQ(list[6]->paramKeys[3], 1504);
    EXPECT_EQ(list[6]->paramKeys[4], 307);
    // List element types stand under index i + n.
    EXPECT_EQ(list[9]->paramKinds[3], typecode::SCALAR);  // localSmooth
    EXPECT_EQ(list[4]->paramKinds[1], 1053);              // pieceLine
    // pieceLine and pieceLineF are told apart here by this setting alone.
    EXPECT_TRUE(list[4]->editsOnCreation);
    EXPECT_FALSE(list[5]->editsOnCreation);
}

TEST_F(FunctionKinds, CreatorMakesEveryKindAndNothingElse)
{
    const struct {
        int method;
        int slots;
    } made[] = {{5, 1},    {7, 1},    {102, 3},  {107, 4},  {3651, 4}, {3652, 5}, {3653, 3},
                {3659, 2}, {3660, 4}, {3662, 4}, {3663, 5}, {3666, 2}, {3821, 3}};
    // Each row pairs a method code with the parameter slots a new object must have, before any
    // parameter is set.
    for (const auto& c : made) {
        std::unique_ptr<dmsPassport> object(CreateModelObject(typecode::FUNCTION, c.method));
        ASSERT_NE(object, nullptr) << c.method;
        EXPECT_EQ(object->MethodCode(), c.method);
        EXPECT_EQ(object->GetParamCount(), c.slots) << c.method;
    }
    // Codes without a creator must give null, not a half-made object.
    for (int method : {3656, 3657, 3661, 4000})
        EXPECT_EQ(CreateModelObject(typecode::FUNCTION, method), nullptr) << method;
}

TEST_F(FunctionKinds, FlagsSelectSplineAndExtrapolationKinds)
{
    // Flag first, kind second; -1 marks a flag outside the family. Flag 1614 is therefore -1 as a
    // spline but 1 as an extrapolation, and 1601 is 0 as a spline but -1 as an extrapolation.
    const int splines[][2] = {{1601, 0}, {1602, 1}, {1603, 2}, {1612, 3}, {1613, 4}, {1614, -1}};
    for (const auto& c : splines)
        EXPECT_EQ(SplineKindOfFlag(c[0]), c[1]) << c[0];
    const int extrapolations[][2] = {{1614, 1}, {1615, 3}, {1616, 2}, {1617, 0}, {1601, -1}};
    for (const auto& c : extrapolations)
        EXPECT_EQ(ExtrapolationKindOfFlag(c[0]), c[1]) << c[0];
    ASSERT_NE(Descriptor(3651), nullptr);
    EXPECT_EQ(Descriptor(3651)->keyword, "jump");
}

}  // namespace

// Name-to-code vocabularies, named code getters and help topics.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/vocabulary/dmsVocabulary.h"

namespace {

using LookupFn = bool (*)(const std::string&, int32_t&);

// Gives the bitmap lookup, which is called with an int, the signature of LookupFn, so that bitmaps
// can stand in the same tables as the other vocabularies.
bool LookupBitmap(const std::string& name, int32_t& code)
{
    // Starts from a value no case expects. The id is passed on even when the name is not found, so
    // a lookup that left its output alone would show as -7 instead of the expected 0.
    int id = -7;
    const bool found = LookupBitmapId(name, id);
    code = id;
    return found;
}

// One row of the table below. The function pointer lets a single loop check every vocabulary, and
// the vocabulary text serves only to label a failure.
struct LookupCase {
    const char* vocabulary;
    LookupFn lookup;
    std::string name;
    int32_t code;
    // Needed beside the code because 0 is also a real code: "dmsObjBase_beg1" is found with 0,
    // while "body" gives 0 because it is not found.
    bool found;
};

TEST(VocabularyLookup, NamesGiveTheirFixedCodesAndUnknownNamesGiveZero)
{
    // Names must match exactly, in case and blanks: "keyMASS " with its trailing blank is unknown,
    // and keyRELDAMP (751) and keyRelDamp (2053) are two different keys. Range marks such as
    // dmsMetMotion_beg1 and dmsMetMotion_end are looked up like other names. A bitmap series
    // numbers its members upwards from M0: BM_M0_pointFromPlanes is 11959, so M3 is 11959 + 3 =
    // 11962, and M4, past the end of the series, is unknown.
    const LookupCase cases[] = {
        {"kind", LookupObjectKindCode, "BODY", 1012, true},
        {"kind", LookupObjectKindCode, "dmsObjUserUsual_end", 1055, true},
        {"kind", LookupObjectKindCode, "dmsObjBase_beg1", 0, true},
        {"kind", LookupObjectKindCode, "INLINE_OPERATOR", 2002, true},
        {"kind", LookupObjectKindCode, "IDENTIFICATION_VALUE", 1808, true},
        {"kind", LookupObjectKindCode, "body", 0, false},
        {"kind", LookupObjectKindCode, "Body", 0, false},
        {"kind", LookupObjectKindCode, "", 0, false},
        {"method", LookupMethodCode, "ERROR_METHOD", 1, true},
        {"method", LookupMethodCode, "REFERENCE", 7, true},
        {"method", LookupMethodCode, "PROGRAMM", 11, true},
        {"method", LookupMethodCode, "dmsMetBase_beg1", 0, true},
        {"method", LookupMethodCode, "dmsMetMotion_beg1", 3000, true},
        {"method", LookupMethodCode, "dmsMetMotion_end", 3001, true},
        {"method", LookupMethodCode, "CE_OPTIMIZATION_CONSTRAINT", 5803, true},
        {"method", LookupMethodCode, "dmsMetBuilder_end", 5804, true},
        {"method", LookupMethodCode, "EVENTs_OFF", 5164, true},
        {"method", LookupMethodCode, "DYNAMICS_NG4", 5416, true},
        {"method", LookupMethodCode, "dmsMetComDyn_end", 5417, true},
        {"method", LookupMethodCode, "LIST_RANGE", 132, true},
        {"method", LookupMethodCode, "PARAM_LINE", 1056, true},
        {"method", LookupMethodCode, "COLOR_RGB", 4508, true},
        {"method", LookupMethodCode, "DYNAMICS_IEULER_CONST", 5408, true},
        {"method", LookupMethodCode, "error_method", 0, false},
        {"method", LookupMethodCode, "REFERENCE ", 0, false},
        {"method", LookupMethodCode, "", 0, false},
        {"flag", LookupFlagCode, "flagYES", 2, true},
        {"flag", LookupFlagCode, "dmsFlVDC_beg1", 2500, true},
        {"flag", LookupFlagCode, "dmsFlContact_end", 3421, true},
        {"flag", LookupFlagCode, "flagStickingOff", 3420, true},
        {"flag", LookupFlagCode, "flagRRot", 1510, true},
        {"flag", LookupFlagCode, "flagLeftRot", 15, true},
        {"flag", LookupFlagCode, "flagyes", 0, false},
        {"flag", LookupFlagCode, "FLAGYES", 0, false},
        {"flag", LookupFlagCode, "", 0, false},
        {"key", LookupKeyCode, "keyAbsAmax", 259, true},
        {"key", LookupKeyCode, "keyCOLOR", 7, true},
        {"key", LookupKeyCode, "keyObjectType", 1114, true},
        {"key", LookupKeyCode, "keyFrictionParameters", 2730, true},
        {"key", LookupKeyCode, "dmsKeyBase_beg1", 0, true},
        {"key", LookupKeyCode, "keyRELDAMP", 751, true},
        {"key", LookupKeyCode, "keyRelDamp", 2053, true},
        {"key", LookupKeyCode, "keyTireCDR", 2271, true},
        {"key", LookupKeyCode, "keySoilBaseSurf", 2509, true},
        {"key", LookupKeyCode, "dmsKeyGenVDC_beg1", 750, true},
        {"key", LookupKeyCode, "dmsKeyGenVDC_end", 755, true},
        {"key", LookupKeyCode, "dmsKeyContact_end", 2731, true},
        {"key", LookupKeyCode, "keyabsamax", 0, false},
        {"key", LookupKeyCode, "keyMASS ", 0, false},
        {"key", LookupKeyCode, "mass", 0, false},
        {"key", LookupKeyCode, "", 0, false},
        {"operator", LookupOperatorCode, "SET_OPERATOR_MODEL_NAME", 43, true},
        {"operator", LookupOperatorCode, "dmsOpr_end", 45, true},
        {"operator", LookupOperatorCode, "INLINE_OPERATOR_FILE", 37, true},
        {"operator", LookupOperatorCode, "modelName", 0, false},
        {"operator", LookupOperatorCode, "", 0, false},
        {"bitmap", LookupBitmap, "BM_unError", 0, true},
        {"bitmap", LookupBitmap, "BM_unInduction", 16, true},
        {"bitmap", LookupBitmap, "BM_NoBitmap", 4199, true},
        {"bitmap", LookupBitmap, "BM_Empty", 5005, true},
        {"bitmap", LookupBitmap, "BM_OBjList", 6049, true},
        {"bitmap", LookupBitmap, "BM_ObjList", 0, false},
        {"bitmap", LookupBitmap, "BM_M0_pointFromPlanes", 11959, true},
        {"bitmap", LookupBitmap, "BM_M3_pointFromPlanes", 11962, true},
        {"bitmap", LookupBitmap, "BM_M4_pointFromPlanes", 0, false},
        {"bitmap", LookupBitmap, "BM_M0_circlePPR", 93840, true},
        {"bitmap", LookupBitmap, "BM_M5_forceAero10", 93873, true},
        {"bitmap", LookupBitmap, "BM_F_EqBisection", 8186, true},
        {"bitmap", LookupBitmap, "BM_M0_reference", 9385, true},
        {"bitmap", LookupBitmap, "BM_GridDensity", 8302, true},
        {"bitmap", LookupBitmap, "BM_Key_spinFis", 11874, true},
        {"bitmap", LookupBitmap, "BM_LineKoeff_1000", 11278, true},
        {"bitmap", LookupBitmap, "BM_", 0, false},
        {"bitmap", LookupBitmap, " BM_Empty", 0, false},
        {"bitmap", LookupBitmap, "", 0, false},
    };
    for (const LookupCase& c : cases) {
        // Set anew for each case, so that an unknown name passes only if the lookup itself writes
        // 0, and a code left by the case before cannot pass for a result.
        int32_t code = -7;
        EXPECT_EQ(c.lookup(c.name, code), c.found) << c.vocabulary << " '" << c.name << "'";
        EXPECT_EQ(code, c.code) << c.vocabulary << " '" << c.name << "'";
    }
}

TEST(VocabularyLookup, VocabulariesHaveTheirFullSizeAndNoSharedCodes)
{
    // The sizes are written out as numbers, so adding a name to the data or removing one means
    // changing the matching count here; a name lost by accident shows up even if no case above
    // looks it up.
    EXPECT_EQ(dmsVocabulary::ObjectKindCount(), 96);
    EXPECT_EQ(dmsVocabulary::MethodCount(), 551);
    EXPECT_EQ(dmsVocabulary::FlagNameCount(), 375);
    EXPECT_EQ(dmsVocabulary::KeyNameCount(), 322);
    EXPECT_EQ(dmsVocabulary::OperatorNameCount(), 46);
    EXPECT_EQ(dmsVocabulary::BitmapCount(), 2730);
    // The ids between the listed items belong to no name.
    for (const char* name : {"BM_un17", "BM_M22_stifness21", "BM_M1_reformStop"}) {
        // Only the answer is checked here; the id written for an unknown name is covered by the
        // table of the test above.
        int id = 0;
        EXPECT_FALSE(LookupBitmapId(name, id)) << name;
    }
}

// Code that uses a constant and code that looks the same name up at run time must get the same
// number, so one name from each vocabulary is compared both ways.
TEST(VocabularyLookup, GeneratedConstantsAgreeWithTheLookups)
{
    // The expected value is the constant itself, not a number, so these cases hold through a
    // renumbering as long as both sides change together; the fixed numbers are checked by the
    // first test.
    const struct {
        LookupFn lookup;
        const char* name;
        int32_t constant;
    } cases[] = {
        {LookupObjectKindCode, "FUNCTION_SENSOR", dmsType::FUNCTION_SENSOR},
        {LookupMethodCode, "JOINTs_UnFreeze", dmsMethod::JOINTs_UnFreeze},
        {LookupFlagCode, "flagFORCE_ELEMENT", dmsFlag::flagFORCE_ELEMENT},
        {LookupKeyCode, "key_SilentDFiZ0", dmsKey::key_SilentDFiZ0},
        {LookupOperatorCode, "SET_OPERATOR_INSIDE_PARAMS", dmsOperator::SET_OPERATOR_INSIDE_PARAMS},
        {LookupBitmap, "BM_M2_solidRotate", dmsBitmap::BM_M2_solidRotate},
    };
    for (const auto& c : cases) {
        int32_t code = 0;
        // The test stops if the name is missing, because the comparison after it would then be
        // made with a code that no lookup had found.
        ASSERT_TRUE(c.lookup(c.name, code)) << c.name;
        EXPECT_EQ(code, c.constant) << c.name;
    }
}

TEST(NamedCodeGetters, ReturnTheCodeOfTheirOwnName)
{
    // Names that are easily confused stand side by side: flagRightRot is 14 but flagRRot is 1510,
    // and flagLeftRot is 15 but flagLRot is 1511. A getter tied to its neighbour's name would
    // return the wrong one of the two.
    const struct {
        int32_t (*getter)();
        int32_t code;
    } cases[] = {
        {dmsFlagGetter::flagLOCK_VECTOR, 401}, {dmsFlagGetter::flagUNLOCK_VECTOR, 402},
        {dmsFlagGetter::flagYES, 2},           {dmsFlagGetter::flagStickingOff, 3420},
        {dmsFlagGetter::flagRightRot, 14},     {dmsFlagGetter::flagRRot, 1510},
        {dmsFlagGetter::flagLeftRot, 15},      {dmsFlagGetter::flagLRot, 1511},
        {dmsKindGetter::BASE_NODE, 1009},      {dmsKindGetter::EXPRESSION, 85},
        {dmsKindGetter::FIGURE, 158},          {dmsKindGetter::BUILDER, 1805},
        {dmsKindGetter::CAD_DETAIL, 1043},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.getter(), c.code);
        // Repeats the call within the same process, so a getter that keeps something from its
        // first call must still return the same code.
        EXPECT_EQ(c.getter(), c.code) << "a second call must agree";
    }
}

TEST(HelpTopics, MarkersFindTheirPagesExactly)
{
    // The page and the marker answer are separate expectations, since a marker can be in the table
    // with an empty page, as the JOINT_CARDAN one is. Two markers may also lead to one page, as
    // SENSOR and SENSOR_ARRAY do. Case, a leading blank and the number of underscores all count:
    // COMMAND___VIBRATION is known with three, but not with two or four.
    const struct {
        std::string marker;
        std::string page;
        bool isMarker;
    } cases[] = {
        {"!#@COMMAND___VIBRATION@#!", "help://help/raschet_vibratsionnogo_otklika.htm", true},
        {"!#@ASSEMBLY@#!", "help://help/agregat__assembly_.htm", true},
        {"!#@FILTER___@#!", "help://help/upravlenie_dostupom_k_obektam.htm", true},
        {"!#@ROAD___SOIL@#!", "help://help/deformiruemaya_opornaya_poverkhnost__road_.htm", true},
        {"!#@SENSOR@#!", "help://help/datchik__sensor_.htm", true},
        {"!#@SENSOR_ARRAY@#!", "help://help/datchik__sensor_.htm", true},
        {"!#@SCALAR___DEFINE@#!", "help://help/skalyar_v_vide_vyrazheniya.htm", true},
        // In the table, but no page is known for it.
        {"!#@JOINT___JOINT_CARDAN@#!", "", true},
        {"!#@FILTER@#!", "", false},
        {"!#@command___vibration@#!", "", false},
        {"!#@COMMAND__VIBRATION@#!", "", false},
        {"!#@COMMAND____VIBRATION@#!", "", false},
        {" !#@COMMAND___VIBRATION@#!", "", false},
        {"!#@IMPORT___RGK_XML@#!", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        // An unknown marker must give an empty text, the same as a known marker without a page, so
        // only IsHelpMarker tells the two apart. Making a std::string of the result compares the
        // characters.
        EXPECT_EQ(std::string(FindHelpTopic(c.marker)), c.page) << c.marker;
        EXPECT_EQ(IsHelpMarker(c.marker), c.isMarker) << c.marker;
    }
    // Fixes the size of the whole table, as the cases above look up only a few of its markers.
    EXPECT_EQ(HelpTopicCount(), 392);
}

}  // namespace

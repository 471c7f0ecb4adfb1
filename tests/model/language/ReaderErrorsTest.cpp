#include "ReaderFixture.h"

#include <string>

#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "tests/support/TempDir.h"

namespace {

using ReaderErrors = ReaderTest;

// Each case: one model text, the reader's code and where it stopped.
TEST_F(ReaderErrors, CodesAndPositions)
{
    const struct {
        const char* text;
        int code;
        int line;
        int column;
    } cases[] = {
        {"5;", 2, 1, 2},
        {"blah x = 1;", 12, 1, 6},
        {"scalar a = 1.);", 3, 1, 15},
        {"scalar a = 1;\n/* open", 4, 2, 8},
        {"scalar a = 1 ? 2;", 5, 1, 15},
        {"scalar a = 1 2;", 6, 1, 15},
        {"scalar a 5;", 11, 1, 11},
        {"scalar s = \"x\";", 13, 1, 15},
        {"scalar a = zz;", 17, 1, 15},
        {"set remark = \"x\" \"y\";", 18, 1, 21},
        {"flag f = nosuchflag:;", 19, 1, 21},
        {"string s = nosuch(1);", 20, 1, 19},
        {"string s = \"a\"; scalar x = s;", 21, 1, 30},
        {"string s = stringClass(\"a\");", 22, 1, 28},
        {"scalar 5 = 1;", 24, 1, 10},
        {"scalar a~b = 1;", 24, 1, 10},
        {"string s = stringClass(\"a\", \"b\", nokey = 1);", 25, 1, 44},
        {"set 5 = 1;", 29, 1, 7},
        {"set nosuch = 1;", 30, 1, 12},
        {"scalar a = #x;", 32, 1, 14},
        {"set length = mm];", 35, 1, 17},
        {"set length = mm", 35, 1, 16},
        {"scalar a = 1 [k-g];", 35, 1, 17},
        {"set units = XYZ;", 36, 1, 16},
        {"scalar a = 1;\nscalar a < (b);", 40, 2, 11},
        {"string s = \"abc", 46, 1, 16},
        {"scalar a = 1e400;", 47, 1, 17},
        {"scalar a = 1 [kg;", 56, 1, 17},
        {"set class = \"a\";\nset class = \"b\";", 58, 2, 16},
        {"set document = \"a\";set document = \"b\";", 59, 1, 38},
        {"set formName = \"a\";set formName = \"b\";", 60, 1, 38},
        {"set modelName = \"a\";set modelName = \"b\";", 61, 1, 40},
        {"set insideParameters = no:;set insideParameters = yes:;", 62, 1, 55},
        {"scalar a = 1;\n2e.5;", 2, 2, 4},  // a number cut short does not end the text cleanly
        // The edges of numbers, units and line ends; each position counted by hand.
        {"scalar a = 1;\rscalar b = 2 +;", 28, 2, 16},  // a lone carriage return ends a line
        {"scalar a = 1;\vscalar b = 2 +;", 28, 1, 30},  // a vertical tab is a blank, no line end
        {"scalar a = 1;\fscalar b = 2 +;", 28, 1, 30},  // so is a form feed
        {"scalar a = 1 /* x */ [kg];", 6, 1, 23},       // a comment ends the number: the bracket is no unit
        {"scalar a = 1 [kg]x;", 6, 1, 19},              // a name glued to the unit
        {"scalar a = 1.5e3x;", 6, 1, 18},               // and to the exponent
        {"scalar a = 1. e5;", 6, 1, 17},                // a blank after the point ends the number
        {"scalar a = 5.[m];", 3, 1, 15},                // a point followed by a bracket is no number
        {"scalar a = .e5;", 3, 1, 13},                  // nor a point without digits
        {"scalar a = 1e-;", 3, 1, 16},                  // an exponent without digits
        {"scalar a = 1 [m^];", 35, 1, 18},              // a power without its exponent
        {"scalar a = 1 [s^-1];", 35, 1, 18},            // a minus in a unit
        {"scalar a \"x\" \"y\" = 1;", 11, 1, 17},       // one caption only
        {"string s = stringClass(\"a\", \"b\", mass = 1 [kg]);", 25, 1, 48},  // a key of another class
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_EQ(error.source, c.text) << c.text;
    }
}

// A value whose first operand the expression reader refuses softly, and that is then refused as a
// fault, is reported with its code and the text it was read from (a soft refusal itself keeps no copy
// of a text in memory). Values of any type read outside a statement: nothing names the source again
// on the way out.
TEST_F(ReaderErrors, AFaultAfterASoftRefusalNamesTheTextItWasReadFrom)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"-zz", TF_UNDEFINED},  // the first operand after the sign is no object
        {"-#x", TF_BAD_TOKEN},  // not a name: the text is no expression
    };
    for (const auto& c : cases) {
        saSFile source(c.text);
        dmsSymbolTF context(&source);
        try {
            context.ParseValueText(typecode::ANY, root, -1);
            ADD_FAILURE() << c.text;
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, c.code) << c.text;
            // The source was given its closing semicolon before it was read.
            EXPECT_EQ(e.source, std::string(c.text) + ";") << c.text;
        }
    }
}

// A name that is not defined is reported as such wherever it stands in an expression, the first
// operand included.
TEST_F(ReaderErrors, UndefinedNameIsReportedInEveryOperandPlace)
{
    const char* cases[] = {
        "scalar b = a;",     "scalar b = 2 * a;", "scalar b = a * 2;",
        "sensor s = a * 2;", "sensor s = a;",     "scalar c = 1; scalar b = a + c;",
    };
    for (const char* text : cases) {
        SetUp();
        EXPECT_EQ(Read(text), 17) << text;
    }
}

// Columns count characters of the 8-bit text from 1, a Russian letter or a tab as one, and a position is the
// column after the last character read: a refused ";" at column c is reported at c + 1. A model file saved
// in UTF-8 is read as the same characters, so its Russian letters do not count twice.
TEST_F(ReaderErrors, ColumnsCountCharactersNotBytes)
{
    const struct {
        const char* text;  // UTF-8 here, given to the reader in code page 1251
        int code;
        int line;
        int column;
    } cases[] = {
        {"scalar a = 1 +;", 28, 1, 16},                      // ";" at 15
        {"scalar масса = 1 +;", 28, 1, 20},                  // ";" at 19
        {"scalar a \"масса обода, кг\" = 1 +;", 28, 1, 34},  // ";" at 33
        {"\tscalar a = 1 +;", 28, 1, 17},                    // ";" at 16
        {";", 2, 1, 2},                                      // ";" at 1
        {"scalar a = 1;\n;", 2, 2, 2},                       // ";" at 1 of line 2
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(fromUtf8(c.text)), c.code) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
    }
    // ";" at column 24 of line 2, after a tab and a Russian caption.
    const std::string text = "scalar a \"масса обода, кг\" = 1;\n\tscalar b \"длина\" = a +;\n";
    mekvora::test::TempDir dir;
    for (const std::string& bytes : {text, fromUtf8(text)}) {
        SetUp();
        const auto file = dir / "m.mlr";
        mekvora::test::writeFile(file, bytes);
        saMapFile source(file.string());
        dmsTF reader;
        try {
            reader.ReadModel(source, root);
            ADD_FAILURE() << "read";
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, 28);
            EXPECT_EQ(e.line, 2);
            EXPECT_EQ(e.column, 25);
        }
    }
}

TEST_F(ReaderErrors, PositionsCountCarriageReturnLineFeedAsOneLineEndInFiles)
{
    mekvora::test::TempDir dir;
    const auto file = dir / "m.mlr";
    mekvora::test::writeFile(file, "scalar a = 1;\r\n\tscalar b = a +* 2;\r\n");
    saMapFile source(file.string());
    dmsTF reader;
    try {
        reader.ReadModel(source, root);
        FAIL();
    } catch (const dmsErrorTF& e) {
        EXPECT_EQ(e.code, 28);
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.column, 17);
        EXPECT_EQ(e.source, file.string());
    }
    saMapFile missing((dir / "none.mlr").string());
    EXPECT_THROW(reader.ReadModel(missing, root), dmsFileError);
    // An unreadable source is a reader error too, naming the source.
    try {
        reader.ReadModel(missing, root);
        FAIL();
    } catch (const dmsErrorTF& e) {
        EXPECT_EQ(e.code, TF_FILE);
        EXPECT_EQ(e.source, (dir / "none.mlr").string());
    }
}

TEST_F(ReaderErrors, DuplicateNamesAreRefusedEveryTime)
{
    ASSERT_EQ(Read("scalar a = 1;"), 0);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint64_t before = messageCount();
        EXPECT_NE(Read("scalar a = 2;"), 0) << attempt;
        EXPECT_GT(messageCount(), before) << "the refusal is reported";
    }
    auto* value = dynamic_cast<dmsValue*>(Find("a")->GetParamRaw(0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), 1.0);
    int defined = 0;
    for (dmsPassport* p : store->objectList.Objects())
        defined += p->RawName() && *p->RawName() == "a";
    EXPECT_EQ(defined, 1);
}

// Brackets nested without end are refused at a bound with a positioned error instead of exhausting
// the stack; a depth that real models reach still reads. Both recursions are bounded: the logical
// one (brackets at the start of a relation) and the arithmetic one (brackets as an operand).
TEST_F(ReaderErrors, DeepNestingIsRefusedWithAPositionedError)
{
    const struct {
        const char* prefix;
        int levels;
        int column;  // 0: the text is read; else the column just after the bracket that passes the bound
        bool sum;    // the text read is a sum (an expression object), else a single value
    } cases[] = {
        // 500 nesting levels: the conditional and the first disjunction take two, so the 499th bracket
        // opens the last one and the 500th (column 11 + 500) is the first refused
        {"scalar a = ", 20000, 11 + 500 + 1, false},
        {"scalar a = ", 10000, 11 + 500 + 1, false},
        {"scalar a = ", 200, 0, false},
        // the sum before the operand takes a third level: the 499th bracket (column 15 + 499) is refused
        {"scalar a = 1 + ", 20000, 15 + 499 + 1, true},
        {"scalar a = 1 + ", 200, 0, true},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto n = static_cast<std::size_t>(c.levels);
        const std::string text = c.prefix + std::string(n, '(') + "1" + std::string(n, ')') + ";";
        const int code = Read(text);
        if (c.column) {
            EXPECT_EQ(code, TF_GENERAL) << c.prefix << c.levels;
            EXPECT_EQ(error.line, 1) << c.prefix << c.levels;
            EXPECT_EQ(error.column, c.column) << c.prefix << c.levels;
            EXPECT_EQ(Find("a"), nullptr) << c.prefix << c.levels;
            continue;
        }
        ASSERT_EQ(code, 0) << c.prefix << c.levels << " code " << error.code;
        dmsPassport* a = Find("a");
        ASSERT_NE(a, nullptr) << c.prefix << c.levels;
        if (c.sum) {
            EXPECT_NE(ExpressionOf(a), nullptr) << c.prefix << c.levels;
            continue;
        }
        auto* value = dynamic_cast<dmsValue*>(a->GetParamRaw(0));
        ASSERT_NE(value, nullptr) << c.prefix << c.levels;
        EXPECT_EQ(value->Value(), 1.0) << c.prefix << c.levels;
    }
}

TEST_F(ReaderErrors, MalformedEndingsAreNotAccepted)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        // the closing parenthesis of a key list
        {"scalar a = 1; list L = list( a, objType = scalar: a );", 27},
        {"string s = stringClass(\"a\", \"b\"; scalar x = 1;", 7},
        // the token after the file of an included-file statement
        {"inline project \"x.mlr\" junk;", 18},
        {"inline project \"x.mlr\"", 15},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
    }
}

// A refused statement frees the objects it made: after the refused read, the objects alive in the store
// that are not in its list are the ones that were there before (the listed ones go with the model).
TEST_F(ReaderErrors, ARefusedStatementFreesWhatItMade)
{
    const char* cases[] = {
        "scalar a = 1 2;",
        "scalar a = 1 ? 2;",
        "scalar a = zz;",
        "scalar a = 2 * zz + 1;",
        "scalar a = 1 [k-g];",
        "string s = nosuch(1);",
        "string s = stringClass(\"a\");",
        "string s = stringClass(\"a\", \"b\", nokey = 1);",
        "string s = stringClass(\"a\", \"b\"; scalar x = 1;",
        "list L = list( 1, 2, zz );",
        "scalar b = 1; list L = list( b, objType = scalar: b );",
        "scalar b = 1; scalar c = 2 * b + zz;",
        "function f(x[m]) = #x * 2 + zz;",
        "scalar a = 1e400;",
    };
    auto refusedLeavesNothing = [this](const std::string& text) {
        SetUp();
        const std::size_t unlistedBefore = store->dependencyGraph.LiveCount() - store->objectList.Size();
        if (Read(text) == 0)
            return;
        EXPECT_EQ(store->dependencyGraph.LiveCount() - store->objectList.Size(), unlistedBefore) << text;
    };
    for (const char* text : cases)
        refusedLeavesNothing(text);
    // Every cut of models whose statements make sub-models, lists and keyed objects.
    const std::string models[] = {
        "assembly a3 = assembly2( \"x\", visible = hide: );\nscalar q = a3.nothing;",
        "scalar a = 1, b = 2; list L = list( a, b ); scalar i = 2; scalar e = L[i] + 1;",
        "string s = stringClass(\"a\", \"b\"); function f(x[m]) = #x * 2 + 1 [m];",
    };
    for (const auto& model : models)
        for (std::size_t cut = 0; cut <= model.size(); ++cut)
            refusedLeavesNothing(model.substr(0, cut));
}

// A value checked while its statement is read belongs to an object that has no name yet: the message
// names the object the statement defines.
TEST_F(ReaderErrors, AValueRefusedWhileItsStatementIsReadNamesTheObject)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"scalar z = 0;\nscalar a = 1 / z;", "W: Деление на ноль при вычислении выражения для объекта < a >"},
        {"scalar z = 0;\nscalar b = 2 * (3 / (z * z));",
         "W: Деление на ноль при вычислении выражения для объекта < b >"},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = Mark();
        EXPECT_NE(Read(c.text), 0) << c.text;
        std::string seen;
        for (std::size_t i = mark; i < MessageLog::instance().entries().size(); ++i)
            seen += toUtf8(messageText(i, true)) + "\n";
        EXPECT_NE(seen.find(c.message), std::string::npos) << c.text << "\n" << seen;
    }
}

TEST_F(ReaderErrors, MessageNumbersByCode)
{
    const struct {
        int code;
        int column;
        bool quiet;
        int message;
    } cases[] = {
        {2, 1, false, 3},   {17, 1, false, 18}, {15, 1, false, 1},  {15, 1, true, 55},  {31, 1, false, 1},
        {54, 1, true, 55},  {0, 1, false, 1},   {63, 1, true, 55},  {39, 1, false, 1},  {50, 1, false, 0},
        {55, 0, false, 70}, {55, 3, true, 73},  {40, 1, false, 50}, {42, 1, false, 42}, {46, 1, false, 49},
        {47, 1, false, 65}, {48, 1, false, 43}, {49, 1, false, 44}, {51, 1, false, 45}, {56, 1, false, 66},
        {57, 1, false, 67}, {58, 1, false, 94}, {62, 1, false, 98},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseErrorMessageNumber(c.code, c.column, c.quiet), c.message) << c.code;
}

TEST_F(ReaderErrors, ReportLogsTheMessageWithSourceLineAndColumn)
{
    const struct {
        dmsErrorTF error;
        bool quiet;
        const char* text;  // UTF-8 of the logged message, without its prefix
    } cases[] = {
        {{"m.mlr", 47, 3, 9}, false, "E: Переполнение при считывании числа (m.mlr : строка - 3, колонка - 9)"},
        {{"m.mlr", 2, 1, 2}, false, "E: Ожидается имя типа (m.mlr : строка - 1, колонка - 2)"},
        {{"a+", 15, 1, 3}, true, "E: Встречена ошибка в строке a+ (позиция - 3)"},
        {{"m.mlr", 15, 4, 5}, false, "E: Встречена ошибка в файле m.mlr (строка - 4, колонка - 5)"},
    };
    for (const auto& c : cases) {
        ReportParseError(store.get(), c.error, c.quiet);
        flushMessages();
        EXPECT_EQ(toUtf8(lastMessageText(true)), c.text) << c.error.code;
    }
    const std::uint64_t before = messageCount();
    ReportParseError(store.get(), dmsErrorTF{"m.mlr", 50, 1, 1}, false);
    EXPECT_EQ(messageCount(), before);
}

}  // namespace

namespace {

TEST_F(ReaderErrors, SettingsRefuseWhatTheModelDoesNotHold)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"scalar a = 1; set ground = a;", 12},
        {"set ground = zz;", 17},
        {"set ground = zz", 18},
        {"set check_level = -1;", 30},
        {"set check_level = x;", 30},
        {"set publicObjects = ( zz );", 17},
        {"scalar a = 1; set parameters = a;", 37},
        {"scalar a = 1; set parameters = ( a b );", 27},
        {"scalar a = 1; set parameters = ( 5 );", 24},
        {"set parameter = zz;", 17},
        {"set privateType = nosuchtype;", 12},
        {"set publicType = ALL", 4},
        {"set insideParameters = maybe:;", 30},
        {"set remark \"x\";", 11},
        {"inline 5;", 29},
        {"inline nothing \"x\";", 30},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
    }
    SetUp();
    const std::uint64_t before = messageCount();
    EXPECT_EQ(Read("set nonfiltrableObjects = ( zz );"), 17);
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(toUtf8(messageText(messageCount() - 1, true)),
              "E: В фильтры можно вносить только объекты, которые были определены");
}

}  // namespace

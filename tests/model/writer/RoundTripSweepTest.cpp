// Every model the project ships or keeps as a fixture, read, written and read again, keeps its objects with
// their values: numbers in SI with the dimensions of their units, texts, flags, expressions, captions and
// comments. The same holds when the model is read in another unit system, where its bare numbers take other
// units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"
#include "tire/ElementClasses.h"

namespace {

namespace fs = std::filesystem;

std::string Exact(double x)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// What an object holds, its unnamed parameters spelled out and its named ones by name.
std::string Contents(dmsPassport* o, int depth)
{
    if (!o)
        return "-";
    if (depth > 0 && !o->IsUnnamed())
        return "@" + o->GetDottedName();
    std::string s = std::to_string(o->TypeCode()) + "/" + std::to_string(o->MethodCode());
    if (auto* value = dynamic_cast<dmsValue*>(o)) {
        s += "=" + Exact(value->Value()) + "{";
        for (int e : value->GetUnitOfValue().exponents)
            s += std::to_string(e) + ",";
        s += "}";
    }
    if (auto* text = dynamic_cast<dmsString*>(o))
        s += "\"" + text->Text() + "\"";
    if (auto* flag = dynamic_cast<dmsFlagHolder*>(o))
        s += ":" + std::to_string(flag->FlagValue());
    // A comment on a line of its own keeps its line feed in front; the first line of a text has none, and
    // a comment there comes back after the header the writer puts first.
    if (auto* comment = dynamic_cast<dmsComment*>(o))
        s += "'" + comment->Text().substr(comment->Text().rfind('\n', 0) == 0 ? 1 : 0) + "'";
    if (o->TypeCode() == typecode::EXPRESSION)
        s += "'" + o->GetValueText() + "'";
    if (depth > 6)
        return s;
    s += "(";
    for (int i = 0; i < o->SlotCount(); ++i)
        s += (i ? "," : "") + Contents(o->GetParamRaw(i), depth + 1);
    return s + ")";
}

// The named objects in name order, then the comments in list order.
std::vector<std::string> Objects(ReadModel& model)
{
    std::vector<std::string> named, comments;
    for (dmsPassport* o : model.store->objectList.Objects()) {
        if (!o->GetOwner())
            continue;
        if (o->TypeCode() == typecode::COMMENT)
            comments.push_back(Contents(o, 0));
        else if (!o->IsUnnamed())
            named.push_back(o->GetDottedName() + " \"" + o->Caption() + "\" " + Contents(o, 0));
    }
    std::sort(named.begin(), named.end());
    named.insert(named.end(), comments.begin(), comments.end());
    return named;
}

void ExpectKeepsItsValues(const fs::path& file, const std::string& units)
{
    SCOPED_TRACE(file.string() + (units.empty() ? "" : " after " + units));
    const fs::path before = fs::current_path();
    // The models name their data files relative to their own folder.
    fs::current_path(file.parent_path());
    ReadModel first;
    ASSERT_EQ(first.Read(units + ModelFileText(mekvora::test::readFile(file))), 0);
    bool ok = false;
    const std::string text = first.Write(&ok);
    EXPECT_TRUE(ok);
    const auto objects = Objects(first);
    first.store.reset();

    ReadModel second;
    ASSERT_EQ(second.Read(text), 0) << text;
    const auto again = Objects(second);
    EXPECT_EQ(again.size(), objects.size());
    for (std::size_t i = 0; i < std::min(again.size(), objects.size()); ++i)
        EXPECT_EQ(again[i], objects[i]);
    EXPECT_EQ(second.Write(), text);
    fs::current_path(before);
}

TEST(ModelTextWriter, EveryShippedModelKeepsItsValues)
{
    // The contact, road, tire and soil classes the models use, as the program installs them at start-up.
    InstallContactTireAndSoilClasses();
    const fs::path source(MEKVORA_SOURCE_DIR);
    std::vector<fs::path> files;
    const auto add = [&files](const fs::path& folder, bool deep) {
        const auto take = [&files](const fs::directory_entry& entry) {
            if (entry.is_regular_file() && entry.path().extension() == ".mlr")
                files.push_back(entry.path());
        };
        if (deep)
            std::for_each(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator(), take);
        else
            std::for_each(fs::directory_iterator(folder), fs::directory_iterator(), take);
    };
    add(source / "examples", false);
    add(source / "bench" / "peers" / "iftomm", false);
    add(source / "tests" / "data" / "writer", false);
    add(source / "tests" / "data" / "monitors", false);
    add(source / "tests" / "data" / "results", false);
    add(source / "tests" / "PrePostUI" / "dlgs" / "forms" / "data", false);
    add(source / "Libs" / "ProjectExamples", true);
    add(source / "project" / "library" / "builtin", true);
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 50u);
    for (const char* units : {"", "set units = CGS;\n", "set units = US;\n", "set units = MKGFS;\n",
                              "set length = mm; set angle = deg; set mass = g;\n"}) {
        for (const auto& file : files)
            ExpectKeepsItsValues(file, units);
        UseUnitSystem("SI");
    }
}

}  // namespace

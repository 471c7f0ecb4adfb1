// Turns one family's descriptor tables (<family>_classes.tsv, <family>_params.tsv) into C++ and checks
// them: a broken table fails the build instead of giving the reader a wrong descriptor.
// Names of types, methods and keys are written as the vocabulary's generated constants, so a name the
// vocabulary does not know fails the compilation of the output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Param {
    int index = 0;
    std::string place, kind, ref, unit, description;
};

struct Class {
    std::string type, keyword, method, className;
    int positional = 0, keyCount = 0, caption = 0, offered = 0;
    std::string standard;  // the key set that closes the descriptor: "-", "element" or "display"
    std::vector<Param> params;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::cerr << "class table: " << what << "\n";
    std::exit(1);
}

std::vector<std::vector<std::string>> ReadRows(const std::string& path, size_t columns)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string f;
        while (std::getline(s, f, '\t'))
            fields.push_back(f);
        while (fields.size() < columns)
            fields.emplace_back();
        if (fields.size() != columns)
            Fail(path + ":" + std::to_string(number) + ": expected " + std::to_string(columns) + " fields");
        rows.push_back(fields);
    }
    return rows;
}

int Number(const std::string& text, const std::string& where)
{
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size())
            throw std::invalid_argument(text);
        return v;
    } catch (const std::exception&) {
        Fail(where + ": not a number: '" + text + "'");
    }
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// How many key parameters a standard set adds; an unknown set fails.
int StandardCount(const std::string& set)
{
    if (set == "-")
        return 0;
    if (set == "element")
        return 3;
    if (set == "display")
        return 5;
    Fail("unknown standard key set '" + set + "'");
}

// The name of the set in the generated data.
const char* StandardName(const std::string& set)
{
    if (set == "element")
        return "StandardKeys::Element";
    if (set == "display")
        return "StandardKeys::Display";
    return "StandardKeys::None";
}

void Check(const Class& c)
{
    const std::string where = "class " + c.keyword + " (" + c.method + ")";
    if (c.keyword.empty())
        Fail(where + ": empty keyword");
    const int standard = StandardCount(c.standard);
    if (c.keyCount < standard)
        Fail(where + ": fewer key parameters than its standard ones");
    const int listed = c.positional + c.keyCount - standard;
    if (static_cast<int>(c.params.size()) != listed)
        Fail(where + ": " + std::to_string(c.params.size()) + " parameters listed, " + std::to_string(listed) +
             " expected");
    for (int i = 0; i < listed; ++i) {
        const Param& p = c.params[i];
        if (p.index != i)
            Fail(where + ": parameter " + std::to_string(i) + " out of order");
        const bool positional = p.place == "pos";
        if (positional != (i < c.positional))
            Fail(where + ": parameter " + std::to_string(i) + " in the wrong place");
        if (positional && p.kind.empty())
            Fail(where + ": positional parameter " + std::to_string(i) + " has no kind");
        // A FLAG parameter may list the flags it accepts in the same column.
        if (positional && p.kind != "FLAG" && (p.kind == "REFtoOBJECT" || p.kind == "OBJ_LIST") == p.ref.empty())
            Fail(where + ": parameter " + std::to_string(i) + ": referenced type given where it does not belong");
        if (!positional && (!p.kind.empty() || !p.ref.empty()))
            Fail(where + ": key parameter " + std::to_string(i) + " takes its kind from its key");
        if (!positional && standard && (p.place == "keyCOLOR" || p.place == "keyVISIBLE"))
            Fail(where + ": standard key parameter listed");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: ClassTableGen <data folder> <family> <table name> <output .cpp>\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string family = argv[2];
    const std::string tableName = argv[3];
    const char* outputPath = argv[4];
    std::vector<Class> classes;
    std::map<std::string, size_t> byMethod;
    for (const auto& r : ReadRows(folder + "/" + family + "_classes.tsv", 9)) {
        Class c;
        c.type = r[0];
        c.keyword = r[1];
        c.method = r[2];
        c.className = r[3];
        c.positional = Number(r[4], c.keyword);
        c.keyCount = Number(r[5], c.keyword);
        c.caption = Number(r[6], c.keyword);
        c.offered = Number(r[7], c.keyword);
        c.standard = r[8];
        if (c.type.empty())
            Fail(c.keyword + ": no type");
        if (c.offered != 0 && c.offered != 1)
            Fail(c.keyword + ": offered flag must be 0 or 1");
        if (!byMethod.emplace(c.type + "/" + c.method, classes.size()).second)
            Fail(c.keyword + ": method " + c.method + " registered twice");
        classes.push_back(c);
    }
    // Every class is written under a keyword of its own, so it reads back as itself.
    std::set<std::string> keywords;
    for (const Class& c : classes)
        if (!keywords.insert(c.type + "/" + c.keyword).second)
            Fail("keyword " + c.keyword + " names two classes of " + c.type);
    for (const auto& r : ReadRows(folder + "/" + family + "_params.tsv", 7)) {
        auto it = byMethod.end();
        for (auto m = byMethod.begin(); m != byMethod.end(); ++m)
            if (m->first.substr(m->first.find('/') + 1) == r[0]) {
                if (it != byMethod.end())
                    Fail("parameters of method " + r[0] + " belong to two classes");
                it = m;
            }
        if (it == byMethod.end())
            Fail("parameter of unknown method " + r[0]);
        Param p{Number(r[1], r[0]), r[2], r[3], r[4], r[5], r[6]};
        classes[it->second].params.push_back(p);
    }
    for (const Class& c : classes)
        Check(c);

    std::ostringstream out;
    out << "// Generated from mechanics/vocabulary/data/" << family
        << "_*.tsv; do not edit.\n"
           "#include \"mechanics/vocabulary/ClassTableData.h\"\n"
           "#include \"model/vocabulary/dmsCodes.h\"\n\n"
           "namespace classTableData {\nnamespace {\n\n";
    for (size_t n = 0; n < classes.size(); ++n) {
        const Class& c = classes[n];
        // The accepted flags of FLAG parameters ("flagA,flagB" in the referenced-type column).
        for (const Param& p : c.params) {
            if (p.place != "pos" || p.kind != "FLAG" || p.ref.empty())
                continue;
            out << "const int32_t kFlags" << n << "_" << p.index << "[] = {";
            std::stringstream names(p.ref);
            std::string name;
            while (std::getline(names, name, ','))
                out << "dmsFlag::" << name << ", ";
            out << "0};\n";
        }
        out << "const ParamRow kParams" << n << "[] = {\n";
        for (const Param& p : c.params) {
            if (p.place == "pos" && p.kind == "FLAG")
                out << "    {dmsType::FLAG, 0, 0, " << Quoted(p.unit) << ", " << Quoted(p.description) << ", "
                    << (p.ref.empty() ? std::string("nullptr")
                                      : "kFlags" + std::to_string(n) + "_" + std::to_string(p.index))
                    << "},\n";
            else if (p.place == "pos")
                out << "    {dmsType::" << p.kind << ", " << (p.ref.empty() ? "0" : "dmsType::" + p.ref) << ", 0, "
                    << Quoted(p.unit) << ", " << Quoted(p.description) << "},\n";
            else
                out << "    {0, 0, dmsKey::" << p.place << ", \"\", " << Quoted(p.description) << "},\n";
        }
        if (c.params.empty())
            out << "    {0, 0, 0, \"\", \"\"},\n";
        out << "};\n";
    }
    out << "\nconst ClassRow kRows[] = {\n";
    for (size_t n = 0; n < classes.size(); ++n) {
        const Class& c = classes[n];
        out << "    {dmsType::" << c.type << ", " << Quoted(c.keyword) << ", dmsMethod::" << c.method << ", "
            << Quoted(c.className) << ", " << c.positional << ", " << c.keyCount << ", " << c.caption << ", "
            << (c.offered ? "true" : "false") << ", " << StandardName(c.standard) << ", kParams" << n << "},\n";
    }
    out << "};\n\n}  // namespace\n\nconst ClassTable " << tableName << "{kRows, " << classes.size()
        << "};\n\n}  // namespace classTableData\n";

    // Rewrite only on change, so an unchanged table does not rebuild its users.
    std::ifstream old(outputPath);
    std::stringstream previous;
    previous << old.rdbuf();
    if (previous.str() == out.str())
        return 0;
    std::ofstream file(outputPath);
    file << out.str();
    return file ? 0 : 1;
}

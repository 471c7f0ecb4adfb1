// Build-time generator of the model-language vocabulary: reads model/vocabulary/data/*.tsv, checks
// every invariant the rest of the program relies on (counts, unique names and codes, resolvable
// references, defaults inside their allowed sets, first and last records) and writes the C++ tables.
// Any broken invariant stops the build with a message naming the file and the entry.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string dataDir;
int failures = 0;

void Fail(const std::string& where, const std::string& what)
{
    std::cerr << "vocabulary: " << where << ": " << what << "\n";
    ++failures;
}

using Row = std::vector<std::string>;

std::vector<Row> ReadTsv(const std::string& file)
{
    std::ifstream in(dataDir + "/" + file, std::ios::binary);
    if (!in) {
        Fail(file, "cannot be read");
        return {};
    }
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        Row row;
        std::string field;
        std::istringstream fields(line);
        while (std::getline(fields, field, '\t'))
            row.push_back(field);
        if (!line.empty() && line.back() == '\t')
            row.emplace_back();
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    if (text.empty() || text == "-")
        return out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        out.push_back(item);
    return out;
}

// A vocabulary of (name, code) pairs in its own order.
struct Vocabulary {
    std::string file;
    std::vector<std::pair<std::string, int>> entries;
    std::map<std::string, int> byName;
    std::map<int, std::string> byCode;

    void Add(const std::string& name, int code)
    {
        if (name.empty())
            Fail(file, "empty name");
        if (byName.count(name))
            Fail(file, "name repeated: " + name);
        if (byCode.count(code))
            Fail(file, "code " + std::to_string(code) + " of " + name + " already belongs to " + byCode[code]);
        entries.emplace_back(name, code);
        byName[name] = code;
        byCode[code] = name;
    }
    bool Has(const std::string& name) const { return byName.count(name) != 0; }
    int Code(const std::string& name) const
    {
        auto it = byName.find(name);
        return it == byName.end() ? 0 : it->second;
    }
    void Require(const std::string& where, const std::string& name) const
    {
        if (!Has(name))
            Fail(where, "'" + name + "' is not in " + file);
    }
};

// Grouped vocabularies: a begin marker holds the base, members follow at base + 1, ..., the end
// marker sits one above the last member. Codes are computed here, never written in the data.
Vocabulary ReadGrouped(const std::string& file, int groupCount, int memberCount)
{
    Vocabulary v;
    v.file = file;
    int groups = 0, members = 0, lastEnd = -1;
    std::string endName;
    int base = 0, next = 0, statedEnd = 0;
    auto close = [&]() {
        if (!groups)
            return;
        if (next != statedEnd)
            Fail(file, endName + ": computed end " + std::to_string(next) + ", stated " + std::to_string(statedEnd));
        v.Add(endName, next);
        lastEnd = next;
    };
    for (const Row& r : ReadTsv(file)) {
        if (r.size() == 5 && r[0] == "group") {
            close();
            ++groups;
            base = std::atoi(r[2].c_str());
            statedEnd = std::atoi(r[4].c_str());
            endName = r[3];
            if (base < lastEnd)
                Fail(file, r[1] + " overlaps the group before it");
            if (r[1].size() < 5 || r[1].substr(r[1].size() - 5) != "_beg1")
                Fail(file, r[1] + " is not a begin marker");
            if (endName.size() < 4 || endName.substr(endName.size() - 4) != "_end")
                Fail(file, endName + " is not an end marker");
            v.Add(r[1], base);
            next = base + 1;
        } else if (r.size() == 1 && groups) {
            v.Add(r[0], next++);
            ++members;
        } else {
            Fail(file, "malformed line");
        }
    }
    close();
    if (groups != groupCount)
        Fail(file, std::to_string(groups) + " groups, expected " + std::to_string(groupCount));
    if (members != memberCount)
        Fail(file, std::to_string(members) + " members, expected " + std::to_string(memberCount));
    return v;
}

Vocabulary ReadBitmaps()
{
    Vocabulary v;
    v.file = "bitmaps.tsv";
    int next = -1;
    for (const Row& r : ReadTsv(v.file)) {
        if (r.size() == 2 && r[0] == "run") {
            next = std::atoi(r[1].c_str());
        } else if (r.size() == 4 && r[0] == "series") {
            const int first = std::atoi(r[2].c_str());
            const int count = std::atoi(r[3].c_str());
            if (count < 1 || count > 22)
                Fail(v.file, "series " + r[1] + " has " + r[3] + " members");
            for (int k = 0; k < count; ++k)
                v.Add("BM_M" + std::to_string(k) + "_" + r[1], first + k);
            next = -1;
        } else if (r.size() == 1 && next >= 0) {
            if (r[0].compare(0, 3, "BM_") != 0)
                Fail(v.file, r[0] + " does not begin with BM_");
            v.Add(r[0], next++);
        } else {
            Fail(v.file, "malformed line");
        }
    }
    return v;
}

void ExpectCount(const std::string& what, size_t actual, size_t expected)
{
    if (actual != expected)
        Fail(what, std::to_string(actual) + " entries, expected " + std::to_string(expected));
}

void ExpectCode(const Vocabulary& v, const std::string& name, int code)
{
    if (!v.Has(name) || v.Code(name) != code)
        Fail(v.file, name + " should have code " + std::to_string(code));
}

std::string Literal(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void WriteNameCodes(std::ostream& out, const char* array, const char* count, const Vocabulary& v)
{
    out << "const NameCode " << array << "[] = {\n";
    for (const auto& [name, code] : v.entries)
        out << "    {" << Literal(name) << ", " << code << "},\n";
    out << "};\nconst int " << count << " = " << v.entries.size() << ";\n\n";
}

void WriteConstants(std::ostream& out, const char* ns, const Vocabulary& v)
{
    out << "namespace " << ns << " {\n";
    for (const auto& [name, code] : v.entries)
        out << "inline constexpr int32_t " << name << " = " << code << ";\n";
    out << "}  // namespace " << ns << "\n\n";
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The code vocabularies, read and checked against the counts and the codes the program relies on.
struct Vocabularies {
    Vocabulary kinds, methods, flags, keys, operators, bitmaps;
};

Vocabularies ReadVocabularies()
{
    Vocabularies v{ReadGrouped("object_kinds.tsv", 6, 84),   ReadGrouped("methods.tsv", 35, 481),
                   ReadGrouped("flags.tsv", 17, 341),        ReadGrouped("key_codes.tsv", 13, 296),
                   ReadGrouped("operator_codes.tsv", 1, 44), ReadBitmaps()};
    ExpectCount("object_kinds.tsv", v.kinds.entries.size(), 96);
    ExpectCount("methods.tsv", v.methods.entries.size(), 551);
    ExpectCount("flags.tsv", v.flags.entries.size(), 375);
    ExpectCount("key_codes.tsv", v.keys.entries.size(), 322);
    ExpectCount("operator_codes.tsv", v.operators.entries.size(), 46);
    ExpectCount("bitmaps.tsv", v.bitmaps.entries.size(), 2730);

    // Codes the rest of the program uses as constants.
    ExpectCode(v.kinds, "ERROR_OBJECT", 1);
    ExpectCode(v.kinds, "BODY", 1012);
    ExpectCode(v.kinds, "dmsObjUserUsual_end", 1055);
    ExpectCode(v.kinds, "INLINE_OPERATOR", 2002);
    ExpectCode(v.methods, "ERROR_METHOD", 1);
    ExpectCode(v.methods, "REFERENCE", 7);
    ExpectCode(v.methods, "SCALAR_EXPRSN", 115);
    ExpectCode(v.methods, "CE_OPTIMIZATION_CONSTRAINT", 5803);
    ExpectCode(v.methods, "dmsMetBuilder_end", 5804);
    ExpectCode(v.flags, "flagERROR", 1);
    ExpectCode(v.flags, "flagStickingOff", 3420);
    ExpectCode(v.flags, "dmsFlContact_end", 3421);
    ExpectCode(v.keys, "keyERROR", 1);
    ExpectCode(v.keys, "keyFrictionParameters", 2730);
    ExpectCode(v.keys, "dmsKeyContact_end", 2731);
    ExpectCode(v.operators, "ERROR_OPERATOR", 1);
    ExpectCode(v.operators, "dmsOpr_end", 45);
    ExpectCode(v.bitmaps, "BM_unError", 0);
    ExpectCode(v.bitmaps, "BM_NoBitmap", 4199);
    ExpectCode(v.bitmaps, "BM_Empty", 5005);
    ExpectCode(v.bitmaps, "BM_M0_reference", 9385);
    ExpectCode(v.bitmaps, "BM_M5_forceAero10", 93873);
    return v;
}

// The sets of types a type accepts, by type name.
std::map<std::string, Row> ReadTypeSets(const Vocabulary& kinds)
{
    std::map<std::string, Row> typeSets;
    for (const Row& r : ReadTsv("type_sets.tsv")) {
        if (r.size() != 4) {
            Fail("type_sets.tsv", "malformed line");
            continue;
        }
        kinds.Require("type_sets.tsv", r[0]);
        for (int i = 1; i < 4; ++i)
            for (const std::string& n : SplitList(r[i]))
                kinds.Require("type_sets.tsv " + r[0], n);
        if (typeSets.count(r[0]))
            Fail("type_sets.tsv", "repeated type " + r[0]);
        typeSets[r[0]] = r;
    }
    return typeSets;
}

void WriteTypeRows(std::ostream& src, const Vocabularies& v)
{
    const std::vector<Row> typeRows = ReadTsv("types.tsv");
    ExpectCount("types.tsv", typeRows.size(), 65);
    std::map<std::string, Row> typeSets = ReadTypeSets(v.kinds);
    std::set<std::string> typeNames;
    std::set<int> typeCodes;
    int referenceDefaults = 0;
    src << "const TypeRow kTypeRows[] = {\n";
    for (const Row& r : typeRows) {
        if (r.size() != 9) {
            Fail("types.tsv", "malformed line");
            continue;
        }
        const std::string where = "types.tsv " + r[1];
        v.kinds.Require(where, r[1]);
        v.methods.Require(where, r[6]);
        v.bitmaps.Require(where, r[7]);
        if (!typeNames.insert(r[1]).second)
            Fail(where, "repeated type");
        if (!typeCodes.insert(v.kinds.Code(r[1])).second)
            Fail(where, "repeated type code");
        if (r[6] != "ERROR_METHOD" && r[6] != "REFERENCE")
            Fail(where, "unexpected default method");
        if (r[6] == "REFERENCE")
            ++referenceDefaults;
        for (int i = 2; i <= 5; ++i)
            if (r[i] != "0" && r[i] != "1")
                Fail(where, "flag column is not 0 or 1");
        if (r[8] != "0" && r[8] != "1")
            Fail(where, "text column is not 0 or 1");
        const Row sets = typeSets.count(r[1]) ? typeSets[r[1]] : Row{r[1], "-", "-", "-"};
        auto list = [](const std::string& s) { return s == "-" ? std::string() : s; };
        src << "    {" << Literal(r[0]) << ", " << Literal(r[1]) << ", " << r[2] << ", " << r[3] << ", " << r[4] << ", "
            << r[5] << ", " << Literal(r[6]) << ", " << Literal(r[7]) << ", " << r[8] << ", " << Literal(list(sets[1]))
            << ", " << Literal(list(sets[2])) << ", " << Literal(list(sets[3])) << "},\n";
    }
    src << "};\nconst int kTypeRowCount = " << typeRows.size() << ";\n\n";
    for (const auto& [name, row] : typeSets)
        if (!typeNames.count(name))
            Fail("type_sets.tsv", name + " has no row in types.tsv");
    if (referenceDefaults != 18)
        Fail("types.tsv", "REFERENCE should be the default of 18 rows");
    if (typeRows.empty() || typeRows.front()[1] != "PAIR")
        Fail("types.tsv", "first row is not PAIR");
    if (typeRows.empty() || typeRows.back()[1] != "VALUE")
        Fail("types.tsv", "last row is not VALUE");
}

// The flag records; answers the flags each keyword (or alternative keyword) names.
std::map<std::string, std::vector<std::string>> WriteFlagRecords(std::ostream& src, const Vocabularies& v)
{
    const std::vector<Row> flagRows = ReadTsv("flag_records.tsv");
    ExpectCount("flag_records.tsv", flagRows.size(), 272);
    std::map<std::string, std::vector<std::string>> flagsByKeyword;
    std::set<std::string> recordedFlags;
    src << "const FlagRecord kFlagRecords[] = {\n";
    for (const Row& r : flagRows) {
        if (r.size() != 4) {
            Fail("flag_records.tsv", "malformed line");
            continue;
        }
        const std::string where = "flag_records.tsv " + r[2];
        v.flags.Require(where, r[2]);
        v.bitmaps.Require(where, r[3]);
        if (r[0].empty() || r[0].back() != ':' || r[0].size() > 25)
            Fail(where, "bad keyword " + r[0]);
        if (!r[1].empty() && r[1].back() != ':')
            Fail(where, "bad alternative keyword " + r[1]);
        if (!recordedFlags.insert(r[2]).second)
            Fail(where, "flag has two records");
        flagsByKeyword[r[0]].push_back(r[2]);
        if (!r[1].empty())
            flagsByKeyword[r[1]].push_back(r[2]);
        src << "    {" << Literal(r[0]) << ", " << Literal(r[1]) << ", " << Literal(r[2]) << ", " << Literal(r[3])
            << "},\n";
    }
    src << "};\nconst int kFlagRecordCount = " << flagRows.size() << ";\n\n";
    if (flagRows.empty() || flagRows.front()[0] != "oneComponent:")
        Fail("flag_records.tsv", "first record is not oneComponent:");
    if (flagRows.empty() || flagRows.back()[0] != "setMass:")
        Fail("flag_records.tsv", "last record is not setMass:");
    return flagsByKeyword;
}

// The allowed flags and the default of each flag-valued key, by keyword.
std::map<std::string, Row> ReadKeyFlags(const Vocabularies& v,
                                        const std::map<std::string, std::vector<std::string>>& flagsByKeyword)
{
    std::map<std::string, Row> keyFlags;
    for (const Row& r : ReadTsv("key_flags.tsv")) {
        if (r.size() != 3) {
            Fail("key_flags.tsv", "malformed line");
            continue;
        }
        const std::vector<std::string> allowed = SplitList(r[1]);
        if (allowed.empty())
            Fail("key_flags.tsv " + r[0], "no allowed flags");
        std::set<std::string> unique(allowed.begin(), allowed.end());
        if (unique.size() != allowed.size())
            Fail("key_flags.tsv " + r[0], "allowed flag repeated");
        for (const std::string& f : allowed)
            v.flags.Require("key_flags.tsv " + r[0], f);
        if (!unique.count(r[2]))
            Fail("key_flags.tsv " + r[0], "default " + r[2] + " is not allowed");
        // A keyword written for an allowed value must read back as that value: two allowed flags
        // may not share a keyword.
        for (const auto& [keyword, named] : flagsByKeyword) {
            int hits = 0;
            for (const std::string& f : named)
                hits += unique.count(f) ? 1 : 0;
            if (hits > 1)
                Fail("key_flags.tsv " + r[0], "two allowed flags share the keyword " + keyword);
        }
        if (keyFlags.count(r[0]))
            Fail("key_flags.tsv", "repeated key " + r[0]);
        keyFlags[r[0]] = r;
    }
    ExpectCount("key_flags.tsv", keyFlags.size(), 76);
    return keyFlags;
}

void WriteKeyRecords(std::ostream& src, const Vocabularies& v, std::map<std::string, Row>& keyFlags)
{
    const std::vector<Row> keyRows = ReadTsv("keys.tsv");
    ExpectCount("keys.tsv", keyRows.size(), 285);
    std::set<std::string> keyKeywords, keyNames, usedKeyFlags;
    src << "const KeyRecord kKeyRecords[] = {\n";
    for (const Row& r : keyRows) {
        if (r.size() != 6) {
            Fail("keys.tsv", "malformed line");
            continue;
        }
        const std::string where = "keys.tsv " + r[0];
        v.keys.Require(where, r[1]);
        v.kinds.Require(where, r[2]);
        v.kinds.Require(where, r[3]);
        v.bitmaps.Require(where, r[5]);
        if (!keyKeywords.insert(r[0]).second)
            Fail(where, "repeated keyword");
        if (!keyNames.insert(r[1]).second)
            Fail(where, "repeated key " + r[1]);
        const bool isFlag = r[2] == "FLAG";
        std::string allowed, def = "dmsFlBaseAny_beg1";
        if (isFlag) {
            if (!keyFlags.count(r[0])) {
                Fail(where, "flag-valued key without allowed flags");
            } else {
                allowed = keyFlags[r[0]][1];
                def = keyFlags[r[0]][2];
                usedKeyFlags.insert(r[0]);
            }
            if (!r[4].empty())
                Fail(where, "flag-valued key with a unit");
        } else if (keyFlags.count(r[0])) {
            Fail(where, "allowed flags for a key that is not flag-valued");
        }
        if (!r[4].empty() && r[2] != "SCALAR" && r[2] != "FUNCTION" && r[2] != "SENSOR")
            Fail(where, "unit text on a key that takes no number");
        if (!r[4].empty() && r[4].front() != '[')
            Fail(where, "unit text not in brackets");
        if (r[3] != "ERROR_OBJECT" && r[2] != "LIST" && r[2] != "OBJ_LIST")
            Fail(where, "element type on a key that is not a list");
        src << "    {" << Literal(r[0]) << ", " << Literal(r[1]) << ", " << Literal(r[2]) << ", " << Literal(r[3])
            << ", " << Literal(r[4]) << ", " << Literal(r[5]) << ", " << Literal(allowed) << ", " << Literal(def)
            << "},\n";
    }
    src << "};\nconst int kKeyRecordCount = " << keyRows.size() << ";\n\n";
    for (const auto& [keyword, row] : keyFlags)
        if (!usedKeyFlags.count(keyword))
            Fail("key_flags.tsv", keyword + " is not a flag-valued key");
    if (keyRows.empty() || keyRows.front()[0] != "abs_Amax")
        Fail("keys.tsv", "first is not abs_Amax");
    for (const char* unrecorded :
         {"keyERROR", "keyNO", "keyTIME_ROLL_OFF_STOP_MOTION", "keyScaleNastran", "keyUsableForms", "keyUnitSystem",
          "keyUsableForms_input", "keyUsableForms_calc", "keyNodeLinks", "keyTireCDR", "keySoilBaseSurf"})
        if (keyNames.count(unrecorded))
            Fail("keys.tsv", std::string(unrecorded) + " must have no record");
}

void WriteOperatorRows(std::ostream& src, const Vocabularies& v)
{
    const std::vector<Row> opRows = ReadTsv("operators.tsv");
    ExpectCount("operators.tsv", opRows.size(), 38);
    std::set<std::string> opKeys;
    src << "const OperatorRow kOperatorRows[] = {\n";
    for (const Row& r : opRows) {
        if (r.size() != 4) {
            Fail("operators.tsv", "malformed line");
            continue;
        }
        const std::string where = "operators.tsv " + r[1];
        if (r[0] != "SET_OPERATOR" && r[0] != "INLINE_OPERATOR")
            Fail(where, "unknown statement kind");
        v.kinds.Require(where, r[0]);
        v.operators.Require(where, r[2]);
        v.kinds.Require(where, r[3]);
        if (!opKeys.insert(r[0] + " " + r[1]).second)
            Fail(where, "repeated keyword");
        src << "    {" << Literal(r[0]) << ", " << Literal(r[1]) << ", " << Literal(r[2]) << ", " << Literal(r[3])
            << "},\n";
    }
    src << "};\nconst int kOperatorRowCount = " << opRows.size() << ";\n\n";
    if (opRows.empty() || opRows.front()[1] != "project")
        Fail("operators.tsv", "first is not project");
}

void WriteHelpTopics(std::ostream& src)
{
    const std::vector<Row> helpRows = ReadTsv("help_topics.tsv");
    ExpectCount("help_topics.tsv", helpRows.size(), 392);
    std::set<std::string> markers;
    src << "const HelpTopic kHelpTopics[] = {\n";
    for (const Row& r : helpRows) {
        if (r.size() != 2) {
            Fail("help_topics.tsv", "malformed line");
            continue;
        }
        const std::string& m = r[0];
        if (m.size() < 7 || m.compare(0, 3, "!#@") != 0 || m.compare(m.size() - 3, 3, "@#!") != 0)
            Fail("help_topics.tsv", "malformed marker " + m);
        if (!markers.insert(m).second)
            Fail("help_topics.tsv", "repeated marker " + m);
        const std::string& a = r[1];
        if (!a.empty() &&
            (a.compare(0, 12, "help://help/") != 0 || a.size() < 17 || a.compare(a.size() - 4, 4, ".htm") != 0))
            Fail("help_topics.tsv", "malformed page address " + a);
        src << "    {" << Literal(m) << ", " << Literal(a) << "},\n";
    }
    src << "};\nconst int kHelpTopicCount = " << helpRows.size() << ";\n\n";
}

// The named code getters, checked against the vocabularies.
std::vector<Row> ReadGetters(const Vocabularies& v)
{
    int flagGetters = 0, kindGetters = 0;
    const std::vector<Row> getterRows = ReadTsv("getters.tsv");
    for (const Row& r : getterRows) {
        if (r.size() != 2 || (r[0] != "flag" && r[0] != "kind")) {
            Fail("getters.tsv", "malformed line");
            continue;
        }
        if (r[0] == "flag") {
            v.flags.Require("getters.tsv", r[1]);
            ++flagGetters;
        } else {
            v.kinds.Require("getters.tsv", r[1]);
            ++kindGetters;
        }
    }
    if (flagGetters != 202 || kindGetters != 28)
        Fail("getters.tsv", "expected 202 flag and 28 kind getters");
    return getterRows;
}

void WriteGetterDefinitions(std::ostream& src, const std::vector<Row>& getterRows)
{
    src << "#include \"model/vocabulary/dmsVocabulary.h\"\n\nnamespace dmsFlagGetter {\n";
    for (const Row& r : getterRows)
        if (r.size() == 2 && r[0] == "flag")
            src << "int32_t " << r[1] << "() {\n  int32_t code = 0;\n  LookupFlagCode(" << Literal(r[1])
                << ", code);\n  return code;\n}\n";
    src << "}  // namespace dmsFlagGetter\n\nnamespace dmsKindGetter {\n";
    for (const Row& r : getterRows)
        if (r.size() == 2 && r[0] == "kind")
            src << "int32_t " << r[1] << "() {\n  int32_t code = 0;\n  LookupObjectKindCode(" << Literal(r[1])
                << ", code);\n  return code;\n}\n";
    src << "}  // namespace dmsKindGetter\n";
}

// The codes as constants, and the getters' declarations.
void WriteCodesHeader(std::ostream& hdr, const Vocabularies& v, const std::vector<Row>& getterRows)
{
    hdr << "// Generated from model/vocabulary/data by VocabularyGen. Do not edit.\n"
           "// The fixed codes of the model language as named constants.\n#pragma once\n\n"
           "#include <cstdint>\n\n";
    WriteConstants(hdr, "dmsType", v.kinds);
    WriteConstants(hdr, "dmsMethod", v.methods);
    WriteConstants(hdr, "dmsFlag", v.flags);
    WriteConstants(hdr, "dmsKey", v.keys);
    WriteConstants(hdr, "dmsOperator", v.operators);
    WriteConstants(hdr, "dmsBitmap", v.bitmaps);
    hdr << "// One getter per name: each looks its name up again on every call.\nnamespace dmsFlagGetter {\n";
    for (const Row& r : getterRows)
        if (r.size() == 2 && r[0] == "flag")
            hdr << "int32_t " << r[1] << "();\n";
    hdr << "}  // namespace dmsFlagGetter\n\nnamespace dmsKindGetter {\n";
    for (const Row& r : getterRows)
        if (r.size() == 2 && r[0] == "kind")
            hdr << "int32_t " << r[1] << "();\n";
    hdr << "}  // namespace dmsKindGetter\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: VocabularyGen <data folder> <output .cpp> <output codes header>\n";
        return 2;
    }
    dataDir = argv[1];
    const Vocabularies v = ReadVocabularies();

    std::ostringstream src;
    src << "// Generated from model/vocabulary/data by VocabularyGen. Do not edit.\n"
           "#include \"model/vocabulary/dmsVocabularyData.h\"\n\nnamespace dmsVocabularyData {\n\n";
    WriteNameCodes(src, "kObjectKinds", "kObjectKindCount", v.kinds);
    WriteNameCodes(src, "kMethods", "kMethodCount", v.methods);
    WriteNameCodes(src, "kFlags", "kFlagCount", v.flags);
    WriteNameCodes(src, "kKeys", "kKeyCount", v.keys);
    WriteNameCodes(src, "kOperators", "kOperatorCount", v.operators);
    WriteNameCodes(src, "kBitmaps", "kBitmapCount", v.bitmaps);
    WriteTypeRows(src, v);
    const auto flagsByKeyword = WriteFlagRecords(src, v);
    std::map<std::string, Row> keyFlags = ReadKeyFlags(v, flagsByKeyword);
    WriteKeyRecords(src, v, keyFlags);
    WriteOperatorRows(src, v);
    WriteHelpTopics(src);
    src << "}  // namespace dmsVocabularyData\n\n";
    const std::vector<Row> getterRows = ReadGetters(v);
    WriteGetterDefinitions(src, getterRows);

    std::ostringstream hdr;
    WriteCodesHeader(hdr, v, getterRows);

    if (failures) {
        std::cerr << "vocabulary: " << failures << " broken invariant(s); nothing written\n";
        return 1;
    }
    if (!WriteFile(argv[2], src.str()) || !WriteFile(argv[3], hdr.str())) {
        std::cerr << "vocabulary: cannot write the outputs\n";
        return 1;
    }
    return 0;
}

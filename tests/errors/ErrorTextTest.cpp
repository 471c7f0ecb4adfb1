// vd::errorText as the program sees it: the library is linked at load time, like the host links it.

#include "errors/vdErrors.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<int, int>;

// Every pair that answers with a text, found by asking the library over a range wider than any group or code.
std::map<Key, std::string> scanCatalogue()
{
    std::map<Key, std::string> found;
    for (int group = -2; group <= 60; ++group)
        for (int code = -2; code <= 400; ++code) {
            std::string text = vd::errorText(group, code);
            if (!text.empty())
                found.emplace(Key{group, code}, std::move(text));
        }
    return found;
}

const std::map<Key, std::string>& catalogue()
{
    static const std::map<Key, std::string> all = scanCatalogue();
    return all;
}

char classOf(const std::string& text)
{
    if (text.size() >= 3 && text[1] == ':' && text[2] == ' ' && (text[0] == 'E' || text[0] == 'W' || text[0] == 'I'))
        return text[0];
    return '-';
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(ErrorText, QuotedTextsComeBackExactly)
{
    struct Case {
        int group, code;
        std::string text;
        std::size_t bytes;
    };
    const Case cases[] = {
        {0, 1, "E: Встречена ошибка в файле @1 (строка - @2, колонка - @3)", 92},
        {3, 89, "@1", 2},
        {4, 46, "I: Объект < @1 > закреплен за объект < @2 >.\nВы хотите его перезакрепить?", 120},
        {43, 1, "@1 < @2 >: Не выполняется условие:  @3", 58},
        {4, 58,
         "I: Файл @1 \nиспользуется в других агрегатах.\nПри внесении изменений в файл главный проект будет "
         "заново открыт.\n\t\tВы согласны?",
         222},
        {0, 43, "E: В описании условного выражения ожидается знак '->' (@1 : строка - @2, колонка - @3)", 139},
        {50, 2, "I: Внутренняя ошибка", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.group << ", " << c.code << ")");
        std::string text = vd::errorText(c.group, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), c.bytes);
    }
}

TEST(ErrorText, LongestTextIsWhole)
{
    std::string text = vd::errorText(40, 164);
    EXPECT_EQ(text.size(), 579u);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    for (const auto& [key, other] : catalogue())
        EXPECT_LE(other.size(), text.size()) << key.first << ", " << key.second;
}

TEST(ErrorText, UnknownPairsGiveEmptyText)
{
    const Key unknown[] = {{0, 0},  {1, 3},  {8, 1},  {49, 2},      {49, -1},     {-1, -1},     {26, 137}, {26, -116},
                           {45, 0}, {51, 0}, {0, 99}, {INT_MIN, 1}, {INT_MAX, 0}, {0, INT_MAX}, {1, -14},  {-3, 89}};
    for (const auto& [group, code] : unknown)
        EXPECT_EQ(vd::errorText(group, code), "") << group << ", " << code;
}

// The load files of a flexible body report a sensor with a unit and a node the body lacks; a blank line in the
// log told the user nothing.
TEST(ErrorText, TheFlexibleLoadsMessagesNameTheLoad)
{
    for (const int code : {21, 22}) {
        const std::string text = vd::errorText(40, code);
        EXPECT_EQ(text.substr(0, 3), "E: ") << code;
        EXPECT_NE(text.find("< @1 >"), std::string::npos) << code;
    }
}

TEST(ErrorText, ResultsAreIndependentCopies)
{
    std::string first = vd::errorText(4, 46);
    const std::string second = vd::errorText(4, 46);
    ASSERT_EQ(first, second);
    first[0] = 'X';
    first += "tail";
    EXPECT_EQ(vd::errorText(4, 46), second);
    EXPECT_EQ(second.substr(0, 3), "I: ");
}

TEST(ErrorText, CatalogueHasItsStatedShape)
{
    const auto& all = catalogue();
    EXPECT_EQ(all.size(), 2260u);

    std::map<char, int> classes;
    std::set<Key> unprefixed;
    std::map<int, int> rowsPerGroup;
    for (const auto& [key, text] : all) {
        ++classes[classOf(text)];
        if (classOf(text) == '-')
            unprefixed.insert(key);
        ++rowsPerGroup[key.first];
    }
    EXPECT_EQ(classes['E'], 1997);
    EXPECT_EQ(classes['W'], 103);
    EXPECT_EQ(classes['I'], 154);
    EXPECT_EQ(unprefixed, (std::set<Key>{{3, 86}, {3, 87}, {3, 88}, {3, 89}, {43, 0}, {43, 1}}));

    const std::map<int, int> expectedRows = {
        {0, 78},   {1, 14},  {2, 143}, {3, 118}, {4, 136}, {5, 77},  {6, 31},   {7, 38},   {8, 2},   {9, 15},
        {10, 3},   {11, 4},  {12, 6},  {13, 51}, {14, 23}, {15, 34}, {16, 39},  {17, 24},  {18, 68}, {19, 195},
        {20, 142}, {21, 52}, {22, 19}, {23, 9},  {24, 2},  {25, 13}, {26, 137}, {27, 2},   {28, 2},  {29, 1},
        {30, 6},   {31, 11}, {32, 2},  {33, 74}, {34, 35}, {35, 20}, {36, 34},  {37, 176}, {38, 70}, {39, 18},
        {40, 182}, {41, 66}, {42, 12}, {43, 6},  {44, 24}, {46, 16}, {47, 2},   {48, 23},  {49, 2},  {50, 3}};
    EXPECT_EQ(rowsPerGroup, expectedRows);
    EXPECT_TRUE(all.count({8, 0}) && all.count({8, 50}));
    EXPECT_TRUE(all.count({29, 0}));
}

// The message log fills "@n" by plain search and converts to Windows-1251, so every text must be safe for both.
TEST(ErrorText, EveryTextKeepsTheRulesTheLogReliesOn)
{
    int tabbed = 0;
    int plain = 0;
    std::size_t shortest = SIZE_MAX;
    for (const auto& [key, text] : catalogue()) {
        SCOPED_TRACE(testing::Message() << "(" << key.first << ", " << key.second << ")");
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\\'), std::string::npos);
        shortest = std::min(shortest, text.size());
        if (text.find('\t') != std::string::npos)
            ++tabbed;
        if (text.find('@') == std::string::npos)
            ++plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c == '@') {
                ASSERT_LT(i + 1, text.size());
                EXPECT_TRUE(text[i + 1] >= '1' && text[i + 1] <= '7') << text;
                EXPECT_FALSE(i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') << text;
            } else if (c >= 0x80) {
                ASSERT_LT(i + 1, text.size());
                auto d = static_cast<unsigned char>(text[i + 1]);
                bool russian = (c == 0xD0 && ((d >= 0x90 && d <= 0xBF) || d == 0x81)) ||
                               (c == 0xD1 && ((d >= 0x80 && d <= 0x8F) || d == 0x91));
                EXPECT_TRUE(russian) << "offset " << i;
                ++i;
            } else {
                EXPECT_TRUE(c == '\n' || c == '\t' || c >= 0x20) << "control byte at offset " << i;
            }
        }
    }
    EXPECT_EQ(tabbed, 2);
    EXPECT_EQ(plain, 407);
    EXPECT_EQ(shortest, 2u);
}

TEST(ErrorText, MultiLineTextsKeepTheirLines)
{
    std::vector<std::string> lines = splitLines(vd::errorText(3, 82));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "I: Информация о проекте:");
    for (int n = 1; n <= 7; ++n) {
        const std::string tail = " @" + std::to_string(n);
        const std::string& line = lines[static_cast<std::size_t>(n)];
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    }

    for (Key key : {Key{4, 58}, Key{4, 64}}) {
        std::vector<std::string> parts = splitLines(vd::errorText(key.first, key.second));
        ASSERT_GE(parts.size(), 2u) << key.second;
        EXPECT_EQ(parts.back().substr(0, 2), "\t\t") << key.second;
        EXPECT_NE(parts.back().substr(2, 1), "\t") << key.second;
    }
}

// The data file is the source of truth; the generated table must reproduce each of its texts byte for byte,
// escapes turned back into line feeds and tabs.
TEST(ErrorText, TableMatchesTheDataFile)
{
    std::ifstream in(VDERRORS_MESSAGES_FILE, std::ios::binary);
    ASSERT_TRUE(in) << VDERRORS_MESSAGES_FILE;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos) << line;
        int group = std::stoi(line.substr(0, t1)), code = std::stoi(line.substr(t1 + 1, t2 - t1 - 1));
        std::string expected;
        for (std::size_t i = t2 + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                char e = line[++i];
                expected += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                expected += line[i];
            }
        }
        EXPECT_EQ(vd::errorText(group, code), expected) << group << ", " << code;
        ++rows;
    }
    EXPECT_EQ(rows, 2260);
}

TEST(ErrorText, ConcurrentCallsAgree)
{
    std::vector<Key> keys;
    for (const auto& [key, text] : catalogue())
        keys.push_back(key);
    keys.push_back({49, 0});
    keys.push_back({-1, -1});

    const unsigned threadCount = 8;
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = t; i < keys.size() + t; ++i) {
                    const Key& key = keys[i % keys.size()];
                    auto it = catalogue().find(key);
                    const std::string expected = it == catalogue().end() ? std::string() : it->second;
                    if (vd::errorText(key.first, key.second) != expected)
                        ++mismatches[t];
                }
        });
    for (auto& thread : threads)
        thread.join();
    for (unsigned t = 0; t < threadCount; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The dynamic symbols of the library file, read from its ELF symbol table: those it defines and those it takes
// from elsewhere.
struct DynamicSymbols {
    std::set<std::string> defined;
    std::set<std::string> weak;  // the defined ones another module's definition may stand in for
    std::set<std::string> undefined;
};

DynamicSymbols dynamicSymbols(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DynamicSymbols names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* base = reinterpret_cast<const unsigned char*>(image.data());
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        const char* strings = reinterpret_cast<const char*>(base + sections[sections[i].sh_link].sh_offset);
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + sections[i].sh_offset);
        std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            unsigned bind = ELF64_ST_BIND(symbols[s].st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK)
                continue;
            const char* name = strings + symbols[s].st_name;
            if (symbols[s].st_shndx == SHN_UNDEF) {
                names.undefined.insert(name);
                continue;
            }
            names.defined.insert(name);
            if (bind == STB_WEAK)
                names.weak.insert(name);
        }
    }
    return names;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The symbols a host could bind from the library. A library built with the sanitizers calls into their
// runtime, and clang's instrumentation then makes weak copies of what it compares or watches visible: the type
// descriptions of the function types its indirect-call check compares (typeinfo objects and their names) and
// the standard library's inline variables whose addresses it takes. Those are left out only in such a build.
std::set<std::string> exportedSymbols(const char* path)
{
    DynamicSymbols names = dynamicSymbols(path);
    const bool sanitized = std::any_of(names.undefined.begin(), names.undefined.end(), [](const std::string& name) {
        return startsWith(name, "__asan_") || startsWith(name, "__ubsan_");
    });
    if (sanitized)
        std::erase_if(names.defined, [&](const std::string& name) {
            return names.weak.count(name) != 0 &&
                   (startsWith(name, "_ZTI") || startsWith(name, "_ZTS") || startsWith(name, "_ZSt"));
        });
    return names.defined;
}

const char* const kDecoratedName = "_ZN2vd9errorTextB5cxx11Eii";

// A host binds the function by its decorated name, and nothing else of the library may leak into its namespace.
TEST(ErrorText, ExportsOnlyTheLookupUnderItsDecoratedName)
{
    EXPECT_EQ(exportedSymbols(VDERRORS_LIBRARY_FILE), std::set<std::string>{kDecoratedName});

    void* handle = dlopen(VDERRORS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Lookup = std::string (*)(int, int);
    auto lookup = reinterpret_cast<Lookup>(dlsym(handle, kDecoratedName));
    ASSERT_NE(lookup, nullptr) << dlerror();
    EXPECT_EQ(lookup(0, 1), vd::errorText(0, 1));
    EXPECT_EQ(lookup(8, 1), "");
    dlclose(handle);
}

}  // namespace

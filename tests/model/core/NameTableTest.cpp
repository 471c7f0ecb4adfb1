#include "CoreFixture.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/core/InternalNameIndex.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

using NameTable = CoreTest;

TEST(NameTableHash, BucketsFollowTheSignedByteHash)
{
    const struct {
        std::string name;
        int bucket;
    } cases[] = {
        {"a", 97},
        {"ab", 21},
        {std::string(1, '\xC0'), 194},                 // h = -64
        {std::string("\xC7\xE2\xE5\xED\xEE", 5), -1},  // a Cyrillic name: checked against a direct sum below
    };
    for (const auto& c : cases) {
        if (c.bucket >= 0) {
            EXPECT_EQ(dmsNameTable::BucketOf(c.name), c.bucket) << c.name;
            continue;
        }
        std::int32_t h = 0;
        for (char ch : c.name)
            h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) * 31u + static_cast<std::int8_t>(ch));
        EXPECT_EQ(dmsNameTable::BucketOf(c.name), static_cast<int>(static_cast<std::uint32_t>(h) % 257u));
    }
}

// The store's index answers as a map filled in the same order: a second entry of a name stays out, a
// replacing one wins, whether the index was asked in between or not; names past a block's size too.
TEST(InternalNameIndexOrder, KeptAndReplacedEntriesAsInAMap)
{
    auto* x = reinterpret_cast<dmsPassport*>(std::uintptr_t{0x10});
    auto* y = reinterpret_cast<dmsPassport*>(std::uintptr_t{0x20});
    auto* z = reinterpret_cast<dmsPassport*>(std::uintptr_t{0x30});
    const std::string longName(70000, 'n');
    InternalNameIndex index;
    index.emplace("j.fiX", x);
    index.emplace("j.fiX", y);  // stays out
    EXPECT_EQ(index.at("j.fiX"), x);
    index.emplace("j.fiX", z);  // stays out after the index was asked, too
    index.assign("j.fiY", y);
    index.assign("j.fiY", z);  // replaces
    index.emplace(longName, x);
    for (int i = 0; i < 5000; ++i)
        index.emplace("b" + std::to_string(i) + ".s", i % 2 ? y : z);
    index.assign("j.fiX", y);
    EXPECT_EQ(index.at("j.fiX"), y);
    EXPECT_EQ(index.at("j.fiY"), z);
    EXPECT_EQ(index.at(longName), x);
    EXPECT_EQ(index.at("b4999.s"), y);
    EXPECT_EQ(index.at("b0.s"), z);
    EXPECT_EQ(index.count("b5000.s"), 0u);
    EXPECT_THROW(index.at("none"), std::out_of_range);
    EXPECT_EQ(index.size(), 5003u);
}

TEST_F(NameTable, RegisterFindRemoveAndTheirRefusals)
{
    dmsNameTable table;
    auto* a = Make("", root);
    auto* b = Make("", root);
    EXPECT_EQ(dmsNameTable::Register(&table, "", a, true), 9);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(dmsNameTable::Find(&table, ""), nullptr);

    EXPECT_EQ(dmsNameTable::Register(&table, "x", a, true), 0);
    EXPECT_EQ(*a->RawName(), "x");
    EXPECT_EQ(dmsNameTable::Register(&table, "x", b, false), 8);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(dmsNameTable::Register(&table, "x", b, true), 8);
    EXPECT_EQ(Codes().back(), std::make_pair(4, 5));
    EXPECT_EQ(dmsNameTable::Find(&table, "x"), a);
    EXPECT_FALSE(b->RawName().has_value());

    dmsNameTable::Remove(&table, std::string_view("absent"));
    EXPECT_EQ(dmsNameTable::Find(&table, "x"), a);
    dmsNameTable::Remove(&table, static_cast<const std::string*>(nullptr));
    dmsNameTable::Remove(&table, std::string_view("x"));
    EXPECT_EQ(dmsNameTable::Find(&table, "x"), nullptr);
    EXPECT_FALSE(a->RawName().has_value());
}

TEST_F(NameTable, ReservedKeywordsAreRefusedOnlyForUserSensorsFunctionsAndScalars)
{
    const struct {
        int type;
        bool internal;
        int expected;
    } cases[] = {
        {typecode::SENSOR, false, 9}, {typecode::FUNCTION, false, 9}, {typecode::SCALAR, false, 9},
        {typecode::SENSOR, true, 0},  {typecode::BODY, false, 0},
    };
    for (const auto& c : cases) {
        dmsNameTable table;
        ResetMessages();
        auto* o = Make("", root, c.type, 0);
        if (c.internal)
            o->MarkInternal();
        EXPECT_EQ(dmsNameTable::Register(&table, "sin", o, true), c.expected) << c.type;
        if (c.expected == 9) {
            ASSERT_NE(Last(), nullptr);
            EXPECT_EQ(std::make_pair(Last()->group, Last()->code), std::make_pair(5, 50));
            EXPECT_EQ(Last()->args.at(1), "sin");
        }
        dmsNameTable::Remove(&table, std::string_view("sin"));
    }
}

TEST_F(NameTable, MergeKeepsDestinationEntriesAndNeverSharesTexts)
{
    auto destination = std::make_unique<dmsNameTable>();
    auto source = std::make_unique<dmsNameTable>();
    auto* kept = Make("", root);
    auto* clash = Make("", root);
    auto* moved = Make("", root);
    ASSERT_EQ(dmsNameTable::Register(destination.get(), "same", kept, false), 0);
    ASSERT_EQ(dmsNameTable::Register(source.get(), "same", clash, false), 0);
    ASSERT_EQ(dmsNameTable::Register(source.get(), "other", moved, false), 0);

    dmsNameTable::Merge(destination.get(), source.get());
    EXPECT_EQ(dmsNameTable::Find(destination.get(), "same"), kept);
    EXPECT_EQ(dmsNameTable::Find(destination.get(), "other"), moved);
    for (int b = 0; b < dmsNameTable::BucketCount; ++b)
        EXPECT_EQ(source->Bucket(b), nullptr);

    // The dropped duplicate keeps its text after the destination entry is gone.
    dmsNameTable::Remove(destination.get(), std::string_view("same"));
    destination.reset();
    ASSERT_TRUE(clash->RawName().has_value());
    EXPECT_EQ(*clash->RawName(), "same");
}

TEST_F(NameTable, InternalObjectsAreIndexedByFullNameOnlyWhenRegistered)
{
    auto* body = Make("body1");
    const struct {
        std::string name;
        std::string indexed;
    } cases[] = {{"[2]", "body1[2]"}, {"s", "body1.s"}};
    for (const auto& c : cases) {
        auto* o = new CountingObject();
        o->MarkInternal();
        body->AddChild(o, false, false);
        store->objectList.Append(o);  // the store frees what it lists
        EXPECT_EQ(dmsNameTable::Register(body->EnsureNameTable(), c.name, o, false), 0);
        EXPECT_EQ(store->nameIndex.at(c.indexed), o);
    }
    // Under an owner without a name the name stands alone.
    auto* top = new CountingObject();
    top->MarkInternal();
    root->AddChild(top, false, false);
    store->objectList.Append(top);
    EXPECT_EQ(dmsNameTable::Register(root->GetNameTable(), "sys", top, false), 0);
    EXPECT_EQ(store->nameIndex.at("sys"), top);
    // A refused duplicate leaves no index entry behind.
    auto* refused = new CountingObject();
    refused->MarkInternal();
    auto* other = Make("other");
    other->AddChild(refused, false, false);
    auto* clash = new CountingObject();
    other->AddChild(clash, false, false);
    store->objectList.Append(refused);
    store->objectList.Append(clash);
    ASSERT_EQ(dmsNameTable::Register(other->EnsureNameTable(), "p", clash, false), 0);
    EXPECT_EQ(dmsNameTable::Register(other->EnsureNameTable(), "p", refused, false), 8);
    EXPECT_EQ(store->nameIndex.count("other.p"), 0u);
}

}  // namespace

namespace {

// Walks every chain and checks each entry against Find and its neighbours' links; answers the count.
int CheckChains(const dmsNameTable& table)
{
    int count = 0;
    for (int b = 0; b < dmsNameTable::BucketCount; ++b) {
        const dmsNameTable::Entry* previous = nullptr;
        for (const auto* e = table.Bucket(b); e; e = e->next) {
            EXPECT_EQ(dmsNameTable::BucketOf(e->name()), b) << e->name();
            EXPECT_EQ(e->previous, previous) << e->name();
            EXPECT_EQ(dmsNameTable::Find(&table, e->name()), e->object) << e->name();
            previous = e;
            ++count;
        }
    }
    return count;
}

std::vector<std::string> ChainNames(const dmsNameTable& table, int bucket)
{
    std::vector<std::string> names;
    for (const auto* e = table.Bucket(bucket); e; e = e->next)
        names.emplace_back(e->name());
    return names;
}

}  // namespace

// A scope of thousands of names: every bucket holds a long chain; removing from the head, the middle
// and the end of chains, and merging two such scopes, keep every chain and every lookup consistent.
TEST_F(NameTable, LongChainsStayConsistentThroughRemovalAndMerge)
{
    constexpr int kNames = 3000;
    dmsNameTable table;
    std::vector<dmsPassport*> objects;
    for (int i = 0; i < kNames; ++i) {
        objects.push_back(Make("", root));
        ASSERT_EQ(dmsNameTable::Register(&table, "n" + std::to_string(i), objects.back(), false), 0);
    }
    EXPECT_EQ(CheckChains(table), kNames);
    // The newest name of a bucket comes first in its chain.
    const int bucket = dmsNameTable::BucketOf("n0");
    std::vector<std::string> chain = ChainNames(table, bucket);
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain.back(), "n0");

    // Head, middle and end of one chain, then every third name.
    const std::vector<std::string> picked = {chain.front(), chain[chain.size() / 2], chain.back()};
    for (const auto& name : picked) {
        dmsPassport* object = dmsNameTable::Find(&table, name);
        ASSERT_NE(object, nullptr);
        dmsNameTable::Remove(&table, std::string_view(name));
        EXPECT_EQ(dmsNameTable::Find(&table, name), nullptr) << name;
        EXPECT_FALSE(object->RawName().has_value()) << name;
    }
    std::vector<std::string> expected = chain;
    for (const auto& name : picked)
        expected.erase(std::find(expected.begin(), expected.end(), name));
    EXPECT_EQ(ChainNames(table, bucket), expected);
    int removed = 3;
    for (int i = 0; i < kNames; i += 3) {
        const std::string name = "n" + std::to_string(i);
        if (std::find(picked.begin(), picked.end(), name) != picked.end())
            continue;
        dmsNameTable::Remove(&table, std::string_view(name));
        ++removed;
    }
    EXPECT_EQ(CheckChains(table), kNames - removed);
    EXPECT_EQ(dmsNameTable::Register(&table, "n0", objects[0], false), 0);  // a removed name is free again

    // Merging: names of the source that the destination holds stay the destination's; the others move
    // to the end of the destination's chains in the source's order.
    dmsNameTable source;
    std::vector<std::string> sourceNames;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "n" + std::to_string(i * 5);  // some present, some removed above
        if (dmsNameTable::Register(&source, name, Make("", root), false) == 0)
            sourceNames.push_back(name);
    }
    std::map<std::string, dmsPassport*> before;
    for (const auto& name : sourceNames)
        before[name] = dmsNameTable::Find(&table, name);
    const std::vector<std::string> chainBefore = ChainNames(table, bucket);
    std::vector<std::string> sourceChain = ChainNames(source, bucket);
    const int sizeBefore = CheckChains(table);
    dmsNameTable::Merge(&table, &source);
    int added = 0;
    for (const auto& name : sourceNames) {
        dmsPassport* found = dmsNameTable::Find(&table, name);
        if (before[name]) {
            EXPECT_EQ(found, before[name]) << name;
        } else {
            ++added;
            EXPECT_NE(found, nullptr) << name;
        }
    }
    EXPECT_EQ(CheckChains(table), sizeBefore + added);
    EXPECT_EQ(CheckChains(source), 0);
    std::vector<std::string> mergedChain = chainBefore;
    for (const auto& name : sourceChain)
        if (std::find(chainBefore.begin(), chainBefore.end(), name) == chainBefore.end())
            mergedChain.push_back(name);
    EXPECT_EQ(ChainNames(table, bucket), mergedChain);
    for (const auto& name : sourceNames)
        EXPECT_EQ(dmsNameTable::Find(&source, name), nullptr) << name;
}

// Names removed, refused and entered again, short and long, in any order: every chain keeps the
// newest name first, every lookup finds its object; a cleared table is empty and takes names again.
TEST_F(NameTable, RemovedNamesMakeRoomForNewOnesAndAClearedTableStartsAfresh)
{
    dmsNameTable table;
    std::map<int, std::vector<std::string>> chains;  // by bucket, newest name first
    std::map<std::string, dmsPassport*> present;
    auto name = [](int i) {
        return i % 2 ? "s" + std::to_string(i) : "a_name_well_beyond_a_short_text_" + std::to_string(i);
    };
    auto enter = [&](int i) {
        dmsPassport* object = Make("", root);
        ASSERT_EQ(dmsNameTable::Register(&table, name(i), object, false), 0) << name(i);
        EXPECT_EQ(*object->RawName(), name(i));
        auto& chain = chains[dmsNameTable::BucketOf(name(i))];
        chain.insert(chain.begin(), name(i));
        present[name(i)] = object;
    };
    auto check = [&] {
        EXPECT_EQ(CheckChains(table), static_cast<int>(present.size()));
        for (const auto& [bucket, chain] : chains)
            EXPECT_EQ(ChainNames(table, bucket), chain) << bucket;
        for (const auto& [text, object] : present)
            EXPECT_EQ(dmsNameTable::Find(&table, text), object) << text;
    };

    for (int i = 0; i < 200; ++i)
        enter(i);
    for (int i = 0; i < 200; i += 3) {
        dmsNameTable::Remove(&table, std::string_view(name(i)));
        auto& chain = chains[dmsNameTable::BucketOf(name(i))];
        chain.erase(std::find(chain.begin(), chain.end(), name(i)));
        present.erase(name(i));
        EXPECT_EQ(dmsNameTable::Find(&table, name(i)), nullptr);
    }
    for (int i = 1; i < 200; i += 3)  // names in use are refused and change nothing
        EXPECT_EQ(dmsNameTable::Register(&table, name(i), Make("", root), false), 8) << name(i);
    check();
    for (int i = 200; i < 300; ++i)
        enter(i);
    for (int i = 0; i < 30; i += 3)  // removed names are free again
        enter(i);
    check();

    dmsNameTable::Clear(&table);
    EXPECT_EQ(CheckChains(table), 0);
    for (const auto& [text, object] : present)
        EXPECT_EQ(dmsNameTable::Find(&table, text), nullptr) << text;
    chains.clear();
    present.clear();
    for (int i = 0; i < 10; ++i)
        enter(i);
    check();
}

namespace {
class NameTableInTheModel : public ModelStoreTest {};
}  // namespace

// With the program's dictionary in force, a user's scalar, sensor or function may not take the keyword
// of a class of any of those three types; any other object may, and so may every other name.
TEST_F(NameTableInTheModel, KeywordsOfValueClassesAreRefusedOnlyToValueObjects)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    std::map<std::string, bool> reserved;  // by name: whether a function, sensor or scalar class has it
    for (int i = 0; i < d->ClassCount(); ++i) {
        const dmsClassInfo& c = d->Classes()[i];
        if (!c.keyword.empty())
            reserved[c.keyword] = reserved[c.keyword] || c.typeCode == typecode::FUNCTION ||
                                  c.typeCode == typecode::SENSOR || c.typeCode == typecode::SCALAR;
    }
    std::vector<std::string> keywords;
    for (const auto& entry : reserved)
        keywords.push_back(entry.first);
    for (const std::string& keyword : keywords) {
        reserved.emplace(keyword + "_1", false);
        reserved.emplace("my" + keyword, false);
    }
    int reservedCount = 0;
    for (const auto& entry : reserved)
        reservedCount += entry.second;
    ASSERT_GT(reservedCount, 3);

    const int types[] = {typecode::SCALAR, typecode::SENSOR, typecode::FUNCTION, typecode::BODY};
    for (int type : types) {
        dmsNameTable table;
        for (const auto& [name, isReserved] : reserved) {
            auto* object = new CountingObject(type);
            root->AddChild(object, false, false);
            store->objectList.Append(object);  // the store frees what it lists
            const bool refused = isReserved && type != typecode::BODY;
            MessageLog::instance().truncateMessages(0);
            ASSERT_EQ(dmsNameTable::Register(&table, name, object, true), refused ? 9 : 0) << name << " " << type;
            EXPECT_EQ(object->RawName().has_value(), !refused) << name;
            if (refused) {
                ASSERT_FALSE(MessageLog::instance().entries().empty());
                const LogMessage& message = MessageLog::instance().entries().back();
                EXPECT_EQ(std::make_pair(message.group, message.code), std::make_pair(5, 50)) << name;
                EXPECT_EQ(message.args.at(1), name);
            }
        }
    }
    MessageLog::instance().truncateMessages(0);
}

// A scope of a few names keeps only the chains it uses: a chain emptied, made again, and brought by a
// merge into a table that had none in that bucket, all stay consistent.
TEST_F(NameTable, AFewNamesKeepTheirChainsThroughRemovalAndMerge)
{
    // "Bk" shares the bucket of "a": 66·31 + 107 = 2153 = 8·257 + 97.
    ASSERT_EQ(dmsNameTable::BucketOf("Bk"), 97);
    dmsNameTable table;
    auto* a = Make("", root);
    auto* bk = Make("", root);
    auto* ab = Make("", root);
    ASSERT_EQ(dmsNameTable::Register(&table, "a", a, false), 0);
    ASSERT_EQ(dmsNameTable::Register(&table, "Bk", bk, false), 0);
    ASSERT_EQ(dmsNameTable::Register(&table, "ab", ab, false), 0);
    EXPECT_EQ(ChainNames(table, 97), (std::vector<std::string>{"Bk", "a"}));
    dmsNameTable::Remove(&table, std::string_view("a"));
    dmsNameTable::Remove(&table, std::string_view("Bk"));
    EXPECT_EQ(table.Bucket(97), nullptr);
    ASSERT_EQ(dmsNameTable::Register(&table, "a", a, false), 0);
    EXPECT_EQ(ChainNames(table, 97), (std::vector<std::string>{"a"}));

    dmsNameTable source;
    auto* movedBk = Make("", root);
    auto* movedB = Make("", root);
    auto* clash = Make("", root);
    ASSERT_EQ(dmsNameTable::Register(&source, "Bk", movedBk, false), 0);
    ASSERT_EQ(dmsNameTable::Register(&source, "b", movedB, false), 0);
    ASSERT_EQ(dmsNameTable::Register(&source, "ab", clash, false), 0);
    dmsNameTable::Merge(&table, &source);
    EXPECT_EQ(ChainNames(table, 97), (std::vector<std::string>{"a", "Bk"}));
    EXPECT_EQ(ChainNames(table, 98), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ChainNames(table, 21), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(dmsNameTable::Find(&table, "ab"), ab);
    EXPECT_EQ(dmsNameTable::Find(&table, "Bk"), movedBk);
    EXPECT_EQ(CheckChains(table), 4);
    EXPECT_EQ(CheckChains(source), 0);
}

// A scope's names are found and a name in use is refused whatever the table's size: on the chains of a
// small table, through the index of a large one, while a table grows past the size at which it starts
// indexing (by registering and by merging) and after it shrinks below it again.
TEST_F(NameTable, NamesAreFoundAndRefusedAcrossEveryTableSize)
{
    dmsNameTable table;
    std::map<std::string, dmsPassport*> held;
    auto enter = [&](dmsNameTable& into, const std::string& name) {
        dmsPassport* object = Make("", root);
        EXPECT_EQ(dmsNameTable::Register(&into, name, object, false), 0) << name;
        EXPECT_EQ(dmsNameTable::Register(&into, name, Make("", root), false), 8) << name;
        return object;
    };
    auto expectHeld = [&](int count) {
        ASSERT_EQ(CheckChains(table), count);
        for (const auto& [name, object] : held)
            EXPECT_EQ(dmsNameTable::Find(&table, name), object) << name;
        EXPECT_EQ(dmsNameTable::Find(&table, "absent"), nullptr);
    };
    for (int i = 0; i < 40; ++i) {
        const std::string name = "s" + std::to_string(i);
        held[name] = enter(table, name);
        expectHeld(i + 1);
    }
    for (int i = 0; i < 40; i += 2) {
        const std::string name = "s" + std::to_string(i);
        dmsNameTable::Remove(&table, std::string_view(name));
        held.erase(name);
    }
    expectHeld(20);
    for (int i = 1; i < 40; i += 2) {
        const std::string name = "s" + std::to_string(i);
        dmsNameTable::Remove(&table, std::string_view(name));
        held.erase(name);
        expectHeld(static_cast<int>(held.size()));
    }
    held["s3"] = enter(table, "s3");
    expectHeld(1);

    // A small destination grows past the threshold by a merge; a name both hold stays the destination's.
    dmsNameTable source;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "m" + std::to_string(i);
        held[name] = enter(source, name);
    }
    enter(source, "s3");
    dmsNameTable::Merge(&table, &source);
    expectHeld(31);
    EXPECT_EQ(CheckChains(source), 0);
    EXPECT_EQ(dmsNameTable::Register(&table, "m7", Make("", root), false), 8);

    dmsNameTable::Clear(&table);
    held.clear();
    expectHeld(0);
    held["s3"] = enter(table, "s3");
    expectHeld(1);
}

#include "CoreFixture.h"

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
        EXPECT_EQ(dmsNameTable::Register(body->EnsureNameTable(), c.name, o, false), 0);
        EXPECT_EQ(store->nameIndex.at(c.indexed), o);
    }
    // Under an owner without a name the name stands alone.
    auto* top = new CountingObject();
    top->MarkInternal();
    root->AddChild(top, false, false);
    EXPECT_EQ(dmsNameTable::Register(root->GetNameTable(), "sys", top, false), 0);
    EXPECT_EQ(store->nameIndex.at("sys"), top);
    // A refused duplicate leaves no index entry behind.
    auto* refused = new CountingObject();
    refused->MarkInternal();
    auto* other = Make("other");
    other->AddChild(refused, false, false);
    auto* clash = new CountingObject();
    other->AddChild(clash, false, false);
    ASSERT_EQ(dmsNameTable::Register(other->EnsureNameTable(), "p", clash, false), 0);
    EXPECT_EQ(dmsNameTable::Register(other->EnsureNameTable(), "p", refused, false), 8);
    EXPECT_EQ(store->nameIndex.count("other.p"), 0u);
}

}  // namespace

// The force-element base on its own: switching, the state record, the body binding and the balance
// check, on a plain element with hand-made bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/core/TypeCodes.h"

namespace {

// An element with a given number of bodies whose law applies nothing of its own.
class PlainElement : public dmsForceElement {
public:
    explicit PlainElement(int bodies) : dmsForceElement(bodies, methodcode::FORCE_SPRING_SIMPLE, 0) {}

protected:
    // Reports success and touches no block, so the wrenches that a test writes by hand are the
    // ones the base class then handles.
    bool EvaluateActiveForces() override { return true; }
};

// Six consecutive numbers from base on: MakeWrench(10) has the force (10, 11, 12) and the moment
// (13, 14, 15), so a swapped component, or a force taken for a moment, shows in a comparison.
Wrench MakeWrench(double base) { return {{base, base + 1, base + 2}, {base + 3, base + 4, base + 5}}; }

// Compares with == and no tolerance, which suits values that are only stored, copied or zeroed;
// wrenches that come out of arithmetic need EXPECT_NEAR instead.
bool SameWrench(const Wrench& a, const Wrench& b) { return a.force == b.force && a.moment == b.moment; }

// Distinct numbers in every saved field of every block.
void FillBlocks(dmsForceElement& element)
{
    // The wrenches of block i start at 100 i + 10, + 20 and + 30, so the reaction of block 1 holds
    // 120 to 125. No two wrenches share a number, and a record that mixed up blocks or fields
    // could not pass for a correct one.
    for (int i = 0; i < element.BodyCount(); ++i) {
        VDCBodyBlock& block = element.Block(i);
        block.Rows().atomFrame.origin = {0.5 + i, 1.5 + i, 2.5 + i};
        for (int k = 0; k < 9; ++k)
            block.Rows().atomFrame.axes.m[k] = 10.0 * i + k;
        block.Motion().appliedWrench = MakeWrench(100.0 * i + 10);
        block.Wrenches().reaction = MakeWrench(100.0 * i + 20);
        block.Wrenches().secondApplied = MakeWrench(100.0 * i + 30);
    }
}

// Reads four bytes with the lowest first: 03 40 23 01 gives 0x01234003. The top byte is widened to
// unsigned before its shift, because a byte of 0x80 or more would otherwise be shifted into the
// sign bit of an int. The caller must make sure that at + 3 is still inside the vector.
std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Shared by the whole test program, since a plain callback function has nowhere else to keep its
// count; a test that reads it sets it to zero first.
int g_notices = 0;
void CountNotice(dmsPassport*) { ++g_notices; }

}  // namespace

TEST(ForceElement, SwitchingOffZeroesEveryWrenchAtOnceAndOnLeavesThemZero)
{
    PlainElement element(2);
    element.InitActiveState();
    ASSERT_TRUE(element.IsActive());
    FillBlocks(element);
    EXPECT_TRUE(element.SetActive(false));
    EXPECT_FALSE(VDCFlags::Test(element.flags, vdcobject::kActive));
    // Checked straight after SetActive(false), with no ComputeForces in between: the switch itself
    // must clear the applied wrench, the reaction and the second applied wrench of both blocks.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(SameWrench(element.Block(i).appliedWrench(), Wrench{}));
        EXPECT_TRUE(SameWrench(element.Block(i).Wrenches().reaction, Wrench{}));
        EXPECT_TRUE(SameWrench(element.Block(i).Wrenches().secondApplied, Wrench{}));
    }
    // Switching on does not bring the former loads back; the wrench stays zero until something
    // computes or writes it.
    EXPECT_TRUE(element.SetActive(true));
    EXPECT_TRUE(VDCFlags::Test(element.flags, vdcobject::kActive));
    EXPECT_TRUE(SameWrench(element.Block(0).appliedWrench(), Wrench{}));

    // An element that is off applies nothing, whatever its blocks held.
    element.SetActive(false);
    // Written after the switch-off, so only ComputeForces can clear it. The call still returns
    // true: an element that is off is no failure.
    element.Block(1).Motion().appliedWrench = MakeWrench(7);
    EXPECT_TRUE(element.ComputeForces());
    EXPECT_TRUE(SameWrench(element.Block(1).appliedWrench(), Wrench{}));
}

TEST(ForceElement, ReleaseReturnsToTheInitialState)
{
    PlainElement element(2);
    element.InitActiveState();  // no "work" key: on
    element.SetActive(false);   // as an event would during a run
    // Both the element's own state and the bit in its flag word have to come back, hence the two
    // checks below.
    element.ReleaseFixation();
    EXPECT_TRUE(element.IsActive());
    EXPECT_TRUE(VDCFlags::Test(element.flags, vdcobject::kActive));
}

TEST(ForceElement, StateRecordOfAnElementThatIsOffIsOneInt)
{
    PlainElement element(2);
    element.SetActive(false);
    std::vector<std::uint8_t> bytes;
    element.SaveState(bytes);
    // The leading int is 1 for an element that is off and 0 for one that is on (see the round trip
    // below). When it is off nothing follows, neither a body count nor the flag word.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST(ForceElement, StateRecordRoundTripsEveryBlock)
{
    PlainElement element(2);
    element.InitActiveState();
    FillBlocks(element);
    // Set after the blocks are filled and just before saving; the whole word has to survive, not
    // only the active bit.
    element.flags.word = 0x1234003;
    std::vector<std::uint8_t> bytes{0xEE};  // the record follows other objects' bytes
    element.SaveState(bytes);
    // One foreign byte, the on/off int, the body count, two blocks of 240 bytes and the flag word:
    // 493 bytes. The 240 bytes are 30 doubles: 3 for the frame's origin, 9 for its axes and 6 for
    // each of the three wrenches.
    ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 2 * 240 + 4);
    EXPECT_EQ(Int32At(bytes, 1), 0);
    EXPECT_EQ(Int32At(bytes, 5), 2);
    // The first block starts at 1 + 4 + 4 = 9, which is no multiple of 8, so the double is copied
    // out with memcpy rather than read through a cast pointer.
    double first = 0;
    std::memcpy(&first, bytes.data() + 9, sizeof first);
    EXPECT_EQ(first, 0.5);  // the flexible frame's origin leads each body's part
    EXPECT_EQ(Int32At(bytes, bytes.size() - 4), 0x1234003);

    PlainElement restored(2);
    restored.InitActiveState();
    // Starts behind the foreign byte. RestoreState moves the offset to the end of its own record,
    // which lets several objects be read one after another from the same bytes.
    std::size_t offset = 1;
    restored.RestoreState(bytes, offset);
    EXPECT_EQ(offset, bytes.size());
    EXPECT_EQ(restored.flags.word, 0x1234003u);
    for (int i = 0; i < 2; ++i) {
        const VDCBodyBlock& a = element.Block(i);
        const VDCBodyBlock& b = restored.Block(i);
        EXPECT_EQ(a.Rows().atomFrame.origin, b.Rows().atomFrame.origin);
        EXPECT_EQ(a.Rows().atomFrame.axes, b.Rows().atomFrame.axes);
        EXPECT_TRUE(SameWrench(a.appliedWrench(), b.appliedWrench()));
        EXPECT_TRUE(SameWrench(a.Wrenches().reaction, b.Wrenches().reaction));
        EXPECT_TRUE(SameWrench(a.Wrenches().secondApplied, b.Wrenches().secondApplied));
    }
}

TEST(ForceElement, RestoringSwitchesTheElementAndSaysSo)
{
    PlainElement on(2);
    on.InitActiveState();
    FillBlocks(on);
    std::vector<std::uint8_t> onRecord;
    on.SaveState(onRecord);
    const std::vector<std::uint8_t> offRecord{1, 0, 0, 0};

    g_notices = 0;
    // The former callback is kept and put back at the end, so that restores in later tests do not
    // go on counting here.
    const RestoreSwitchNotice previous = SetRestoreSwitchNotice(&CountNotice);
    PlainElement element(2);
    // The element has to differ from the record for the notice to be given: it is off here and
    // onRecord switches it on.
    element.SetActive(false);
    std::size_t offset = 0;
    element.RestoreState(onRecord, offset);
    EXPECT_TRUE(element.IsActive());
    EXPECT_TRUE(SameWrench(element.Block(1).Wrenches().reaction, on.Block(1).Wrenches().reaction));
    EXPECT_EQ(g_notices, 1);

    offset = 0;
    // The four-byte record carries no wrenches, yet the reaction restored a moment ago must be
    // gone: restoring to off clears the blocks as switching off does.
    element.RestoreState(offRecord, offset);
    EXPECT_EQ(offset, 4u);
    EXPECT_FALSE(element.IsActive());
    EXPECT_TRUE(SameWrench(element.Block(1).Wrenches().reaction, Wrench{}));
    EXPECT_EQ(g_notices, 2);

    offset = 0;
    element.RestoreState(offRecord, offset);  // no change: nothing to say
    EXPECT_EQ(g_notices, 2);
    SetRestoreSwitchNotice(previous);
}

TEST(ForceElement, RecordOfAnotherBodyCountOrShortIsRefusedAndChangesNothing)
{
    PlainElement three(3);
    three.InitActiveState();
    FillBlocks(three);
    std::vector<std::uint8_t> threeRecord;
    three.SaveState(threeRecord);

    PlainElement two(2);
    two.InitActiveState();
    FillBlocks(two);
    const Wrench kept = two.Block(1).appliedWrench();
    std::vector<std::uint8_t> twoRecord;
    two.SaveState(twoRecord);

    // In order: a record for three bodies, one that lacks the last byte of its flag word, one that
    // breaks off after two of the four bytes of the body count, and an empty one.
    const std::vector<std::vector<std::uint8_t>> refused = {
        threeRecord,
        std::vector<std::uint8_t>(twoRecord.begin(), twoRecord.end() - 1),
        std::vector<std::uint8_t>(twoRecord.begin(), twoRecord.begin() + 6),
        {},
    };
    for (std::size_t k = 0; k < refused.size(); ++k) {
        std::size_t offset = 0;
        // Switching off zeroes the wrenches, so the kept one has to be written afterwards. The
        // element is then off with a non-zero load, a state that a partly applied record would
        // disturb visibly.
        two.SetActive(false);
        two.Block(1).Motion().appliedWrench = kept;
        EXPECT_THROW(two.RestoreState(refused[k], offset), std::runtime_error) << k;
        // The offset must not move either, or a caller that catches the exception would go on
        // reading at a wrong place.
        EXPECT_EQ(offset, 0u) << k;
        EXPECT_FALSE(two.IsActive()) << k;
        EXPECT_TRUE(SameWrench(two.Block(1).appliedWrench(), kept)) << k;
    }
}

TEST(ForceElement, BindingFillsOnlyTheBlocksThatHaveBodyAndPoint)
{
    dmsBodyAbstract b1, b2, b3;
    // The second body stands turned by 90 degrees about z and moved: its block keeps the attachment
    // frame in the body's own frame.
    b2.Motion().globalFrame.origin = {1, 2, 3};
    // The matrix is given row by row and the body's axes are its columns: the first column is (0,
    // 1, 0), so the body's x axis points along global y.
    b2.Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    PlainElement element(3);
    // Blocks 0 and 2 get a load beforehand to tell a bound block from a skipped one: binding
    // clears the first and leaves the other as it is.
    element.Block(2).Motion().appliedWrench = MakeWrench(5);
    element.Block(0).Motion().appliedWrench = MakeWrench(6);
    CoordinateFrame f1;
    f1.origin = {0.1, 0.2, 0.3};
    CoordinateFrame f2;
    f2.origin = {1, 3, 3};
    // Three bodies but two frames: the third block has no point and so stays without its body,
    // too.
    element.BodyBinding().BindPoints({&b1, &b2, &b3}, {f1, f2});

    EXPECT_EQ(element.Block(0).part, static_cast<Part*>(&b1));
    EXPECT_TRUE(SameWrench(element.Block(0).appliedWrench(), Wrench{}));
    EXPECT_EQ(element.Block(0).globalFrame().origin, f1.origin);
    EXPECT_EQ(element.Block(1).part, static_cast<Part*>(&b2));
    // Rᵀ (g - o) with g - o = (0, 1, 0): the body's x axis is global y.
    const Vector3 local = element.Block(1).frameInPart.origin;
    EXPECT_NEAR(local.x, 1, 1e-15);
    EXPECT_NEAR(local.y, 0, 1e-15);
    EXPECT_NEAR(local.z, 0, 1e-15);
    // The attachment frame has global axes, so seen from the body its axes are Rᵀ alone.
    EXPECT_EQ(element.Block(1).frameInPart.axes, b2.globalFrame().axes.transposed());
    EXPECT_EQ(element.Block(2).part, nullptr);
    EXPECT_TRUE(SameWrench(element.Block(2).appliedWrench(), MakeWrench(5)));

    // The run moves the body; the attachment follows it.
    b2.Motion().globalFrame.origin = {0, 0, 0};
    b2.Motion().globalFrame.axes = Matrix3::identity();
    // Recomputes o + R · local from the body's present frame: with o = 0 and R = identity the
    // point lands at (1, 0, 0), its local position.
    element.UpdateAttachmentPoints();
    EXPECT_NEAR(element.Block(1).globalFrame().origin.x, 1, 1e-15);
    EXPECT_NEAR(element.Block(1).globalFrame().origin.y, 0, 1e-15);
}

TEST(ForceElement, FixationRegistersWithEveryBody)
{
    dmsBodyAbstract b1, b2;
    PlainElement element(2);
    element.BodyBinding().BindBodies({&b1, &b2});
    ASSERT_TRUE(element.Fixation());
    ASSERT_EQ(b2.AttachedElements().size(), 1u);
    EXPECT_EQ(b2.AttachedElements()[0].element, &element);
    // The index is the block's place in the element, not a position in the body's list: b2 was
    // bound second and gets 1 although this is its first entry.
    EXPECT_EQ(b2.AttachedElements()[0].index, 1);
    EXPECT_EQ(b1.AttachedElements()[0].index, 0);
}

TEST(ForceElement, BalanceFollowsTheReactionRule)
{
    // slack is added to the reaction's force along x: the sum is balanced while |slack| <= 1e-6 of the largest
    // component (1e6 N below) plus 1e-6.
    struct Case {
        Vector3 p1, p2, f, m;
        bool reactionOnSecond;
        double slack;
        bool balanced;
    };
    // In the first case (p1 - p2) × f = (0, 0, 20) cancels m, so the second body needs no moment.
    // The third leaves the load without a reaction. The last two lie on either side of the limit
    // 1e-6 · 1e6 + 1e-6 = 1.000001 N.
    const Case cases[] = {
        {{0, 0, 0}, {0.5, 0.2, 0}, {100, 0, 0}, {0, 0, -20}, true, 0, true},
        {{1, 2, 3}, {-400, 250, 70}, {3, -4, 5}, {0.5, 1, -2}, true, 0, true},
        {{0, 0, 0}, {1, 0, 0}, {0, 10, 0}, {0, 0, 0}, false, 0, false},
        {{0, 0, 0}, {0, 0, 0}, {1e6, 0, 0}, {0, 0, 0}, true, 0.5, true},
        {{0, 0, 0}, {0, 0, 0}, {1e6, 0, 0}, {0, 0, 0}, true, 1.5, false},
    };
    for (const Case& c : cases) {
        PlainElement element(2);
        element.Block(0).Motion().globalFrame.origin = c.p1;
        element.Block(1).Motion().globalFrame.origin = c.p2;
        element.Block(0).Motion().appliedWrench = {c.f, c.m};
        // The reaction is the opposite force, and the opposite moment carried over from p1 to p2
        // by the arm p1 - p2; without that arm, cases with distant points would not balance.
        if (c.reactionOnSecond)
            element.Block(1).Motion().appliedWrench = {-c.f + Vector3{c.slack, 0, 0}, -(c.m + cross(c.p1 - c.p2, c.f))};
        EXPECT_EQ(element.IsBalanced(), c.balanced);
        // The same check from the blocks' parts, as an element that finds them on several threads sums them.
        const dmsForceElement::BalancePart parts[] = {element.BalancePartOf(0), element.BalancePartOf(1)};
        EXPECT_EQ(dmsForceElement::IsBalanced(parts, 2), c.balanced);
        // The first part alone is balanced only if its load is zero. No case has a zero force, so
        // false is expected each time.
        EXPECT_EQ(dmsForceElement::IsBalanced(parts, 1), c.f == Vector3{} && c.m == Vector3{});
    }
    // A sum over no parts is balanced, and with a count of zero the pointer may be null.
    EXPECT_TRUE(dmsForceElement::IsBalanced(nullptr, 0));
}

TEST(ForceElement, FrameFromTwoAxes)
{
    const double s = 1 / std::sqrt(2.0);
    struct Case {
        // a1 and a2 are the column numbers (0 = x, 1 = y, 2 = z) that belong to d1 and d2. d1
        // fixes its axis exactly, while d2 only fixes the plane: of (1, 1, 0) next to x only the
        // part (0, 1, 0) counts.
        int a1;
        Vector3 d1;
        int a2;
        Vector3 d2;
        Matrix3 expected;
    };
    const Case cases[] = {
        {0, {1, 0, 0}, 1, {1, 1, 0}, Matrix3::identity()},
        // z along the first vector, x in the plane of z and (1, 1, 0).
        {2, {0, 0, 1}, 0, {1, 1, 0}, Matrix3{{s, -s, 0, s, s, 0, 0, 0, 1}}},
        // y along the first vector, z in the plane of y and (0, 1, 1).
        {1, {0, 1, 0}, 2, {0, 1, 1}, Matrix3::identity()},
    };
    for (const Case& c : cases) {
        const Matrix3 m = MatrixFromTwoAxes(c.a1, c.d1, c.a2, c.d2);
        // The elements are stored row by row while the axes are columns, so the second case has x
        // = (s, s, 0) in elements 0, 3 and 6.
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m.m[k], c.expected.m[k], 1e-15) << c.a1 << " " << k;
    }
}

TEST(ForceElement, PointBindingGathersTheBodiesOfItsEntries)
{
    dmsBodyAbstract b1, b2;
    PlainElement element(2);
    // Four entries name two bodies twice each; the set below must hold each body once.
    element.PointBinding().SetEntries({{nullptr, 0, &b1}, {nullptr, 2, &b2}, {nullptr, 0, &b1}, {nullptr, 1, &b2}});
    element.PointBinding().CollectDependencies();
    const DependencySets& sets = element.PointBinding().Dependencies();
    EXPECT_EQ(sets.bodies, (DependencySets::BodySet{static_cast<Part*>(&b1), static_cast<Part*>(&b2)}));
    EXPECT_TRUE(sets.first.empty());
    EXPECT_TRUE(sets.second.empty());
    // Collected afresh each time.
    element.PointBinding().SetEntries({{nullptr, 0, &b2}});
    element.PointBinding().CollectDependencies();
    EXPECT_EQ(element.PointBinding().Dependencies().bodies, DependencySets::BodySet{static_cast<Part*>(&b2)});
}

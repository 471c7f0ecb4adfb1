// The geared joints, rigid joint lists and user joints written back as model text: read, write, read the
// text again and write it again give the same objects and the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "mechanics/MechanicsFamilies.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

const char* const kModel = R"(body G = body();
body A = body();
body B = body();
body H = body();
point O = point(0 [m], 0 [m], 0 [m]);
point P = point(1 [m], 2 [m], 3 [m]);
point Q = point(4 [m], 6 [m], 3 [m]);
vector ex = vector(1, 0, 0);
vector ey = vector(0, 1, 0);
vector ez = vector(0, 0, 1);
scalar three = 3;
scalar half = 0.5;
node N = node(P, 0, 0, 0);
node M = node(Q, 0, 0, 0);
joint red = reduction(H, A, B, O, ex, P, ey, three);
joint dif = differential(H, A, B, G, O, ez, P, ex, -2, freeze = freeze:);
joint gear = wheelGear(A, O, ex, B, P, ey, half, work = off:);
joint weld = rigid(list(A, B, H));
joint weld2 = rigid2(G, list(A, B), work = off:);
joint u = user(A, B, N, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:);
joint u2 = user2(A, N, B, M, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:);
)";

TEST(GearedJointsWriter, EveryKindReadsWritesAndReadsBackTheSame)
{
    InstallMechanicsFamilies();
    ReadModel first;
    ASSERT_EQ(first.Read(kModel), 0);
    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok) << text1;
    for (const char* keyword : {"reduction(", "differential(", "wheelGear(", "rigid(", "rigid2(", "user(", "user2("})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
    const auto signature1 = first.Signature();
    first.store.reset();

    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    const std::string text2 = second.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second.Signature(), signature1) << text1;
    EXPECT_EQ(text2, text1);
}

}  // namespace

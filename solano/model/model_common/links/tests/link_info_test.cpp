// The stereo-link states of a mixing memory: each kind's table holds its
// last channel and nothing past it; the kinds without a table pair by parity
// (or not at all).
#include <gtest/gtest.h>

#include "LinkResult.h"
#include "MMSStLinkInfo.h"

using ParameterLink::MMSStLinkInfo;

TEST(StereoLinkInfo, EachTableEndsAtItsLastChannel)
{
    struct Kind {
        uint32_t kind, count;
    };
    const Kind kinds[] = {{0, 144}, {1, 72}, {2, 36}};
    MMSStLinkInfo info;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const uint32_t last = k.count - 1;
        EXPECT_EQ(info.setState(k.kind, last, 2), ParameterLink::kLinkOk);
        EXPECT_EQ(info.getState(k.kind, last), 2u);
        EXPECT_TRUE(info.isLinked(k.kind, last));
        EXPECT_EQ(info.getPartner(k.kind, last), last - 1);
        EXPECT_EQ(info.setState(k.kind, k.count, 1), ParameterLink::kLinkFailure);
        EXPECT_EQ(info.getState(k.kind, k.count), 0u);
        EXPECT_FALSE(info.isLinked(k.kind, k.count));
    }
    EXPECT_EQ(info.getPartner(0, 144), 144u);
    // Stereo buses pair by parity; kind 5 never pairs; no other kind has a table.
    EXPECT_EQ(info.getState(3, 2), 1u);
    EXPECT_EQ(info.getState(3, 3), 2u);
    EXPECT_EQ(info.getPartner(3, 3), 2u);
    EXPECT_EQ(info.getState(5, 3), 0u);
    EXPECT_FALSE(info.isLinked(5, 3));
    EXPECT_EQ(info.getPartner(5, 3), 3u);
    EXPECT_EQ(info.setState(3, 0, 1), ParameterLink::kLinkFailure);
}

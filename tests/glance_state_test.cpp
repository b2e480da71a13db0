/*
 * Tests the ring of glance points, the defaults of the shared state that holds one, and the JSON
 * text of a single point. The ring takes points at both ends and drops from the opposite end when
 * full. The shared state is one object, so the test that fills its ring also empties it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collector/glance.hpp"

using collector::GlancePoint;
using collector::PointRing;

namespace {
GlancePoint pt(std::int64_t t) {
    GlancePoint p;
    p.t = t;
    p.online = true;
    return p;
}
}  // namespace

TEST(GlanceRing, PushDropsOldestAndPrependDropsNewest) {
    PointRing ring;
    // The ring holds 300 points, so the 301st push drops point 1 and index 0 becomes point 2.
    for (int i = 1; i <= 301; ++i) ring.push_back(pt(i));
    ASSERT_EQ(ring.size(), 300u);
    EXPECT_EQ(ring.at(0).t, 2);
    EXPECT_EQ(ring.at(299).t, 301);

    ring.push_front(pt(1));  // full: the newest (301) goes
    ASSERT_EQ(ring.size(), 300u);
    EXPECT_EQ(ring.at(0).t, 1);
    EXPECT_EQ(ring.at(299).t, 300);

    PointRing small;
    small.push_back(pt(10));
    small.push_front(pt(5));
    small.push_front(pt(4));
    auto v = small.to_vector();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].t, 4);
    EXPECT_EQ(v[1].t, 5);
    EXPECT_EQ(v[2].t, 10);
}

// The defaults can only be seen if nothing in the process has changed the state before this test.
TEST(GlanceState, FreshStateAndSharedRing) {
    auto& g = collector::glance_state();
    EXPECT_FALSE(g.online.load());
    EXPECT_FALSE(g.collecting.load());
    EXPECT_TRUE(g.tray_title_enabled.load());
    EXPECT_FALSE(g.glance_events.load());
    EXPECT_FALSE(g.state.get().has_value());
    EXPECT_FALSE(g.applied_tray_texts.get().title.has_value());
    // An empty ring answers the largest 64-bit value, so any real time compares as older.
    EXPECT_EQ(collector::oldest_glance_point_time(), std::numeric_limits<std::int64_t>::max());
    collector::push_glance_point(pt(100));
    collector::prepend_glance_point(pt(50));
    EXPECT_EQ(collector::oldest_glance_point_time(), 50);
    EXPECT_EQ(&g, &collector::glance_state());
    g.points.write([](PointRing& r) { r.clear(); });
}

TEST(GlancePointJson, KeysInOrderAbsentAndNonFiniteAsNull) {
    struct Case {
        GlancePoint p;
        std::string want;
    };
    GlancePoint full{1700000000123, true, 12.5, 1.25, 31.0, 0.5, 2.0, 45.75};
    GlancePoint marker{42, false, {}, {}, {}, {}, {}, {}};
    GlancePoint odd{7, true, std::nan(""), std::numeric_limits<double>::infinity(), 0.1, {}, {}, {}};
    Case cases[] = {
        {full, R"({"t":1700000000123,"online":true,"download":12.5,"upload":1.25,"latency":31.0,"dropRate":0.5,"obstruction":2.0,"power":45.75})"},
        {marker, R"({"t":42,"online":false,"download":null,"upload":null,"latency":null,"dropRate":null,"obstruction":null,"power":null})"},
        {odd, R"({"t":7,"online":true,"download":null,"upload":null,"latency":0.1,"dropRate":null,"obstruction":null,"power":null})"},
    };
    for (const auto& c : cases) {
        // The prefix has to survive: the writer appends to the text and does not replace it.
        std::string out = "prefix:";
        collector::write_glance_point_json(c.p, out);
        EXPECT_EQ(out, "prefix:" + c.want);
    }
}

#include "speedtest/AdPause.h"

#include <gtest/gtest.h>

using namespace speedtest;

TEST(AdPauseTest, EachViewAddsAndWithdrawsOnlyItsOwnIdentifier)
{
    AdPause registry;
    int notices = 0;
    QObject::connect(&registry, &AdPause::reasonsChanged, [&] { ++notices; });
    AdPauseModifier a(registry), b(registry);

    a.shown(false);
    EXPECT_TRUE(registry.reasons().isEmpty());
    EXPECT_EQ(notices, 1);  // told even when nothing changed
    b.shown(true);
    a.activeChanged(true);
    EXPECT_EQ(registry.reasons(), (QSet<QUuid>{a.id(), b.id()}));
    a.activeChanged(false);
    EXPECT_EQ(registry.reasons(), QSet<QUuid>{b.id()});

    b.hidden();  // leaving while busy leaves nothing behind
    EXPECT_TRUE(registry.reasons().isEmpty());
    const QUuid before = b.id();
    b.shown(true);
    EXPECT_EQ(registry.reasons(), QSet<QUuid>{before});
    a.activeChanged(true);
    a.hidden();
    a.activeChanged(false);  // not shown: no report
    EXPECT_EQ(registry.reasons(), QSet<QUuid>{before});
}

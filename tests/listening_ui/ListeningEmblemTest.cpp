#include "ui/kit/Motion.h"
#include "ui/listening/ListeningEmblem.h"

#include <gtest/gtest.h>

using namespace ui::listening;

TEST(ListeningEmblem, FramesFollowThePulses)
{
    constexpr double eps = 1e-9;
    // At rest.
    EmblemFrame f = emblemFrame(0);
    EXPECT_NEAR(f.rings[0].opacity, 0.45, eps);
    EXPECT_NEAR(f.rings[1].opacity, 0.37, eps);
    EXPECT_NEAR(f.rings[2].opacity, 0.29, eps);
    for (const auto& r : f.rings) {
        EXPECT_EQ(r.lineWidth, 1);
        EXPECT_EQ(r.scale, 1);
    }
    EXPECT_EQ(f.rings[0].diameter, 49);
    EXPECT_EQ(f.rings[2].diameter, 73);
    EXPECT_EQ(f.symbolScale, 1);
    EXPECT_EQ(f.symbolRotation, 0);

    // The first pulse of the symbol at its peak: larger, lifted, turned anticlockwise.
    f = emblemFrame(0.425);
    EXPECT_NEAR(f.symbolScale, 1.065, eps);
    EXPECT_NEAR(f.symbolOffsetY, -1.6, eps);
    EXPECT_NEAR(f.symbolRotation, -5, eps);

    // The second pulse alone: normal size and place, turned clockwise.
    f = emblemFrame(1.0);
    EXPECT_NEAR(f.symbolScale, 1, eps);
    EXPECT_NEAR(f.symbolOffsetY, 0, eps);
    EXPECT_NEAR(f.symbolRotation, 3, eps);

    // Ring 0 at its peak.
    f = emblemFrame(0.745);
    EXPECT_NEAR(f.rings[0].opacity, 0.83, eps);
    EXPECT_NEAR(f.rings[0].lineWidth, 1.35, eps);
    EXPECT_NEAR(f.rings[0].scale, 1.09, eps);

    // From 1.81 s to the end of the cycle everything rests.
    for (double t : {1.81, 2.2, 2.79}) {
        f = emblemFrame(t);
        EXPECT_NEAR(f.rings[2].opacity, 0.29, eps) << t;
        EXPECT_NEAR(f.symbolRotation, 0, eps) << t;
    }
    EXPECT_EQ(emblemPulse(0.85, 0, 0.85), 0);  // the window's end belongs outside it
}

TEST(ListeningEmblem, MovesOnlyWhenAllowedActiveAndSeen)
{
    EXPECT_TRUE(emblemAnimates(false, true, true));
    EXPECT_FALSE(emblemAnimates(true, true, true));
    EXPECT_FALSE(emblemAnimates(false, false, true));
    EXPECT_FALSE(emblemAnimates(false, true, false));

    ui::setReduceMotion(true);
    ListeningEmblem emblem;
    emblem.show();
    emblem.updateMotion();
    EXPECT_FALSE(emblem.isAnimating());
    EXPECT_EQ(emblem.time(), 0);
    ui::setReduceMotion(false);
    emblem.updateMotion();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        EXPECT_TRUE(emblem.isAnimating());
    }
    emblem.hide();
    EXPECT_FALSE(emblem.isAnimating());
}

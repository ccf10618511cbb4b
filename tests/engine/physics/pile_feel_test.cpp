// The feel of the pile under the same scripted tapping: how many coins the plate shoves over the
// edge per minute and how high the pile stands. The reference figures were measured on the
// contact and freezing code this table was tuned with; a change of contacts, freezing or solver
// settings must stay within the stated tolerance of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/physics/PusherTestbed.h"

using engine::PusherTestbed;

namespace {

struct Feel {
    double fallenPerMinute = 0;
    double meanHeight = 0;  // mean centre height of the coins left on the table
    double topHeight = 0;   // 95th percentile of those heights
    int tunnels = 0;
};

// `coins` coins in layers of 42, a coin dropped every 0.4 s over the back half as a player taps,
// `seconds` simulated seconds with the plate running; fallen coins are collected.
Feel Play(uint32_t seed, int coins = 168, int seconds = 40) {
    std::mt19937 rng(seed);
    PusherTestbed table(PusherTestbed::InitialPile(coins, rng), engine::PhysicsSettings{});
    std::uniform_real_distribution<float> x(-2.5f, 2.5f), z(-2.2f, 0.5f), tilt(-8.f, 8.f),
        spin(0.f, 360.f);
    const int frames = seconds * 60;
    Feel f;
    int fallen = 0;
    for (int i = 0; i < frames; ++i) {
        if (i % 24 == 0) table.AddCoin({x(rng), 2.5f, z(rng)}, {tilt(rng), spin(rng), tilt(rng)});
        table.StepPhysics();
        const auto& coins = table.coins();
        for (size_t k = coins.size(); k-- > 0;) {
            glm::vec3 p = coins[k]->transform().position();
            if (p.y < -1.f) {
                ++fallen;
                table.RemoveCoin(k);
            } else if (PusherTestbed::Tunnelled(p, table.plateZ())) {
                ++f.tunnels;
            }
        }
    }
    f.fallenPerMinute = fallen * 60.0 / (frames / 60.0);
    std::vector<double> h;
    for (engine::RigidBody* c : table.coins())
        h.push_back(c->transform().position().y);
    std::sort(h.begin(), h.end());
    for (double v : h)
        f.meanHeight += v / static_cast<double>(h.size());
    f.topHeight = h[static_cast<size_t>(0.95 * static_cast<double>(h.size()))];
    return f;
}

}  // namespace

TEST(PileFeel, ScriptedTappingKeepsTheFallRateAndPileHeight) {
    // Six tapping scripts; the figures are their means. In the reference run single scripts
    // gave 81-129 coins per minute (a spread of about 20 %, so the mean of six moves by about
    // 8 %), mean heights 0.33-0.38 and tops 0.76-0.87 (about 5 %).
    const double refFallen = 108.25, refMean = 0.351, refTop = 0.807;
    Feel sum;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Feel f = Play(seed);
        std::printf("seed %u: fallen/min %.1f mean %.3f top %.3f tunnels %d\n", seed,
                    f.fallenPerMinute, f.meanHeight, f.topHeight, f.tunnels);
        sum.fallenPerMinute += f.fallenPerMinute / 6;
        sum.meanHeight += f.meanHeight / 6;
        sum.topHeight += f.topHeight / 6;
        EXPECT_EQ(f.tunnels, 0) << "seed " << seed;
    }
    EXPECT_NEAR(sum.fallenPerMinute, refFallen, 0.2 * refFallen);
    EXPECT_NEAR(sum.meanHeight, refMean, 0.1 * refMean);
    EXPECT_NEAR(sum.topHeight, refTop, 0.1 * refTop);
}

// A deep pile (ten layers) holds together: its columns settle and only its front spills.
TEST(PileFeel, ADeepPileKeepsItsSpillRate) {
    // Reference: 585-635 coins per minute over three scripts, mean height 0.547-0.554.
    const double refFallen = 608.3, refMean = 0.550;
    Feel sum;
    for (uint32_t seed : {7u, 8u, 9u}) {
        Feel f = Play(seed, 420, 12);
        std::printf("deep seed %u: fallen/min %.1f mean %.3f top %.3f tunnels %d\n", seed,
                    f.fallenPerMinute, f.meanHeight, f.topHeight, f.tunnels);
        sum.fallenPerMinute += f.fallenPerMinute / 3;
        sum.meanHeight += f.meanHeight / 3;
        EXPECT_EQ(f.tunnels, 0) << "seed " << seed;
    }
    EXPECT_NEAR(sum.fallenPerMinute, refFallen, 0.25 * refFallen);
    EXPECT_NEAR(sum.meanHeight, refMean, 0.1 * refMean);
}

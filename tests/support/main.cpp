/*
 * Sets up the engine log, then runs the linked GoogleTest cases.
 */
#include <gtest/gtest.h>

#include "engine/platform/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::Init();
    return RUN_ALL_TESTS();
}

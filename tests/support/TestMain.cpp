/*
 * Runs the GoogleTest tests after installing the per-test variable clearing.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ClearProgramVariablesBeforeEachTest();
    return RUN_ALL_TESTS();
}

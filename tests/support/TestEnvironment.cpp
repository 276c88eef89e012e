#include "tests/support/TestEnvironment.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

// Cleared before each test, not once, so that a test that sets a variable
// and fails before putting it back cannot reach the next one.
class ProgramVariablesCleaner : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ClearProgramVariables(); }
};

} // namespace

void ClearProgramVariablesBeforeEachTest() {
    ClearProgramVariables();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramVariablesCleaner);
}

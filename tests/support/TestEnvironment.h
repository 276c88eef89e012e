#pragma once

// Has every test start without the program's variables of the caller's
// environment (see ClearProgramVariables). Called by the test programs' main
// before the tests run.
void ClearProgramVariablesBeforeEachTest();

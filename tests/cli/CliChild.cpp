/*
 * Runs one child to its end and gathers its output, errors and exit code.
 */
#include "tests/cli/CliChild.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                 const std::filesystem::path& outFile) {
    CliResult result;
    CliChild child(args, errFile, outFile);
    if (!child.Started()) {
        ADD_FAILURE() << "cannot start " << TUNEBRISK_CLI;
        return result;
    }
    // Drained before Wait(), because a child blocked on a full pipe would not exit.
    child.ReadAll(result.out);
    result.exitCode = child.Wait();
    result.err = ReadAll(errFile);
    return result;
}

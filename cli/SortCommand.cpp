#include "cli/Commands.h"

#include <cstdio>

int RunSortCommand(int, char**) {
    std::fputs("sort: not available in this build\n", stderr);
    return 2;
}

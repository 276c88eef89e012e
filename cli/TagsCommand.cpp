#include "cli/Commands.h"

#include <cstdio>

int RunTagsCommand(int, char**) {
    std::fputs("tags: not available in this build\n", stderr);
    return 2;
}

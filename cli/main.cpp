#include "cli/Commands.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage() {
    std::fputs("usage: tunebrisk-cli tags [--id3v1-first] FILE...\n"
               "       tunebrisk-cli sort --target DIR [--folder-rule RULE] [--rename RULE]\n"
               "                          [--id3v1-first] [--remove-sources] [--dry-run] SOURCE...\n",
               stderr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    if (std::strcmp(argv[1], "tags") == 0) {
        return RunTagsCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(argv[1], "sort") == 0) {
        return RunSortCommand(argc - 2, argv + 2);
    }
    PrintUsage();
    return 2;
}

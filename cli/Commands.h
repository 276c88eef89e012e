#pragma once

// Each sub-command of the console front end takes the arguments after its
// name and returns the process exit code.
int RunTagsCommand(int argc, char** argv);
int RunSortCommand(int argc, char** argv);

#pragma once

#include <functional>
#include <string>

// Reaches into the moment right after the program opened a file by a name
// relative to an open folder (openat), by standing in for the C library's
// openat in the test program that links this; every other open goes on to the
// system as before.

// Runs the action once, right after the next openat of an entry of this name
// has returned, before the caller goes on with what it opened. The action may
// arm the hook again.
void AfterNextOpenOf(std::string name, std::function<void()> action);

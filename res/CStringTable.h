#pragma once

#include <QString>

// The program's string resources.
class CStringTable {
public:
    // The string with the given number; empty when there is none.
    static QString Load(int stringId);
};

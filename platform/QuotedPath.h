#pragma once

#include "platform/PathText.h"

#include <string>

// A path as the log lines show it: whole, between double quotes, so that
// leading and trailing spaces stay visible.
inline std::wstring QuotedPath(platform::NativeView path) {
    return L"\"" + platform::NativeToWide(path) + L"\"";
}

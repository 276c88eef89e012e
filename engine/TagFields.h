#pragma once

#include <string>

// The five tag fields, as read from whichever tag a file has. Planning works
// on this value so that one naming step serves both tag readers.
struct TagFields {
    std::wstring title;
    std::wstring artist;
    std::wstring album;
    std::wstring comment;
    std::wstring year;
};

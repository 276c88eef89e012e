#pragma once

// Where the About box's two buttons lead: the project's web page and its mail address.
namespace AboutLinks {

inline constexpr const char* kWebPage = "https://tunebrisk.example.org/";
inline constexpr const char* kMailAddress = "mailto:tunebrisk@example.org";

} // namespace AboutLinks

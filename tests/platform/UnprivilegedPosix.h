#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// Permission checks mean nothing to root, which passes every one of them. To
// see a refused folder anyway, the body runs in a child process as an
// ordinary user that owns the given trees. Returns the body's result (0..255),
// or nothing when no ordinary user can be taken on.
std::optional<int> RunUnprivileged(const std::vector<std::filesystem::path>& trees,
                                   const std::function<int()>& body);

// The owner used for files that belong to "another user" in the tests.
constexpr unsigned kOtherUserId = 65534;

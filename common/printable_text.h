// Text fit to show on a terminal, and the one way a name is shown to the operator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Control and non-ASCII bytes as \xNN, the text cut at `limit` characters and "..." added.
std::string PrintableText(std::string_view text, size_t limit = 60);

// The longest shown name: any path the system can open (PATH_MAX) is shown whole.
inline constexpr size_t shownNameLimit = 4096;

// A file's name in a message: PrintableText cut at shownNameLimit.
std::string ShownName(std::string_view name);

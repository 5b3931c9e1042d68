// The temporaries' names, made so that no person would name a file so and a clean-up can
// tell them from every other file: the kind, the creating run's process id, "-" and six
// letters or digits, as ".nodefit-4242-Ab12Cd"; the second name a commit keeps for an old
// file adds "~".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view veltaTemporaries = ".velta-";
inline constexpr std::string_view nodefitTemporaries = ".nodefit-";
inline constexpr size_t temporarySuffixLength = 6;

// A fresh name of the kind, different for every call of this process and unlikely to meet
// another process's.
std::string TemporaryName(std::string_view kind);
// True for exactly the names TemporaryName makes of that kind, with or without the "~".
bool IsTemporaryName(std::string_view name, std::string_view kind);

// The temporaries' names, made so that no person would name a file so and a clean-up can
// tell them from every other file: the kind, the name of the file the temporary replaces,
// the tag ".tmp-", the creating run's process id, "-" and six letters or digits, as
// ".nodefit-WATCH.DAT.tmp-4242-Ab12cd"; the second name a commit keeps for an old file adds
// "~". A target's name too long for a file name with all that is cut, never in a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr std::string_view veltaTemporaries = ".velta-";
inline constexpr std::string_view nodefitTemporaries = ".nodefit-";
inline constexpr std::string_view temporaryTag = ".tmp-";
inline constexpr size_t temporarySuffixLength = 6;

// A fresh name of the kind for a temporary that replaces the file named `target` (its name
// alone, no folder), different for every call of this process and unlikely to meet another
// process's.
std::string TemporaryName(std::string_view kind, std::string_view target);
// The process id in a name TemporaryName makes of that kind, with or without the "~"; 0 for
// every other name.
pid_t TemporaryMaker(std::string_view name, std::string_view kind);
// True for exactly the names TemporaryName makes of that kind, with or without the "~".
bool IsTemporaryName(std::string_view name, std::string_view kind);

/*
 * Makes the temporaries' names and tells them from others; both functions share the letters and
 * the suffix length, so one accepts what the other makes.
 */
#include "common/temporary_names.h"

#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {
constexpr char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t longestProcessId = 10;  // pid_t's greatest value has ten digits

// strchr also finds the ending null, so that is ruled out first.
bool IsNameLetter(char c) { return c != '\0' && std::strchr(nameLetters, c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string TemporaryName(std::string_view kind) {
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(::getpid()) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  std::string name(kind);
  // Asked anew at each call, so a forked child that inherits the state still makes names of its
  // own.
  name += std::to_string(::getpid());
  name.push_back('-');
  for (size_t i = 0; i < temporarySuffixLength; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat soonest, so higher ones choose; sizeof counts the
    // ending null, hence 63 - 1 = 62 letters.
    name.push_back(nameLetters[(state >> 33) % (sizeof nameLetters - 1)]);
  }
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view kind) {
  if (!name.starts_with(kind)) return false;
  name.remove_prefix(kind.size());
  size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits])) ++digits;
  // Process ids have no leading zero: "42-Ab12Cd" passes, "042-Ab12Cd" does not.
  if (digits == 0 || digits > longestProcessId || name[0] == '0') return false;
  name.remove_prefix(digits);
  if (!name.starts_with('-')) return false;
  name.remove_prefix(1);
  if (name.ends_with('~')) name.remove_suffix(1);
  if (name.size() != temporarySuffixLength) return false;
  for (char c : name)
    if (!IsNameLetter(c)) return false;
  return true;
}

#include "common/files.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {
constexpr char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t longestProcessId = 10;  // pid_t's greatest value has ten digits
constexpr size_t longestName = NAME_MAX;
// What a temporary's name adds to the kind and the target's name: the tag, the longest
// process id, "-", the letters and the second name's "~".
constexpr size_t addedLength =
    temporaryTag.size() + longestProcessId + 1 + temporarySuffixLength + 1;

bool IsNameLetter(char c) { return c != '\0' && std::strchr(nameLetters, c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The target's name as far as it fits beside the kind and what is added, cut before a
// character rather than inside one.
std::string_view FittedTarget(std::string_view kind, std::string_view target) {
  size_t room =
      longestName > kind.size() + addedLength ? longestName - kind.size() - addedLength : 0;
  if (target.size() <= room) return target;
  size_t cut = room;
  while (cut > 0 && IsContinuationByte(target[cut])) --cut;
  return target.substr(0, cut);
}
}  // namespace

std::string SecondNameOf(std::string_view temporary) { return std::string(temporary) + "~"; }

std::string TemporaryName(std::string_view kind, std::string_view target) {
  static unsigned long long state = 0;
  static const pid_t maker = ::getpid();  // asked once: neither program forks
  if (state == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(maker) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  std::string name(kind);
  name += FittedTarget(kind, target);
  name += temporaryTag;
  name += std::to_string(maker);
  name.push_back('-');
  for (size_t i = 0; i < temporarySuffixLength; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name.push_back(nameLetters[(state >> 33) % (sizeof nameLetters - 1)]);
  }
  return name;
}

// Read from the end, as the target's name before the tag may hold anything.
pid_t TemporaryMaker(std::string_view name, std::string_view kind) {
  if (!name.starts_with(kind)) return 0;
  name.remove_prefix(kind.size());
  if (name.ends_with('~')) name.remove_suffix(1);
  if (name.size() < temporarySuffixLength) return 0;
  for (char c : name.substr(name.size() - temporarySuffixLength))
    if (!IsNameLetter(c)) return 0;
  name.remove_suffix(temporarySuffixLength);
  if (!name.ends_with('-')) return 0;
  name.remove_suffix(1);
  size_t digits = 0;
  while (digits < name.size() && IsDigit(name[name.size() - 1 - digits])) ++digits;
  if (digits == 0 || digits > longestProcessId) return 0;
  std::string_view id = name.substr(name.size() - digits);
  if (id[0] == '0') return 0;
  long long pid = 0;
  for (char c : id) pid = pid * 10 + (c - '0');
  if (pid > INT_MAX) return 0;
  name.remove_suffix(digits);
  // The target's name is never empty.
  if (!name.ends_with(temporaryTag) || name.size() == temporaryTag.size()) return 0;
  return static_cast<pid_t>(pid);
}

bool IsTemporaryName(std::string_view name, std::string_view kind) {
  return TemporaryMaker(name, kind) != 0;
}

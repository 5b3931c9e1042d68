/*
 * Carries a file's extended attributes and mode over to the file that replaces it, and tells what
 * the replacement would lose. MayKeep decides by name which attributes this process may set;
 * ReadExtendedAttributes collects those and UnkeptAttributes names the others. KeepAttributes then
 * puts the collected list and the mode on the new file's descriptor. The int results are errno
 * values, 0 for success.
 */
#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace {
constexpr std::string_view accessList = "system.posix_acl_access";
constexpr int listAttempts = 5;  // the list may grow between asking its size and reading it

bool IsRoot() { return ::geteuid() == 0; }

// An owner may set these on its own file; every other namespace wants root.
bool MayKeep(std::string_view name) {
  return IsRoot() || name.starts_with("user.") || name == accessList;
}

bool InGroup(gid_t group) {
  if (IsRoot() || group == ::getegid()) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // If this second call fails, count is -1, the loop does not run and the answer is false.
  count = ::getgroups(count, groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == group) return true;
  return false;
}

// One attribute's value (ENODATA when it went meanwhile), or with no name the list of the
// file's attribute names: its size asked first, then read whole.
int ReadWhole(const std::string& file, const char* name, std::string& text) {
  text.clear();
  for (int attempt = 0; attempt < listAttempts; ++attempt) {
    ssize_t size =
        name ? SysGetxattr(file.c_str(), name, nullptr, 0) : SysListxattr(file.c_str(), nullptr, 0);
    if (size < 0) return errno;
    if (size == 0) return 0;
    text.assign(static_cast<size_t>(size), '\0');
    size = name ? SysGetxattr(file.c_str(), name, text.data(), text.size())
                : SysListxattr(file.c_str(), text.data(), text.size());
    // ERANGE means the data outgrew the buffer since its size was asked, so the size is asked
    // again; after listAttempts rounds the caller gets ERANGE.
    if (size < 0 && errno == ERANGE) continue;
    if (size < 0) return errno;
    // The data may also have shrunk since, so the text is cut to the bytes really read.
    text.resize(static_cast<size_t>(size));
    return 0;
  }
  return ERANGE;
}

// The names of the file's extended attributes; a file system without them has none.
int ListNames(const std::string& file, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  if (int error = ReadWhole(file, nullptr, list)) return error == ENOTSUP ? 0 : error;
  // The names stand back to back, each closed by a zero byte: in "user.a\0user.b\0" the first ends
  // at 6 and the next begins at 7.
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return 0;
}
}  // namespace

int ReadExtendedAttributes(const std::string& file, std::vector<ExtendedAttribute>& kept) {
  kept.clear();
  std::vector<std::string> names;
  if (int error = ListNames(file, names)) return error;
  for (const std::string& name : names) {
    if (!MayKeep(name)) continue;
    ExtendedAttribute attribute{name, {}};
    int error = ReadWhole(file, name.c_str(), attribute.value);
    if (error == ENODATA) continue;
    if (error) return error;
    kept.push_back(std::move(attribute));
  }
  return 0;
}

int KeepAttributes(int fd, unsigned mode, bool ownerKept, bool groupKept,
                   const std::vector<ExtendedAttribute>& extended) {
  // The attributes go before the mode, because setting an access control list also rewrites the
  // permission bits. The first failure returns with the mode not yet set.
  for (const ExtendedAttribute& a : extended)
    if (SysFsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size()) != 0) return errno;
  // With the owner not kept, mode 04755 becomes 0755.
  if (!ownerKept) mode &= ~static_cast<unsigned>(S_ISUID);
  if (!groupKept) mode &= ~static_cast<unsigned>(S_ISGID);
  return SysFchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

std::vector<std::string> UnkeptAttributes(const std::string& file, const struct stat& old,
                                          bool* none) {
  std::vector<std::string> unkept;
  if (!S_ISREG(old.st_mode)) return unkept;
  if ((old.st_mode & S_ISUID) && !IsRoot() && old.st_uid != ::geteuid())
    unkept.push_back("the set-user-ID bit");
  if ((old.st_mode & S_ISGID) && !InGroup(old.st_gid)) unkept.push_back("the set-group-ID bit");
  std::vector<std::string> names;
  if (ListNames(file, names) != 0) return unkept;
  // Kept names count here too, so none is true only for a file with no extended attributes. It
  // stays unwritten on the earlier returns.
  if (none) *none = names.empty();
  for (const std::string& name : names)
    if (!MayKeep(name)) unkept.push_back("the extended attribute " + name);
  return unkept;
}

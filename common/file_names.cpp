#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

std::string ElementFileName(std::string_view designator) {
  return std::string(designator) + std::string(elementFileSuffix);
}

std::string RowsFileName(std::string_view designator) {
  return std::string(designator) + std::string(rowsFileSuffix);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  if (name.starts_with('/') || folder.empty() || folder == ".") return std::string(name);
  std::string path(folder);
  if (!path.ends_with('/')) path += '/';
  return path + std::string(name);
}

std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int ListFolder(int folderFd, std::vector<std::string>& names) {
  names.clear();
  alignas(8) char buffer[32768];
  ssize_t n;
  while ((n = SysReadFolder(folderFd, buffer, sizeof buffer)) > 0)
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (names.size() == folderNamesKept) return EOVERFLOW;
      names.emplace_back(name);
    }
  return n < 0 ? errno : 0;
}

int ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ListFolder(fd, names);
  BenignFileSteps benign;  // the names are read: a failed close costs nothing
  SysClose(fd);
  return error;
}

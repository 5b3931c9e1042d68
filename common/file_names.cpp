#include "common/files.h"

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

#pragma once

#include <windows.h>

#include <cerrno>
#include <string>

namespace halcyra::neighbour_file {

// An absolute path in the form the W calls take literally: "\\?\C:\..." or
// "\\?\UNC\server\share\...", backslashes only, "." and ".." resolved here. Win32's own rules
// would drop a name's trailing dots and spaces (opening another file), take "CON.tif" for a
// device, and stop at 260 characters. A path already in that form, a device path ("\\.\") and
// a relative one are left as they are.
inline std::wstring LiteralPath(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  std::wstring prefix;
  size_t root = 0;  // where the names below the root begin
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
    prefix = L"\\\\?\\" + path.substr(0, 3);
    root = 3;
  } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    // \\server\share: the share is the root, as ".." never leaves it.
    const size_t server_end = path.find(L'\\', 2);
    const size_t share_end =
        server_end == std::wstring::npos ? std::wstring::npos : path.find(L'\\', server_end + 1);
    prefix = L"\\\\?\\UNC\\" +
             path.substr(2, share_end == std::wstring::npos ? std::wstring::npos : share_end - 2);
    if (share_end == std::wstring::npos) return prefix;
    prefix += L'\\';
    root = share_end + 1;
  } else {
    return path;
  }
  std::wstring names;
  size_t start = root;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring name = path.substr(start, end - start);
    if (name == L"..") {
      const size_t last = names.rfind(L'\\');
      names.erase(last == std::wstring::npos ? 0 : last);
    } else if (!name.empty() && name != L".") {
      if (!names.empty()) names += L'\\';
      names += name;
    }
    start = end + 1;
  }
  return prefix + names;
}

// UTF-8 text as UTF-16.
inline std::wstring WideText(const char* utf8) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
  wide.resize(static_cast<size_t>(size) - 1);
  return wide;
}

// A UTF-8 path as the wide text the W calls take: literal when absolute (LiteralPath).
inline std::wstring Wide(const char* utf8) { return LiteralPath(WideText(utf8)); }

// The errno value closest to a Windows error, so that callers report failures alike.
inline int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

}  // namespace halcyra::neighbour_file

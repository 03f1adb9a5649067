// Moving and renaming device files, the way to replace a file whole: write a new one beside it,
// then move it over the old.
#pragma once

#include <string>

#include "platform/wintypes.h"

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// file_move.cpp. Both names are device paths in the same device file system. Without
// MOVEFILE_REPLACE_EXISTING an existing target fails with ERROR_ALREADY_EXISTS; with it the
// target is replaced in one step, so it is always either the old file or the new one. With
// MOVEFILE_WRITE_THROUGH the moved file's data and the move itself are on the disk when the call
// returns. A refused path fails with ERROR_ACCESS_DENIED, a missing source with
// ERROR_FILE_NOT_FOUND.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);

// file_move.cpp: replaces a file whole. The contents go into a new file with a short name of its
// own in the same folder (so two writers never share one, and a name near the host's length
// limit still leaves room for it), are flushed and synced, and the new file is renamed over
// the old. A symbolic link is followed: the file it names is replaced and the link stays. The
// replacement keeps the old file's permissions. On any failure (full disk, file-size limit,
// read-only folder, a target that is not a regular file) the temporary file is removed, the
// old file stays as it was, errno tells why and false is returned.
bool host_replace_file(const std::string& host_path, const void* data, size_t size);
// The same for a device path; the last error is set on failure (ERROR_DISK_FULL for a write
// that did not fit, ERROR_ACCESS_DENIED otherwise).
bool device_replace_file(LPCWSTR device_path, const void* data, size_t size);

// file_move.cpp: puts the folder that holds a host file on the disk, so that a rename into it
// (a file replaced whole) outlasts a power cut.
void host_sync_folder_of(const std::string& host_path);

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

// file_move.cpp: puts the folder that holds a host file on the disk, so that a rename into it
// (a file replaced whole) outlasts a power cut.
void host_sync_folder_of(const std::string& host_path);

// The file chooser that stands in for tgetfile.dll: a modal list of the device's folders and of
// the files that match the descriptor's filter, drawn on the device screen.
#pragma once

#include <string>

#include "platform/window.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;  // pairs of description and pattern ("*.bin;*.gen"), ending in ""
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;  // in: default name (save); out: full device path, or "" when cancelled
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};

// Modes of tGetFile.
constexpr int TGETFILE_INIT = -1, TGETFILE_OPEN = 0, TGETFILE_SAVE = 1;

// The chooser (filedialog.cpp): returns TRUE with a path in lpstrFile, FALSE with lpstrFile[0]
// cleared. Mode -1 only prepares and shows nothing.
BOOL tGetFile(int mode, OPENFILENAMEW* descriptor);
// The next chooser call returns this device path at once without showing anything (the host
// program's cartridge argument); empty clears it.
void filedialog_set_first_answer(const std::wstring& device_path);
bool filedialog_has_first_answer();
// Whether a name matches a pattern list such as "*.bin;*.gen" (case-insensitive, * and ?).
bool filedialog_matches(const std::wstring& name, const std::wstring& patterns);

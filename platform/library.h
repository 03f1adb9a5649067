// Dynamic libraries: a table of modules built into the program, "loaded" from the folder where
// the device has each one installed. tgetfile.dll lies in DeviceModel.tgetfile_dir (absent
// when that is empty); the system modules (coredll.dll, aygshell.dll, gx.dll) in "\Windows".
#pragma once

#include "platform/wintypes.h"

// library.cpp. A bare name is looked for in "\Windows" and then in the root "\"; a path finds
// the module only in its own folder ("\Storage\Windows\tgetfile.dll"). Names compare without
// regard to case, "/" separates like "\". Failure: null with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// Null with ERROR_PROC_NOT_FOUND, or ERROR_INVALID_HANDLE for a module not loaded.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);  // each load is freed once
// Null names the program itself: the instance handle its resources belong to. Otherwise the
// module when it is loaded, or null.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// library.cpp: adds an entry point to a built-in module (made on first use), as the window
// system does for tgetfile.dll's tGetFile. A proc registered again is replaced.
void register_builtin_module(LPCWSTR module_name, const char* proc_name, FARPROC proc);

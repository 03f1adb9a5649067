// The handheld's basic types: the names and widths its services are written in. Wide strings
// are the host's wchar_t (so L"..." literals and the wcs* functions work); handles are opaque
// pointers owned by the service that made them.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using WCHAR = wchar_t;
using TCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

#define VEXO_HANDLE(name) \
    struct name##__;      \
    using name = name##__*
using HANDLE = void*;
VEXO_HANDLE(HWND);
VEXO_HANDLE(HDC);
VEXO_HANDLE(HINSTANCE);
VEXO_HANDLE(HMENU);
VEXO_HANDLE(HKEY);
VEXO_HANDLE(HRSRC);
VEXO_HANDLE(HWAVEOUT);
#undef VEXO_HANDLE
using HMODULE = HINSTANCE;
using HGLOBAL = void*;
// GDI objects share one handle space, so SelectObject and DeleteObject take any of them.
using HGDIOBJ = void*;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) { return LPARAM((DWORD(hi & 0xFFFF) << 16) | (lo & 0xFFFF)); }
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return WPARAM((DWORD(hi & 0xFFFF) << 16) | (lo & 0xFFFF)); }
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) { return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
// Resource ids travel as small integers in a name pointer.
inline LPCWSTR MAKEINTRESOURCEW(unsigned id) { return reinterpret_cast<LPCWSTR>(uintptr_t(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

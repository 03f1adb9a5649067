// The program's resources: menu bars, menus, dialog templates, strings and images are data that
// the application registers at start-up (in the plain descriptions below), found again through
// the usual resource calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

// Resource types.
inline LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline LPCWSTR RT_MENUBAR = L"SHMENUBAR";

// Menu item flags (shared with EnableMenuItem).
constexpr UINT MF_BYCOMMAND = 0x0000, MF_ENABLED = 0x0000, MF_STRING = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
               MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800;

struct MenuItemDesc {
    std::wstring text;  // empty with MF_SEPARATOR: a separator line
    UINT command = 0;
    UINT flags = MF_ENABLED;
};
// A menu resource: one pop-up per entry, in order.
struct MenuDesc {
    std::vector<std::vector<MenuItemDesc>> popups;
};
// A menu-bar resource: buttons left to right; a button with a pop-up opens pop-up `popup` of
// menu `menu_id`, a button without one (popup < 0) sends its command at once.
struct MenuBarButtonDesc {
    UINT command = 0;
    std::wstring text;
    int popup = -1;
};
struct MenuBarDesc {
    UINT menu_id = 0;
    std::vector<MenuBarButtonDesc> buttons;
};

// A dialog template: positions and sizes in dialog units (a unit is 1.5 device pixels at 96
// pixels per inch, scaled with the device's LOGPIXELSY; a dialog wider than the screen gets
// smaller units and font, so that it fits above the menu bar). Every item is created visible;
// push buttons, check boxes, radio buttons, edit boxes and lists are tab stops. Consecutive
// radio buttons form one group unless an item has WS_GROUP.
struct DialogItemDesc {
    std::wstring class_name;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX"
    std::wstring text;
    int id = 0;
    DWORD style = 0;  // BS_*, ES_*, SS_*, CBS_* and WS_DISABLED / WS_GROUP
    int x = 0, y = 0, cx = 0, cy = 0;
};
struct DLGTEMPLATE {
    uint32_t magic = 0;  // set by the registration; anything else is not a template
    std::wstring caption;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::wstring font_face = L"MS Shell Dlg";
    int font_points = 8;
    std::vector<DialogItemDesc> items;
};
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Registration (resources.cpp): the application describes its resources once before use.
void resources_add_menu(unsigned id, MenuDesc menu);
void resources_add_menubar(unsigned id, MenuBarDesc bar);
void resources_add_dialog(unsigned id, DLGTEMPLATE dialog);
void resources_add_string(unsigned id, std::wstring text);
// An image of width x height RGB 5-6-5 pixels, rows from the top.
void resources_add_image(unsigned id, int width, int height, std::vector<uint16_t> pixels);
void resources_clear();

// Lookups (resources.cpp).
const MenuDesc* resources_menu(unsigned id);
const MenuBarDesc* resources_menubar(unsigned id);
// Whether a pointer is a registered dialog template (DialogBoxIndirectParamW refuses others).
bool resources_is_dialog(const DLGTEMPLATE* dialog);

// The usual resource calls (resources.cpp). The instance is not consulted: one program, one set.
HRSRC FindResourceW(HINSTANCE instance, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
// An HBITMAP holding a copy of image `id`, or null.
HBITMAP SHLoadImageResource(HINSTANCE instance, UINT id);

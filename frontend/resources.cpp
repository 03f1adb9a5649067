// The program's resources: the main menu bar and its menu, the dialogs' menu bar, the three
// settings dialogs and the paused screen's text.
#include "frontend/dialogs.h"
#include "frontend/shell.h"
#include "platform/resources.h"

namespace {

constexpr int no_id = 0xFFFF;  // statics nobody addresses

// The arguments run in the field order of DialogItemDesc, so a change to that struct's order has
// to be made here too.
DialogItemDesc item(const wchar_t* cls, const wchar_t* text, int id, DWORD style, int x, int y, int cx, int cy) {
    return DialogItemDesc{cls, text, id, style, x, y, cx, cy};
}
DialogItemDesc title(const wchar_t* text) { return item(L"STATIC", text, DIALOG_TITLE, SS_LEFT, 5, 3, 150, 11); }
// The default width of 148 from x 8 ends at 156, inside the 160-wide dialog. A box that shares its
// row passes a smaller width: "FPS Limit" with 60 ends at 68, before its edit field at 72.
DialogItemDesc check_box(const wchar_t* text, int id, int x, int y, int cx = 148) {
    return item(L"BUTTON", text, id, BS_AUTOCHECKBOX, x, y, cx, 11);
}
// Pass WS_GROUP for the first button of a set only. Checking an automatic radio button clears the
// others of its group, which reaches to the next control with WS_GROUP. The width of 74 lets a
// button at x 8 end at 82, before the second column at 84.
DialogItemDesc radio(const wchar_t* text, int id, int x, int y, DWORD group = 0) {
    return item(L"BUTTON", text, id, BS_AUTORADIOBUTTON | group, x, y, 74, 11);
}

DLGTEMPLATE dialog(const wchar_t* caption, std::vector<DialogItemDesc> items) {
    DLGTEMPLATE d;
    d.caption = caption;
    d.cx = 160;
    d.cy = 180;
    d.font_face = L"MS Shell Dlg";
    d.font_points = 8;
    d.items = std::move(items);
    return d;
}

// The names stand in KeyIndex order, so the offset i in KEYS_BUTTON + i and KEYS_NAME + i is also
// the key's index; reordering the table would break that match.
DLGTEMPLATE keys_dialog() {
    std::vector<DialogItemDesc> items{title(L"Key Assign"), radio(L"3 Button", KEYS_THREE_BUTTON, 8, 17, WS_GROUP),
                                      radio(L"6 Button", KEYS_SIX_BUTTON, 84, 17)};
    static const wchar_t* const names[key_dialog_keys] = {L"Up", L"Down", L"Left",  L"Right", L"B", L"C",
                                                          L"A",  L"Start", L"Z",   L"Y",     L"X", L"MENU"};
    // Two columns of six: the button, and the key's name beside it.
    for (int i = 0; i < key_dialog_keys; ++i) {
        // For i = 7 (Start) this gives x = 84 and y = 33 + 1 * 16 = 49, the second row of the
        // right column.
        int x = i < 6 ? 6 : 84, y = 33 + (i % 6) * 16;
        // WS_GROUP on the first push button also ends the group of the two radio buttons above.
        items.push_back(item(L"BUTTON", names[i], KEYS_BUTTON + i, BS_PUSHBUTTON | WS_GROUP, x, y, 34, 13));
        items.push_back(item(L"STATIC", L"...", KEYS_NAME + i, SS_LEFT, x + 38, y + 2, 34, 11));
    }
    return dialog(L"Key Settings", std::move(items));
}

// The four layouts form one group, from WS_GROUP on "Portrait" to WS_GROUP on "Smooth Stretch";
// that box is built with item() because check_box() takes no extra style. The doubled ampersand
// shows as one, where a single one would underline the next letter.
DLGTEMPLATE display_dialog() {
    return dialog(L"Display Settings",
                  {title(L"Display Settings"), radio(L"Portrait", DISPLAY_PORTRAIT, 8, 17, WS_GROUP),
                   radio(L"Portrait Large", DISPLAY_PORTRAIT_LARGE, 84, 17),
                   radio(L"Landscape Left", DISPLAY_LANDSCAPE_LEFT, 8, 30),
                   radio(L"Landscape Right", DISPLAY_LANDSCAPE_RIGHT, 84, 30),
                   item(L"BUTTON", L"Smooth Stretch", DISPLAY_SMOOTH, BS_AUTOCHECKBOX | WS_GROUP, 8, 47, 148, 11),
                   check_box(L"Keep Backlight On", DISPLAY_BACKLIGHT, 8, 61),
                   check_box(L"FPS Limit", DISPLAY_FPS_LIMIT, 8, 75, 60),
                   item(L"EDIT", L"", DISPLAY_FPS_EDIT, ES_NUMBER | ES_LEFT, 72, 74, 30, 13),
                   check_box(L"Fast Render(less accurate)", DISPLAY_FAST_RENDER, 8, 91),
                   check_box(L"Enable Shadow && Highlight", DISPLAY_SHADOW, 8, 105),
                   check_box(L"Enable Screen Keypad", DISPLAY_KEYPAD, 8, 119)});
}

// The combo boxes' height of 70 includes the list when it is dropped down, which is why it
// overlaps the rows below.
DLGTEMPLATE sound_dialog() {
    return dialog(L"Sound Settings",
                  {title(L"Sound Settings"), check_box(L"Enable Sound", SOUND_ENABLE, 8, 17),
                   item(L"STATIC", L"Sample rate:", no_id, SS_LEFT, 8, 35, 50, 11),
                   item(L"COMBOBOX", L"", SOUND_RATE, CBS_DROPDOWNLIST, 60, 33, 60, 70),
                   check_box(L"Stereo Sound", SOUND_STEREO, 8, 51), check_box(L"Enable Z80", SOUND_Z80, 8, 65),
                   item(L"STATIC", L"Console:", no_id, SS_LEFT, 8, 83, 50, 11),
                   item(L"COMBOBOX", L"", SOUND_REGION, CBS_DROPDOWNLIST, 60, 81, 60, 70)});
}

// The two lists are the File and Options menus, in the order that the bar's indices 0 and 1 refer
// to. Resume and Reset start grayed until enable_game_menu_items() enables them, once a cartridge
// has been chosen.
MenuDesc main_menu() {
    MenuItemDesc separator{L"", 0, MF_SEPARATOR};
    return MenuDesc{{
        {{L"Load Rom...", IDM_LOAD_ROM},
         {L"Resume", IDM_RESUME, MF_GRAYED},
         {L"Reset", IDM_RESET, MF_GRAYED},
         separator,
         {L"Load State...", IDM_LOAD_STATE},
         {L"Save State...", IDM_SAVE_STATE},
         {L"Grab Image", IDM_GRAB_IMAGE},
         separator,
         {L"Exit", IDM_EXIT}},
        {{L"Display...", IDM_DISPLAY}, {L"Sound...", IDM_SOUND}, {L"Keys...", IDM_KEYS}},
    }};
}

}  // namespace

// Has to run before anything is looked up by these ids; shell_start() calls it before it creates
// the window and the menu bar.
void register_resources() {
    resources_add_menu(IDM_MAIN_MENU, main_menu());
    resources_add_menubar(IDM_MAIN_BAR, MenuBarDesc{IDM_MAIN_MENU, {{IDM_FILE, L"File", 0}, {IDM_OPTIONS, L"Options", 1}}});
    // These two are plain buttons: the index -1 and the menu id 0 stand for no menu.
    resources_add_menubar(IDM_DIALOG_BAR, MenuBarDesc{0, {{IDM_DIALOG_OK, L"OK", -1}, {IDM_DIALOG_CANCEL, L"Cancel", -1}}});
    resources_add_dialog(IDD_KEYS, keys_dialog());
    resources_add_dialog(IDD_DISPLAY, display_dialog());
    resources_add_dialog(IDD_SOUND, sound_dialog());
    resources_add_string(IDS_GAME_PAUSED, L"Game paused.");
}

/*
 * Imitates dynamic loading with a table of modules whose entry points are function pointers
 * registered at run time. LoadLibraryW finds a module by folder and name and counts the load,
 * GetProcAddressW looks up its entry points, and FreeLibrary takes one load back. A handle is the
 * address of the table's Module and is accepted only while the load count is above zero. One mutex
 * guards the table, and the helpers ending in _locked expect the caller to hold it.
 */
#include "platform/library.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/service_reset.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

struct Module {
    std::wstring name;  // folded
    std::map<std::string, FARPROC> procs;
    int loads = 0;
};

std::mutex library_mutex;
// Nothing is erased from this table, so a module's address, and with it its handle, stays the same
// across unloading and reloading.
std::map<std::wstring, std::unique_ptr<Module>> modules;  // by folded name
// Resources of the program belong to this handle; it is no module of the table.
HINSTANCE__* const program_instance = reinterpret_cast<HINSTANCE__*>(uintptr_t(0x00010000));

// Stored and requested names must both pass through here, since the map compares them exactly.
std::wstring folded(std::wstring_view s) {
    std::wstring f;
    for (wchar_t c : s) f += c == L'/' ? L'\\' : wide_fold(c);
    return f;
}

Module& module_locked(const std::wstring& folded_name) {
    auto& m = modules[folded_name];
    if (!m) {
        m = std::make_unique<Module>();
        m->name = folded_name;
    }
    return *m;
}

// The folder the device has the module in, folded; empty when it is not installed.
std::wstring install_folder(const Module& m) {
    if (m.name == L"tgetfile.dll") return folded(device().tgetfile_dir);
    return L"\\windows";
}

Module* find_loaded_locked(HMODULE h) {
    // Compares addresses without following the handle, so a stale or invented one is simply not
    // found.
    for (auto& [name, m] : modules)
        if (reinterpret_cast<HMODULE>(m.get()) == h && m->loads > 0) return m.get();
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    const std::wstring path = folded(lpLibFileName ? lpLibFileName : L"");
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    std::lock_guard lock(library_mutex);
    Module* found = nullptr;
    auto it = modules.find(name);
    if (it != modules.end() && !name.empty()) {
        // A file directly in the root has its slash at 0, which leaves an empty folder part; that
        // is why the root is tested apart from the general comparison below.
        const std::wstring folder = install_folder(*it->second);
        if (!folder.empty()) {
            // A bare name searches the Windows folder, then the root.
            const bool here = slash == std::wstring::npos
                                  ? folder == L"\\windows" || folder == L"\\"
                                  : path.substr(0, slash) == folder || (slash == 0 && folder == L"\\");
            if (here) found = it->second.get();
        }
    }
    call_log("LoadLibraryW(" + utf8_from_wide(lpLibFileName ? lpLibFileName : L"") + ")" +
             (found ? "" : " = null"));
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++found->loads;
    return reinterpret_cast<HMODULE>(found);
}

FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
    std::lock_guard lock(library_mutex);
    Module* m = find_loaded_locked(hModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::string proc;
    // A name that is null or cannot be converted becomes an empty one and goes through the same
    // lookup.
    if (!lpProcName || !utf8_from_wide(lpProcName, &proc)) proc.clear();
    auto it = m->procs.find(proc);
    if (it == m->procs.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

BOOL FreeLibrary(HMODULE hLibModule) {
    std::lock_guard lock(library_mutex);
    Module* m = find_loaded_locked(hLibModule);
    call_log(std::string("FreeLibrary") + (m ? "" : " = invalid"));
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --m->loads;
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (!lpModuleName) return program_instance;
    std::wstring name = folded(lpModuleName);
    if (const size_t slash = name.rfind(L'\\'); slash != std::wstring::npos) name.erase(0, slash + 1);
    std::lock_guard lock(library_mutex);
    auto it = modules.find(name);
    // A module that is registered but not loaded counts as absent. A hit leaves the load count
    // alone, so the caller owes no FreeLibrary for it.
    if (it == modules.end() || it->second->loads == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(it->second.get());
}

void register_builtin_module(LPCWSTR module_name, const char* proc_name, FARPROC proc) {
    std::lock_guard lock(library_mutex);
    Module& m = module_locked(folded(module_name));
    if (proc_name) m.procs[proc_name] = proc;
}

void library_reset() {
    std::lock_guard lock(library_mutex);
    // The system modules must exist even when no entry point has been registered for them, or
    // LoadLibraryW would not find them. The reset clears load counts but keeps entry points, so
    // earlier handles are refused until the module is loaded again.
    for (const wchar_t* system_module : {L"coredll.dll", L"aygshell.dll", L"gx.dll"})
        module_locked(system_module);
    for (auto& [name, m] : modules) m->loads = 0;
}

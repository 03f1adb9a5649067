// One instance per device across processes. The first process that makes a window of a class
// holds a lock file for that class and device root and listens on a socket beside it; another
// process finds the lock held, and its SetForegroundWindow asks the first to come forward.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// A claim rests on two files whose shared name is a hash of the folded class name and the device
// root: a lock file, whose flock tells who owns the class, and a Unix socket, on which the owner
// takes requests. instance_claim sets both up, and instance_poll has to be called again and again
// for requests to be answered. On the asking side FindWindowW probes the lock and gives out a
// proxy handle; SetForegroundWindow recognises it, sends the line "raise" and waits for "ok".
// Claims and proxy handles stay in one Instances object until instance_release_all.
constexpr int kReplyTimeoutMs = 2000;
// Proxy handles count up from here. SetForegroundWindow looks among them before it calls
// window_get, so a local window with the same value would be taken for a remote one.
constexpr uintptr_t kRemoteBase = 0x7FFF0000;

// A plain record without a destructor: copying it into the map copies the descriptor numbers, and
// instance_release_all closes them. A held lock with listen_fd -1 is a class that is claimed but
// cannot be asked to come forward.
struct Claim {
    int lock_fd = -1;
    int listen_fd = -1;
    std::string socket_path;
    std::string lock_path;
};

struct Instances {
    std::map<std::wstring, Claim> claims;          // by folded class name
    std::map<uintptr_t, std::string> remotes;      // proxy handle -> socket path
    uintptr_t next_remote = kRemoteBase;
};

Instances& inst() {
    static Instances i;
    return i;
}

std::string runtime_folder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    if (xdg && *xdg && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
    std::string dir = "/tmp/vexo-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Files named after the class and the device root, so two devices never meet.
std::string base_path(const std::wstring& class_name) {
    // The newline keeps the two parts apart; without it class "ab" with root "c" would hash like
    // class "a" with root "bc".
    std::string key = utf8_from_wide(wide_fold(class_name)) + "\n" + device().root;
    // Every process has to compute the same number, since the file name is their only meeting
    // point; a change to the hash hides running owners from new processes.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "/vexo-%016llx", static_cast<unsigned long long>(h));
    return runtime_folder() + name;
}

bool fill_address(const std::string& path, sockaddr_un* addr) {
    // The terminating zero has to fit too, hence >=: with the 108 bytes Linux gives sun_path, the
    // longest path is 107.
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool read_line(int fd, std::string* line, int timeout_ms) {
    line->clear();
    while (line->size() < 64) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        *line += c;
    }
    return false;
}

void write_all(int fd, const char* text) {
    size_t len = std::strlen(text);
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n <= 0) return;
        text += n;
        len -= size_t(n);
    }
}

// A null title matches every window of the class; a given one has to match exactly, case included,
// while class names compare without it. Built-in "vexo:" windows are never found.
HWND local_window(const std::wstring& class_name, LPCWSTR title) {
    for (HWND h : window_stack()) {
        Window* w = window_get(h);
        if (!w || w->class_name.starts_with(L"vexo:") || !wide_iequal(w->class_name, class_name)) continue;
        if (title && w->text != title) continue;
        return h;
    }
    return nullptr;
}

}  // namespace

void instance_claim(const std::wstring& class_name) {
    auto& in = inst();
    std::wstring key = wide_fold(class_name);
    if (in.claims.count(key)) return;
    Claim c;
    std::string base = base_path(class_name);
    c.lock_path = base + ".lock";
    // The flock belongs to the open file, so without O_CLOEXEC a program started from here could
    // keep it held after this process has ended.
    c.lock_fd = open(c.lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (c.lock_fd < 0) return;
    if (flock(c.lock_fd, LOCK_EX | LOCK_NB) != 0) {
        // Another process holds the device: this one goes on without being findable.
        close(c.lock_fd);
        return;
    }
    c.socket_path = base + ".sock";
    // A socket file left by a process that died would make bind fail. Holding the lock comes
    // first, so no living owner's socket is removed.
    unlink(c.socket_path.c_str());
    sockaddr_un addr;
    // Non-blocking, so that accept4 in instance_poll returns at once when nobody is calling.
    c.listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.listen_fd >= 0 && (!fill_address(c.socket_path, &addr) ||
                             bind(c.listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                             listen(c.listen_fd, 4) != 0)) {
        close(c.listen_fd);
        c.listen_fd = -1;
    }
    in.claims[key] = c;
}

void instance_poll() {
    for (auto& [key, c] : inst().claims) {
        if (c.listen_fd < 0) continue;
        int fd = accept4(c.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string line;
        if (read_line(fd, &line, 500) && line == "raise") {
            // The key is the folded class name, which works here because local_window ignores
            // case.
            if (HWND h = local_window(key, nullptr)) SetForegroundWindow(h);
            call_log("instance: raised by another process");
            write_all(fd, "ok\n");
        }
        close(fd);
    }
}

void instance_release_all() {
    for (auto& [key, c] : inst().claims) {
        if (c.listen_fd >= 0) {
            close(c.listen_fd);
            unlink(c.socket_path.c_str());
        }
        if (c.lock_fd >= 0) {
            // Removed while the lock is still held: after the close another process could own this
            // file, and its name would vanish.
            unlink(c.lock_path.c_str());
            close(c.lock_fd);
        }
    }
    inst().claims.clear();
    inst().remotes.clear();
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR title) {
    if (!class_name || IS_INTRESOURCE(class_name)) return nullptr;
    if (HWND h = local_window(class_name, title)) return h;
    // This process holds the lock itself. A second open of the file would find it held all the
    // same and yield a proxy for its own window.
    if (inst().claims.count(wide_fold(class_name))) return nullptr;
    std::string base = base_path(class_name);
    // Without O_CREAT, so a missing file means no owner and the probe leaves none behind.
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // also drops the lock if this call took it
    if (!held) return nullptr;
    uintptr_t handle = inst().next_remote++;
    inst().remotes[handle] = base + ".sock";
    call_log("FindWindowW(" + utf8_from_wide(class_name) + ") = another process");
    return reinterpret_cast<HWND>(handle);
}

BOOL SetForegroundWindow(HWND hwnd) {
    auto remote = inst().remotes.find(reinterpret_cast<uintptr_t>(hwnd));
    if (remote != inst().remotes.end()) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr;
        bool ok = false;
        if (fd >= 0 && fill_address(remote->second, &addr) &&
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            write_all(fd, "raise\n");
            std::string reply;
            ok = read_line(fd, &reply, kReplyTimeoutMs) && reply == "ok";
        }
        if (fd >= 0) close(fd);
        call_log(std::string("SetForegroundWindow(another process) = ") + (ok ? "1" : "0"));
        return ok ? TRUE : FALSE;
    }
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    // The window comes up with the windows it owns (its dialogs, its menu bar) still above it.
    HWND top = window_root_owner(hwnd);
    std::vector<HWND> family;
    // The stack is read before anything moves, and the family is raised in that order, so its
    // windows keep their places among themselves.
    for (HWND h : window_stack())
        if (h != top && window_root_owner(h) == top) family.push_back(h);
    window_bring_to_top(top);
    for (HWND h : family) window_bring_to_top(h);
    if (!GetFocus()) SetFocus(hwnd);
    if (backend().raise) backend().raise();
    taskbar_refresh();
    return TRUE;
}

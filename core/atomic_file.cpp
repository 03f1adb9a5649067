// Whole-or-nothing file writes: a new file beside the target, renamed over it once complete.
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool finish(std::FILE* f, bool ok, bool sync) {
    if (std::fflush(f) != 0 || std::ferror(f)) ok = false;
    if (ok && sync && fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

// A device or FIFO: written through, with every step checked.
bool write_in_place(const char* path, bool (*write)(std::FILE*, void*), void* context) {
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    return finish(f, write(f, context), false);
}

std::atomic<unsigned> temp_counter{0};

// A short name of its own beside the target: two writers never share one, and a target whose
// name is near the host's length limit still leaves room for it.
std::string temp_name(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + ".vexo-" + std::to_string(getpid()) + "-" + std::to_string(temp_counter++) + ".tmp";
}

}  // namespace

bool is_regular_file(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool atomic_write_file(const char* path, bool (*write)(std::FILE*, void*), void* context) {
    if (!path || !*path || !write) return false;
    std::string target = path;
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(path, write, context);
    // A link is followed, so that the file it names is replaced and the link stays.
    char resolved[PATH_MAX];
    struct stat lst;
    if (exists && lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(path, resolved)) target = resolved;

    std::string temp;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = temp_name(target);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The replacement keeps the permissions of the file it replaces.
    if (exists) fchmod(fd, st.st_mode & 07777);
    std::FILE* f = fdopen(fd, "wb");
    bool ok = f != nullptr;
    if (!f) close(fd);
    else ok = finish(f, write(f, context), true);
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace platform {
namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string why(int error) {
    return std::strerror(error);
}

}  // namespace

// The file a path names once its symbolic links are followed, so that a settings file linked
// from elsewhere (dotfiles kept in a repository) is replaced where it really is. A link to a
// missing file names the file to be made.
std::string resolve_links(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return p;
        target.resize(static_cast<size_t>(n));
        p = target[0] == '/' ? target
                             : (p.rfind('/') == std::string::npos ? "" : folder_of(p)) + target;
    }
    return p;  // a loop of links: opening it fails and says so
}

// Temporary files of saves that never ended (a crash, a lost power) beside the file; under the
// lock no save of ours is under way. Unlinking a name never touches what a link there names.
void remove_leftover_temporaries(const std::string& file) {
    const std::string folder = folder_of(file);
    const std::string base =
        file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    const std::string prefix = base + ".tmp";
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return;
    // The names write_atomically makes, and the one fixed name of earlier versions.
    auto leftover = [&prefix](const std::string& name) {
        if (name == prefix)
            return true;
        if (name.size() != prefix.size() + 13 ||
            name.compare(0, prefix.size() + 1, prefix + ".") != 0)
            return false;
        return name.find_first_not_of("0123456789abcdef", prefix.size() + 1) == std::string::npos;
    };
    while (const dirent* e = ::readdir(d)) {
        if (leftover(e->d_name))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// A temporary file of a name nobody could have planted (created, never opened through a link)
// in the file's own folder, flushed, then renamed over the file. Empty, or why it failed.
std::string write_atomically(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    std::string temp;
    int fd = -1;
    // The new file keeps the mode of the one it replaces (a private file stays private), and
    // is never more open than that while it is written.
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replaces ? old.st_mode & 0777 : 0644;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp.%08x%04x", random(),
                      counter.fetch_add(1, std::memory_order_relaxed) & 0xFFFF);
        temp = path + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return "cannot create a temporary file in " + folder_of(path) + ": " + why(errno);
    }
    if (fd < 0)
        return "cannot create a temporary file beside " + path;
    if (replaces)
        (void)::fchmod(fd, old.st_mode & 07777);  // the bits the umask took away
    auto fail = [&](const std::string& step) {
        const std::string reason = step + ": " + why(errno);  // before close() changes errno
        ::close(fd);
        ::unlink(temp.c_str());
        return reason;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write a temporary file in " + folder_of(path));
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail("cannot write a temporary file in " + folder_of(path));
    if (::close(fd) != 0) {
        const std::string reason =
            "cannot write a temporary file in " + folder_of(path) + ": " + why(errno);
        ::unlink(temp.c_str());
        return reason;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = "cannot replace " + path + ": " + why(errno);
        ::unlink(temp.c_str());
        return reason;
    }
    return std::string();
}

}  // namespace platform

#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/directory.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

const char* root_name(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::kClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegistryRoot::kCurrentUser:
            return "HKEY_CURRENT_USER";
        case RegistryRoot::kLocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::kUsers:
            return "HKEY_USERS";
    }
    return "HKEY_CURRENT_USER";
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string registry_dir(RegistryRoot root) {
    std::string dir = env("METRONOME_REGISTRY_DIR");
    if (!dir.empty())
        return dir;
    if (root == RegistryRoot::kLocalMachine)
        return "/etc/Zorquin";
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        const std::string home = env("HOME");
        if (home.empty())
            return std::string();
        config = home + "/.config";
    }
    return config + "/Zorquin";
}

std::wstring lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out)
        c = lower_char(c);
    return out;
}

// --- The parsed file ---------------------------------------------------------------------

struct Key {
    std::wstring path;  // as first written, "" for the root itself
    std::vector<std::pair<std::wstring, RegistryValue>> values;
};

struct Store {
    std::map<std::wstring, Key> keys;  // by lower-cased path

    Key* find(const std::wstring& path) {
        if (path.empty())
            return &root();
        auto it = keys.find(lower(path));
        return it == keys.end() ? nullptr : &it->second;
    }

    Key& root() {
        Key& k = keys[std::wstring()];
        return k;
    }

    // Creates path and every missing parent, as the registry does.
    Key& create(const std::wstring& path) {
        size_t pos = 0;
        for (;;) {
            const size_t sep = path.find(L'\\', pos);
            const std::wstring part = path.substr(0, sep);
            auto [it, inserted] = keys.try_emplace(lower(part));
            if (inserted)
                it->second.path = part;
            if (sep == std::wstring::npos)
                return it->second;
            pos = sep + 1;
        }
    }
};

RegistryValue* find_value(Key& key, const std::wstring& name) {
    const std::wstring lname = lower(name);
    for (auto& [n, v] : key.values) {
        if (lower(n) == lname)
            return &v;
    }
    return nullptr;
}

// Callers may end a key path with one separator, as the phone's registry allowed.
std::wstring trim_separator(const std::wstring& path) {
    return !path.empty() && path.back() == L'\\' ? path.substr(0, path.size() - 1) : path;
}

bool valid_key_path(const std::wstring& path) {
    if (path.empty())
        return true;
    if (path.front() == L'\\' || path.back() == L'\\')
        return false;
    return path.find(L"\\\\") == std::wstring::npos;
}

// --- Reading the .reg text -----------------------------------------------------------------

struct ParseError {
    int line = 0;
    std::string reason;
};

// A quoted string starting at text[pos] == '"'; pos ends after the closing quote.
bool parse_quoted(const std::wstring& text, size_t& pos, std::wstring& out) {
    out.clear();
    ++pos;
    while (pos < text.size()) {
        const wchar_t c = text[pos++];
        if (c == L'"')
            return true;
        if (c == L'\\' && pos < text.size()) {
            const wchar_t e = text[pos];
            if (e == L'\\' || e == L'"') {
                out.push_back(e);
                ++pos;
                continue;
            }
            if (e == L'n' || e == L'r') {
                out.push_back(e == L'n' ? L'\n' : L'\r');
                ++pos;
                continue;
            }
        }
        out.push_back(c);
    }
    return false;
}

bool parse_value_data(const std::wstring& data, RegistryValue& value) {
    if (!data.empty() && data[0] == L'"') {
        size_t pos = 0;
        std::wstring text;
        if (!parse_quoted(data, pos, text) || pos != data.size())
            return false;
        value.type = RegistryValue::Type::kString;
        value.text = text;
        return true;
    }
    const std::wstring ldata = lower(data);
    if (ldata.rfind(L"dword:", 0) == 0) {
        const std::wstring digits = data.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (wchar_t c : digits) {
            int d;
            if (c >= L'0' && c <= L'9') {
                d = c - L'0';
            } else if (c >= L'a' && c <= L'f') {
                d = c - L'a' + 10;
            } else if (c >= L'A' && c <= L'F') {
                d = c - L'A' + 10;
            } else {
                return false;
            }
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        value.type = RegistryValue::Type::kDword;
        value.dword = v;
        return true;
    }
    if (ldata.rfind(L"hex", 0) == 0 && data.find(L':') != std::wstring::npos) {
        // Binary, multi-string and the like: kept as written, never read as text or number.
        value.type = RegistryValue::Type::kOther;
        value.text = data;
        return true;
    }
    return false;
}

bool parse_store(const std::string& bytes, const char* root, Store& store, ParseError& error) {
    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3);
    const std::wstring text = utf8_to_wide(view);
    const std::wstring wroot = utf8_to_wide(root);
    const std::wstring lroot = lower(wroot);

    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }

    bool header = false;
    Key* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        error.line = static_cast<int>(i + 1);
        std::wstring line = lines[i];
        size_t first = 0;
        while (first < line.size() && (line[first] == L' ' || line[first] == L'\t'))
            ++first;
        line.erase(0, first);
        while (!line.empty() && (line.back() == L' ' || line.back() == L'\t'))
            line.pop_back();
        if (line.empty() || line[0] == L';')
            continue;
        if (!header) {
            if (line != L"REGEDIT4") {
                error.reason = "no REGEDIT4 header";
                return false;
            }
            header = true;
            continue;
        }
        if (line[0] == L'[') {
            if (line.back() != L']') {
                error.reason = "unclosed key name";
                return false;
            }
            const std::wstring full = line.substr(1, line.size() - 2);
            const std::wstring lfull = lower(full);
            if (lfull.compare(0, lroot.size(), lroot) != 0 ||
                (full.size() > lroot.size() && full[lroot.size()] != L'\\')) {
                error.reason = "key outside " + std::string(root);
                return false;
            }
            const std::wstring sub =
                full.size() > lroot.size() ? full.substr(lroot.size() + 1) : std::wstring();
            if (!valid_key_path(sub) || (full.size() > lroot.size() && sub.empty())) {
                error.reason = "malformed key name";
                return false;
            }
            current = sub.empty() ? &store.root() : &store.create(sub);
            continue;
        }
        if (current == nullptr) {
            error.reason = "value before any key";
            return false;
        }
        std::wstring name;
        size_t pos = 0;
        if (line[0] == L'@') {
            pos = 1;
        } else if (line[0] == L'"') {
            if (!parse_quoted(line, pos, name)) {
                error.reason = "unclosed value name";
                return false;
            }
        } else {
            error.reason = "unexpected text";
            return false;
        }
        // Blanks around the "=" are not regedit's own, but easy to type when editing by hand.
        while (pos < line.size() && (line[pos] == L' ' || line[pos] == L'\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != L'=') {
            error.reason = "missing '=' after the value name";
            return false;
        }
        ++pos;
        while (pos < line.size() && (line[pos] == L' ' || line[pos] == L'\t'))
            ++pos;
        std::wstring data = line.substr(pos);
        // Long binary data continues on the next lines after a trailing backslash.
        while (!data.empty() && data.back() == L'\\' && data[0] != L'"' && i + 1 < lines.size()) {
            data.pop_back();
            std::wstring next = lines[++i];
            size_t f = 0;
            while (f < next.size() && (next[f] == L' ' || next[f] == L'\t'))
                ++f;
            data += next.substr(f);
        }
        RegistryValue value;
        if (!parse_value_data(data, value)) {
            error.reason = "unreadable value data";
            return false;
        }
        if (RegistryValue* existing = find_value(*current, name)) {
            *existing = value;
        } else {
            current->values.emplace_back(name, value);
        }
    }
    // A file of only blank lines or comments holds nothing, so nothing is lost reading it empty.
    return true;
}

std::wstring quote(const std::wstring& s) {
    std::wstring out = L"\"";
    for (wchar_t c : s) {
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L'"':
                out += L"\\\"";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back(L'"');
    return out;
}

std::string format_store(const Store& store, const char* root) {
    std::wstring out = L"REGEDIT4\n";
    const std::wstring wroot = utf8_to_wide(root);
    for (const auto& [lpath, key] : store.keys) {
        if (lpath.empty() && key.values.empty())
            continue;
        out += L"\n[" + wroot + (key.path.empty() ? L"" : L"\\" + key.path) + L"]\n";
        for (const auto& [name, value] : key.values) {
            out += name.empty() ? std::wstring(L"@") : quote(name);
            out += L'=';
            switch (value.type) {
                case RegistryValue::Type::kDword: {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%08x", value.dword);
                    out += L"dword:" + utf8_to_wide(hex);
                    break;
                }
                case RegistryValue::Type::kString:
                    out += quote(value.text);
                    break;
                case RegistryValue::Type::kOther:
                    out += value.text;
                    break;
            }
            out += L'\n';
        }
    }
    return wide_to_utf8(out);
}

// --- One locked transaction on a root's file -------------------------------------------------

// Which version of a file was read. Every save renames a new file into place, so the inode
// and change time move with each write.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
    bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& st) {
    return Identity{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                    st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// The last parsed state of each file, so that the frequent reads (the log's switch is read
// for every log line) skip the lock and the parse while the file has not changed. A file
// changed in place within the file system's timestamp granularity could keep its identity,
// so a state is only trusted when the file was last modified well before it was read ("racy"
// entries are read again).
struct CachedStore {
    Identity identity;
    Store store;
};

constexpr long kRacySeconds = 2;

bool old_enough(const Identity& identity) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - identity.mtime_s > kRacySeconds;
}

std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, CachedStore>& cache() {
    static std::map<std::string, CachedStore> c;
    return c;
}

void remember(const std::string& path, const Identity& identity, const Store& store) {
    std::lock_guard lock(cache_mutex());
    if (old_enough(identity)) {
        cache()[path] = CachedStore{identity, store};
    } else {
        cache().erase(path);
    }
}

void forget(const std::string& path) {
    std::lock_guard lock(cache_mutex());
    cache().erase(path);
}

// Calls use(store) with the cached state when the file on disk is still the one cached.
template <typename Use>
bool with_cached(const std::string& path, Use use) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    std::lock_guard lock(cache_mutex());
    auto it = cache().find(path);
    if (it == cache().end() || !(it->second.identity == identity_of(st)))
        return false;
    return use(it->second.store);
}

bool read_whole(const std::string& path, std::string& bytes, bool& exists, Identity& identity) {
    bytes.clear();
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    identity = identity_of(st);
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Never overwrites an earlier damaged copy: link() fails when the name is taken.
std::string move_aside(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        const std::string target = path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links: rename, after checking the name is free.
        if (::access(target.c_str(), F_OK) == 0)
            continue;
        if (::rename(path.c_str(), target.c_str()) == 0)
            return target;
        return std::string();
    }
    return std::string();
}

bool write_atomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

enum class Access { kRead, kWrite };

class Transaction {
public:
    Transaction(RegistryRoot root, Access access) : root_(root) {
        dir_ = registry_dir(root);
        if (dir_.empty())
            return;
        file_ = dir_ + "/" + root_name(root) + ".reg";
        struct stat st {};
        if (::stat(dir_.c_str(), &st) != 0) {
            // Nothing stored yet: a reader sees an empty root without creating anything.
            if (access == Access::kRead) {
                ok_ = true;
                return;
            }
            if (!make_directories(utf8_to_wide(dir_)))
                return;
        }
        lock_fd_ = ::open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_fd_ < 0) {
            // A folder we may not write (/etc as a user) can still be read, not changed.
            readonly_ = true;
        } else {
            int r;
            do {
                r = ::flock(lock_fd_, LOCK_EX);
            } while (r != 0 && errno == EINTR);
            if (r != 0)
                return;
        }
        ok_ = load();
    }

    ~Transaction() {
        if (lock_fd_ >= 0)
            ::close(lock_fd_);  // closing drops the lock
    }

    bool ok() const { return ok_; }
    Store& store() { return store_; }

    bool save() {
        if (!ok_ || readonly_ || lock_fd_ < 0)
            return false;
        if (!write_atomically(file_, format_store(store_, root_name(root_))))
            return false;
        // Still under the lock, so the file seen here is the one just written.
        struct stat st {};
        if (::stat(file_.c_str(), &st) == 0) {
            remember(file_, identity_of(st), store_);
        } else {
            forget(file_);
        }
        return true;
    }

private:
    bool load() {
        std::string bytes;
        bool exists = false;
        Identity identity;
        if (!read_whole(file_, bytes, exists, identity))
            return false;
        if (!exists)
            return true;
        ParseError error;
        if (parse_store(bytes, root_name(root_), store_, error)) {
            remember(file_, identity, store_);
            return true;
        }
        store_ = Store();
        forget(file_);
        if (readonly_) {
            std::fprintf(stderr,
                         "metronome: the registry file %s cannot be read (line %d: %s); using "
                         "defaults\n",
                         file_.c_str(), error.line, error.reason.c_str());
            return true;
        }
        const std::string aside = move_aside(file_);
        if (aside.empty()) {
            std::fprintf(stderr,
                         "metronome: the registry file %s cannot be read (line %d: %s) nor "
                         "moved aside; it is left as it is and not changed\n",
                         file_.c_str(), error.line, error.reason.c_str());
            return false;
        }
        std::fprintf(stderr,
                     "metronome: the registry file %s cannot be read (line %d: %s); it was "
                     "moved to %s and the settings start from their defaults\n",
                     file_.c_str(), error.line, error.reason.c_str(), aside.c_str());
        return true;
    }

    RegistryRoot root_;
    std::string dir_;
    std::string file_;
    int lock_fd_ = -1;
    bool ok_ = false;
    bool readonly_ = false;
    Store store_;
};

}  // namespace

std::string registry_file(RegistryRoot root) {
    const std::string dir = registry_dir(root);
    return dir.empty() ? std::string() : dir + "/" + root_name(root) + ".reg";
}

bool registry_read(RegistryRoot root, const std::wstring& subkey_path, const std::wstring& name,
                   bool create, std::optional<RegistryValue>& value) {
    value.reset();
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return false;
    const bool cached = with_cached(registry_file(root), [&](Store& store) {
        Key* key = store.find(subkey);
        if (key == nullptr)
            return false;  // creating it needs the lock
        if (RegistryValue* v = find_value(*key, name))
            value = *v;
        return true;
    });
    if (cached)
        return true;
    Transaction t(root, create ? Access::kWrite : Access::kRead);
    if (!t.ok())
        return false;
    Key* key = t.store().find(subkey);
    if (key == nullptr) {
        if (!create)
            return false;
        t.store().create(subkey);
        if (!t.save())
            return false;
        return true;
    }
    if (RegistryValue* v = find_value(*key, name))
        value = *v;
    return true;
}

bool registry_write(RegistryRoot root, const std::wstring& subkey_path, const std::wstring& name,
                    const RegistryValue& value) {
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return false;
    Transaction t(root, Access::kWrite);
    if (!t.ok())
        return false;
    Key& key = subkey.empty() ? t.store().root() : t.store().create(subkey);
    if (RegistryValue* existing = find_value(key, name)) {
        *existing = value;
    } else {
        key.values.emplace_back(name, value);
    }
    return t.save();
}

std::optional<std::vector<std::wstring>> registry_subkeys(RegistryRoot root,
                                                          const std::wstring& subkey_path) {
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return std::nullopt;
    Transaction t(root, Access::kRead);
    if (!t.ok())
        return std::nullopt;
    Store& store = t.store();
    if (store.find(subkey) == nullptr)
        return std::nullopt;
    const std::wstring prefix = subkey.empty() ? std::wstring() : lower(subkey) + L"\\";
    std::vector<std::wstring> names;
    for (const auto& [lpath, key] : store.keys) {
        if (lpath.empty() || lpath.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (lpath.size() == prefix.size())
            continue;
        if (lpath.find(L'\\', prefix.size()) != std::wstring::npos)
            continue;
        names.push_back(key.path.substr(prefix.size()));
    }
    return names;
}

}  // namespace platform

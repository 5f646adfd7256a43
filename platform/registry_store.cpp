#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/atomic_file.h"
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

// Names are mostly ASCII: they skip the locale's look-up.
std::wstring lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) {
        if (c < 0x80) {
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c + (L'a' - L'A'));
        } else {
            c = lower_char(c);
        }
    }
    return out;
}

// Messages about the store are said once per run: a damaged file in a folder that cannot be
// written is met at every call.
// key names the fault when the message varies with its details.
void report_once(const std::string& message, const std::string& key = std::string()) {
    static std::mutex m;
    static std::set<std::string> said;
    std::lock_guard lock(m);
    if (said.insert(key.empty() ? message : key).second)
        std::fputs(message.c_str(), stderr);
}

std::string why(int error) {
    return std::strerror(error);
}

std::atomic<int64_t> g_lock_wait_ms{3000};

// --- Text of the file ------------------------------------------------------------------------

// Hand-edited and imported REGEDIT4 files are ANSI text, and nothing of them may be lost.
std::wstring decode(std::string_view bytes) {
    return utf8_or_windows1252_to_wide(bytes);
}

// --- The parsed file ---------------------------------------------------------------------

struct Entry {
    std::wstring name;
    RegistryValue value;
    size_t begin = 0, end = 0;  // its line(s) in the file's bytes, without the last line end
};

struct Key {
    std::wstring path;  // as first written, "" for the root itself
    std::vector<Entry> values;
    std::unordered_map<std::wstring, size_t> index;  // lower-cased name -> values[]
    bool has_section = false;  // false for parents only named by their subkeys' sections
    size_t insert_at = 0;      // the end of the last line of its last section

    const Entry* find(const std::wstring& name) const {
        auto it = index.find(lower(name));
        return it == index.end() ? nullptr : &values[it->second];
    }
};

// A file as read: its bytes, and where each key and value stands in them.
struct Store {
    std::string bytes;
    std::string eol = "\n";  // the file's own line end, for the lines a write adds
    bool has_header = false;
    std::map<std::wstring, Key> keys;  // by lower-cased path; the root is "" when it has a section

    const Key* find(const std::wstring& path) const {
        auto it = keys.find(lower(path));
        if (it != keys.end())
            return &it->second;
        static const Key kEmptyRoot;
        return path.empty() ? &kEmptyRoot : nullptr;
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

bool is_control(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A key to be made may not hold a control character: a line break between the brackets of its
// section line would break the whole file, and blanks at its end would be lost. (Keys that a
// file already holds are read and written into as they are.)
bool creatable_key_path(const std::wstring& path) {
    for (wchar_t c : path) {
        if (is_control(c))
            return false;
    }
    return true;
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

bool starts_with_nocase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.size() || lower_char(text[i]) != prefix[i])
            return false;
    }
    return true;
}

bool parse_value_data(const std::wstring& data, RegistryValue& value) {
    if (!data.empty() && data[0] == L'"') {
        size_t pos = 0;
        std::wstring text;
        if (!parse_quoted(data, pos, text) || pos != data.size())
            return false;
        value.type = RegistryValue::Type::kString;
        value.text = std::move(text);
        return true;
    }
    if (starts_with_nocase(data, L"dword:")) {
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
    if (starts_with_nocase(data, L"hex") && data.find(L':') != std::wstring::npos) {
        // Binary, multi-string and the like: kept as written, never read as text or number.
        value.type = RegistryValue::Type::kOther;
        value.text = data;
        return true;
    }
    return false;
}

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

void trim(std::wstring& line) {
    size_t first = 0;
    while (first < line.size() && is_blank(line[first]))
        ++first;
    line.erase(0, first);
    // A CR left before the line end is one written twice ("\r\r\n", a CRLF file converted
    // again), not data.
    while (!line.empty() && (is_blank(line.back()) || line.back() == L'\r'))
        line.pop_back();
}

// One line of the file: its text [begin, end) without the line end, and where the next starts
// (past the end of the bytes when it has no line end).
struct Line {
    size_t begin = 0, end = 0, next = 0;
};

Line line_at(const std::string& bytes, size_t pos) {
    Line line;
    line.begin = pos;
    const size_t nl = bytes.find('\n', pos);
    line.end = nl == std::string::npos ? bytes.size() : nl;
    line.next = nl == std::string::npos ? bytes.size() + 1 : nl + 1;
    if (line.end > line.begin && bytes[line.end - 1] == '\r')
        --line.end;
    return line;
}

// A "[...]" line: the key it names under the root (lroot: the root's name lower-cased), made
// when missing; null with the reason when the name is unclosed, malformed or elsewhere.
Key* parse_section(const std::wstring& line, const Line& ln, const std::wstring& lroot,
                   const char* root, Store& store, Key& deleted, ParseError& error) {
    if (line.back() != L']') {
        error.reason = "unclosed key name";
        return nullptr;
    }
    // "[-KEY]" deletes the key on import; in a stored file its lines are kept and set nothing.
    const bool deletion = line.size() > 2 && line[1] == L'-';
    const std::wstring full = line.substr(deletion ? 2 : 1, line.size() - (deletion ? 3 : 2));
    if (lower(full.substr(0, lroot.size())) != lroot ||
        (full.size() > lroot.size() && full[lroot.size()] != L'\\')) {
        error.reason = "key outside " + std::string(root);
        return nullptr;
    }
    const std::wstring sub =
        full.size() > lroot.size() ? full.substr(lroot.size() + 1) : std::wstring();
    if (!valid_key_path(sub) || (full.size() > lroot.size() && sub.empty())) {
        error.reason = "malformed key name";
        return nullptr;
    }
    if (deletion) {
        deleted = Key();
        return &deleted;
    }
    Key* key = &store.create(sub);
    key->has_section = true;
    key->insert_at = ln.end;
    return key;
}

// A value line of key, with the lines it continues on: pos and number move past them. False
// with the reason when the line is no value.
bool parse_value(const std::wstring& line, const Line& ln, const std::string& text, size_t& pos,
                 int& number, Key& key, ParseError& error) {
    std::wstring name;
    size_t at = 0;
    if (line[0] == L'@') {
        at = 1;
    } else if (line[0] == L'"') {
        if (!parse_quoted(line, at, name)) {
            error.reason = "unclosed value name";
            return false;
        }
    } else {
        error.reason = "unexpected text";
        return false;
    }
    // Blanks around the "=" are not regedit's own, but easy to type when editing by hand.
    while (at < line.size() && is_blank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != L'=') {
        error.reason = "missing '=' after the value name";
        return false;
    }
    ++at;
    while (at < line.size() && is_blank(line[at]))
        ++at;
    std::wstring data = line.substr(at);
    size_t end = ln.end;
    // Long binary data continues on the next lines after a trailing backslash.
    while (!data.empty() && data.back() == L'\\' && data[0] != L'"' && pos <= text.size()) {
        data.pop_back();
        const Line next = line_at(text, pos);
        pos = next.next;
        ++number;
        std::wstring more =
            decode(std::string_view(text).substr(next.begin, next.end - next.begin));
        trim(more);
        data += more;
        end = next.end;
    }
    // "name"=- deletes the value on import; in a stored file it is kept and sets nothing.
    if (data == L"-") {
        key.insert_at = end;
        return true;
    }
    RegistryValue value;
    if (!parse_value_data(data, value)) {
        error.reason = "unreadable value data";
        return false;
    }
    auto [it, inserted] = key.index.try_emplace(lower(name), key.values.size());
    if (inserted) {
        key.values.push_back(Entry{std::move(name), std::move(value), ln.begin, end});
    } else {
        // A later line of the same name wins, and is the one a write replaces.
        Entry& entry = key.values[it->second];
        entry.value = std::move(value);
        entry.begin = ln.begin;
        entry.end = end;
    }
    key.insert_at = end;
    return true;
}

// Linear in the size of the file: every name is lower-cased once and found through an index.
bool parse_store(std::string bytes, const char* root, Store& store, ParseError& error) {
    store = Store();
    store.bytes = std::move(bytes);
    const std::string& text = store.bytes;
    const size_t first_nl = text.find('\n');
    if (first_nl != std::string::npos && first_nl > 0 && text[first_nl - 1] == '\r')
        store.eol = "\r\n";
    const std::wstring lroot = lower(decode(root));

    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool header = false;
    Key* current = nullptr;
    // The values under a "[-KEY]" line: an import would delete that key; a stored file keeps
    // the lines (they are ANSI text like any other) and they set nothing.
    Key deleted;
    int number = 0;
    while (pos <= text.size()) {
        const Line ln = line_at(text, pos);
        pos = ln.next;
        error.line = ++number;
        std::wstring line = decode(std::string_view(text).substr(ln.begin, ln.end - ln.begin));
        trim(line);
        if (line.empty() || line[0] == L';')
            continue;
        if (!header) {
            if (line != L"REGEDIT4") {
                error.reason = "no REGEDIT4 header";
                return false;
            }
            header = true;
            store.has_header = true;
            continue;
        }
        if (line[0] == L'[') {
            current = parse_section(line, ln, lroot, root, store, deleted, error);
            if (current == nullptr)
                return false;
            continue;
        }
        if (current == nullptr) {
            error.reason = "value before any key";
            return false;
        }
        if (!parse_value(line, ln, text, pos, number, *current, error))
            return false;
    }
    // A file of only blank lines or comments holds nothing, so nothing is lost reading it empty.
    return true;
}

// --- Writing the .reg text -----------------------------------------------------------------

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

std::string value_line(const std::wstring& name, const RegistryValue& value) {
    std::wstring out = name.empty() ? std::wstring(L"@") : quote(name);
    out += L'=';
    switch (value.type) {
        case RegistryValue::Type::kDword: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08x", value.dword);
            out += L"dword:" + decode(hex);
            break;
        }
        case RegistryValue::Type::kString:
            out += quote(value.text);
            break;
        case RegistryValue::Type::kOther:
            out += value.text;
            break;
    }
    // A file name that is not UTF-8 (U+DC80..U+DCFF standing for its bytes) is stored as
    // those bytes, which read back as Windows-1252 text; nothing becomes U+FFFD.
    return wide_to_host_name(out);
}

bool same_value(const RegistryValue& a, const RegistryValue& b) {
    if (a.type != b.type)
        return false;
    return a.type == RegistryValue::Type::kDword ? a.dword == b.dword : a.text == b.text;
}

// A line ending in a backslash would take the next line as its continuation.
bool continues(const std::string& bytes, size_t end) {
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
        --end;
    return end > 0 && bytes[end - 1] == '\\';
}

// The file after storing value (or only creating the key, without one) under subkey: the line
// of that value is replaced or added and sections of missing keys appended; every other byte
// stays. Nothing when the store already holds it.
std::optional<std::string> edited(const Store& store, const char* root, const std::wstring& subkey,
                                  const std::wstring* name, const RegistryValue* value) {
    const std::string& eol = store.eol;
    // A file of only comments and blank lines gets the header it lacks, after any mark.
    std::string out = store.bytes;
    bool changed = !store.has_header;
    if (!store.has_header)
        out.insert(out.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0, "REGEDIT4" + eol);

    // Missing keys: the subkey and its parents, parents first.
    std::vector<std::wstring> sections;
    if (!subkey.empty()) {
        size_t sep = 0;
        do {
            sep = subkey.find(L'\\', sep + 1);
            const std::wstring part = subkey.substr(0, sep);
            if (store.find(part) == nullptr)
                sections.push_back(part);
        } while (sep != std::wstring::npos);
    }
    const Key* key = store.find(subkey);
    std::string add;  // the value's line when it goes into an appended section
    if (value != nullptr) {
        const Entry* entry = key != nullptr ? key->find(*name) : nullptr;
        if (entry != nullptr) {
            if (same_value(entry->value, *value))
                return std::nullopt;
            // Keeps the name as the file spells it, as the registry keeps a value's name.
            out.replace(entry->begin, entry->end - entry->begin, value_line(entry->name, *value));
        } else if (key != nullptr && key->has_section) {
            std::string line = eol + value_line(*name, *value);
            if (continues(out, key->insert_at))
                line = eol + line;
            out.insert(key->insert_at, line);
        } else {
            add = value_line(*name, *value);
            if (key != nullptr)
                sections.push_back(subkey);  // named by its subkeys only, or the root
        }
        changed = true;
    }
    if (!sections.empty()) {
        // A last line ending in a lone CR is ended, not given a second CR to read as data.
        if (out.back() == '\r')
            out += '\n';
        else if (out.back() != '\n')
            out += eol;
        const std::string wroot = root;
        for (const std::wstring& path : sections) {
            out += eol + "[" + wroot + (path.empty() ? "" : "\\" + wide_to_utf8(path)) + "]" + eol;
            if (path == subkey && !add.empty())
                out += add + eol;
        }
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return out;
}
// --- One locked transaction on a root's file -------------------------------------------------

// Which version of a file was read. Every save renames a new file into place, so the inode
// and change time move with each write; an edit in place moves the change time.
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
// for every log line) and the writes skip the parse while the file has not changed. A file
// system that keeps whole seconds only could let an edit in place within the second keep the
// identity, so there a state read within the last seconds is not trusted; the state a write of
// ours produced always is (the file is the one just renamed into place under the lock).
struct CachedStore {
    Identity identity;
    std::shared_ptr<const Store> store;
};

constexpr long kRacySeconds = 2;

bool trustworthy(const Identity& identity) {
    if (identity.mtime_ns != 0 || identity.ctime_ns != 0)
        return true;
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

void remember(const std::string& path, const Identity& identity, std::shared_ptr<const Store> store,
              bool ours) {
    std::lock_guard lock(cache_mutex());
    if (ours || trustworthy(identity)) {
        cache()[path] = CachedStore{identity, std::move(store)};
    } else {
        cache().erase(path);
    }
}

void forget(const std::string& path) {
    std::lock_guard lock(cache_mutex());
    cache().erase(path);
}

// The cached state when the file on disk is still the one cached.
std::shared_ptr<const Store> cached(const std::string& path, const struct stat& st) {
    std::lock_guard lock(cache_mutex());
    auto it = cache().find(path);
    if (it == cache().end() || !(it->second.identity == identity_of(st)))
        return nullptr;
    return it->second.store;
}

std::shared_ptr<const Store> cached(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return nullptr;
    return cached(path, st);
}

// No settings file is this long; a device that never ends (a link to /dev/zero) would be read
// until memory runs out.
constexpr size_t kMaxFileBytes = size_t{16} << 20;

// errno is kept for the caller when it fails: EFBIG past kMaxFileBytes.
bool read_whole(const std::string& path, std::string& bytes, bool& exists, Identity& identity) {
    bytes.clear();
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    identity = identity_of(st);
    char buffer[65536];
    for (;;) {
        if (bytes.size() > kMaxFileBytes ||
            (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxFileBytes)) {
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            errno = error;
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

// The lock files a wait already ran out on: a lock held for minutes would make every later
// call wait again, so they only try, until the lock is got once more.
std::mutex g_given_up_mutex;
std::set<std::string> g_given_up;

// Takes the lock, waiting a few seconds at most for another process that holds it: a
// registry call must not hang the program.
bool lock_within_wait(int fd, const std::string& lock_path) {
    bool wait = true;
    {
        std::lock_guard lock(g_given_up_mutex);
        wait = g_given_up.count(lock_path) == 0;
    }
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(wait ? g_lock_wait_ms.load(std::memory_order_relaxed) : 0);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!wait) {
                std::lock_guard lock(g_given_up_mutex);
                g_given_up.erase(lock_path);
            }
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::lock_guard lock(g_given_up_mutex);
            g_given_up.insert(lock_path);
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
                store_ = std::make_shared<const Store>();
                ok_ = true;
                return;
            }
            if (!make_directories(utf8_to_wide(dir_))) {
                unwritable("cannot create the folder " + dir_);
                return;
            }
        }
        const std::string lock_path = file_ + ".lock";
        lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (lock_fd_ < 0) {
            // A folder we may not write (/etc as a user) can still be read, not changed.
            readonly_ = true;
            readonly_reason_ = "cannot open " + lock_path + ": " + why(errno);
        } else if (!lock_within_wait(lock_fd_, lock_path)) {
            report_once("metronome: the registry file " + file_ +
                        " stays locked by another process; settings are neither read nor "
                        "saved while it does\n");
            return;
        }
        target_ = resolve_links(file_);
        ok_ = load();
        if (!ok_ && access == Access::kWrite)
            unwritable("cannot read " + target_ + ": " + why(load_errno_));
    }

    ~Transaction() {
        if (lock_fd_ >= 0)
            ::close(lock_fd_);  // closing drops the lock
    }

    bool ok() const { return ok_; }
    // Open for writing: the lock is held on a store that was read.
    bool writable() const { return ok_ && !readonly_ && lock_fd_ >= 0; }
    const Store& store() const { return *store_; }

    // Saves the new bytes of the file (when there are any: nothing when the store already
    // held what was written).
    bool save(const std::optional<std::string>& bytes) {
        if (!ok_)
            return false;
        if (readonly_ || lock_fd_ < 0) {
            unwritable(readonly_reason_);
            return false;
        }
        if (!bytes)
            return true;
        remove_leftover_temporaries(target_);
        const std::string failed = write_atomically(target_, *bytes);
        if (!failed.empty()) {
            unwritable(failed);
            return false;
        }
        // Still under the lock, so the file seen here is the one just written: its parse is
        // the state to remember, and the file need not be read again.
        auto store = std::make_shared<Store>();
        ParseError error;
        struct stat st {};
        if (parse_store(*bytes, root_name(root_), *store, error) &&
            ::stat(file_.c_str(), &st) == 0) {
            remember(file_, identity_of(st), std::move(store), true);
        } else {
            forget(file_);
        }
        return true;
    }

private:
    void unwritable(const std::string& reason) {
        // Once per file: a run that cannot save one setting cannot save the others either.
        report_once("metronome: the settings could not be saved to " + file_ + " (" + reason +
                        "); changes are lost when the program ends\n",
                    "save " + file_);
    }

    bool load() {
        struct stat st {};
        if (::stat(file_.c_str(), &st) == 0) {
            if (auto state = cached(file_, st)) {
                store_ = std::move(state);
                return true;
            }
        }
        std::string bytes;
        bool exists = false;
        Identity identity;
        if (!read_whole(target_, bytes, exists, identity)) {
            load_errno_ = errno;
            if (load_errno_ == EFBIG) {
                // Said in place of the failed save that follows: the one fault of the file.
                report_once("metronome: the registry file " + file_ +
                                " cannot be read (longer than 16 MiB); it is left as it is and "
                                "not changed, and the settings start from their defaults\n",
                            "save " + file_);
            }
            return false;
        }
        if (!exists) {
            store_ = std::make_shared<const Store>();
            return true;
        }
        auto store = std::make_shared<Store>();
        ParseError error;
        if (parse_store(std::move(bytes), root_name(root_), *store, error)) {
            remember(file_, identity, store, false);
            store_ = std::move(store);
            return true;
        }
        store_ = std::make_shared<const Store>();
        if (readonly_) {
            // Kept as the state of that file, so that it is not parsed at every call.
            remember(file_, identity, store_, false);
            report_once("metronome: the registry file " + file_ + " cannot be read (line " +
                        std::to_string(error.line) + ": " + error.reason + "); using defaults\n");
            return true;
        }
        forget(file_);
        const std::string aside = move_aside(target_);
        if (aside.empty()) {
            report_once("metronome: the registry file " + file_ + " cannot be read (line " +
                        std::to_string(error.line) + ": " + error.reason +
                        ") nor moved aside; it is left as it is and not changed\n");
            load_errno_ = errno;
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
    std::string file_;    // the name the store goes by
    std::string target_;  // that name with its links followed
    int lock_fd_ = -1;
    bool ok_ = false;
    bool readonly_ = false;
    std::string readonly_reason_;
    int load_errno_ = 0;
    std::shared_ptr<const Store> store_;
};

}  // namespace

std::string registry_file(RegistryRoot root) {
    const std::string dir = registry_dir(root);
    return dir.empty() ? std::string() : dir + "/" + root_name(root) + ".reg";
}

void registry_set_lock_wait(std::chrono::milliseconds wait) {
    g_lock_wait_ms.store(wait.count(), std::memory_order_relaxed);
}

bool registry_read(RegistryRoot root, const std::wstring& subkey_path, const std::wstring& name,
                   bool create, std::optional<RegistryValue>& value) {
    value.reset();
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return false;
    if (auto state = cached(registry_file(root))) {
        if (const Key* key = state->find(subkey)) {
            if (const Entry* entry = key->find(name))
                value = entry->value;
            return true;
        }
        // Creating it needs the lock.
    }
    Transaction t(root, create ? Access::kWrite : Access::kRead);
    if (!t.ok())
        return false;
    const Key* key = t.store().find(subkey);
    if (key == nullptr) {
        if (!create || !creatable_key_path(subkey))
            return false;
        return t.save(edited(t.store(), root_name(root), subkey, nullptr, nullptr));
    }
    if (const Entry* entry = key->find(name))
        value = entry->value;
    return true;
}

bool registry_write(RegistryRoot root, const std::wstring& subkey_path, const std::wstring& name,
                    const RegistryValue& value, bool* key_opened) {
    if (key_opened != nullptr)
        *key_opened = false;
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return false;
    Transaction t(root, Access::kWrite);
    if (!t.ok() || (t.store().find(subkey) == nullptr && !creatable_key_path(subkey)))
        return false;
    if (key_opened != nullptr)
        *key_opened = t.writable();
    return t.save(edited(t.store(), root_name(root), subkey, &name, &value));
}

std::optional<std::vector<std::wstring>> registry_subkeys(RegistryRoot root,
                                                          const std::wstring& subkey_path) {
    const std::wstring subkey = trim_separator(subkey_path);
    if (!valid_key_path(subkey))
        return std::nullopt;
    Transaction t(root, Access::kRead);
    if (!t.ok())
        return std::nullopt;
    const Store& store = t.store();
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

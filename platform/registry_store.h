#pragma once
// The registry store: one REGEDIT4 text file per root key. A file is parsed again only when it
// changed on disk; a write changes only the lines of what it stores and keeps every other byte
// (other programs' keys, comments, line ends, ANSI text). Bytes that are not UTF-8 are read as
// Windows-1252, the code page such files come from; U+DC80..U+DCFF (the bytes of a file name that
// is not UTF-8) are written as those bytes. Writes are atomic (a uniquely named temporary file of
// the replaced file's mode, flush, rename; through a symbolic link, in its target's folder) and
// serialised between processes and threads by a lock file; a call waits a few seconds at most for
// another process's lock, and after a wait ran out later calls only try, until the lock is got once
// more. An import's deletion lines ("[-KEY]", "name"=-) are kept and delete nothing. A file that
// cannot be parsed is moved aside (never overwritten), reported on stderr, and the root starts
// empty; one longer than 16 MiB (a link to an endless device) is refused unread, said once and
// kept, and nothing is read from it or saved to it. Each failure to save is said once on stderr.
// Key and value names compare without regard to case. METRONOME_REGISTRY_DIR (read at every call)
// puts every root in one folder; otherwise HKEY_LOCAL_MACHINE is under /etc/Zorquin and the others
// under $XDG_CONFIG_HOME/Zorquin.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };

struct RegistryValue {
    enum class Type { kDword, kString, kOther };
    Type type = Type::kString;
    uint32_t dword = 0;
    std::wstring text;  // kString: the text; kOther: the value's data as written in the file
};

// The store's file for root, e.g. ".../HKEY_CURRENT_USER.reg".
std::string registry_file(RegistryRoot root);

// Opens subkey ("" is the root itself; "\" separates levels), creating it and its parents
// when create is set and it is missing, and reads value name ("" is the default value).
// Returns whether the key is open; value is empty when the key or value is missing.
bool registry_read(RegistryRoot root, const std::wstring& subkey, const std::wstring& name,
                   bool create, std::optional<RegistryValue>& value);

// Creates the key when missing and stores the value. False when the store cannot be written
// or the key name holds characters the file cannot (control characters). key_opened, when
// given, tells whether the key could be opened for writing, whatever became of the value.
bool registry_write(RegistryRoot root, const std::wstring& subkey, const std::wstring& name,
                    const RegistryValue& value, bool* key_opened = nullptr);

// The names of the key's direct subkeys, sorted without regard to case; nothing when the key
// is missing (it is not created).
std::optional<std::vector<std::wstring>> registry_subkeys(RegistryRoot root,
                                                          const std::wstring& subkey);

// How long a call waits for another process's lock before it fails (3 s unless changed).
void registry_set_lock_wait(std::chrono::milliseconds wait);

}  // namespace platform

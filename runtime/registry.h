#pragma once
// Settings in the registry. Key paths are full: a root name, a backslash and the subkey path,
// e.g. L"HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome". A path with no known root makes
// every function fail without touching the store. Failures show only in the results; callers
// keep their defaults. Main thread (the log also reads "Log" from the player thread).
#include <cstdint>
#include <string>
#include <vector>

namespace os {

inline constexpr uint32_t kHkeyClassesRoot = 0x80000000;
inline constexpr uint32_t kHkeyCurrentUser = 0x80000001;
inline constexpr uint32_t kHkeyLocalMachine = 0x80000002;
inline constexpr uint32_t kHkeyUsers = 0x80000003;

struct KeyPath {
    uint32_t root = 0;  // 0: no known root
    std::wstring subkey;
};

// The vendor's key below root (a root name), then subkey when not empty:
// vendor_key(L"HKEY_CURRENT_USER", L"Metronome") is
// L"HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome".
std::wstring vendor_key(const std::wstring& root, const std::wstring& subkey = std::wstring());

// Roots are tested in the order HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS,
// HKEY_CURRENT_USER; the subkey is what follows the root name and one more character.
KeyPath split_key_path(const std::wstring& path);

// Opens the key, creating it when missing. value changes only when a DWORD is stored under
// name; a missing value or one of another type leaves the caller's default. True when the key
// could be opened, even if the value is missing.
bool reg_read_dword(const std::wstring& key, const std::wstring& name, uint32_t& value);
bool reg_read_dword(const std::wstring& key, const std::wstring& name, int32_t& value);
bool reg_write_dword(const std::wstring& key, const std::wstring& name, uint32_t value);

// Opens the key, creating it when missing. True with value set when a string is stored
// under name; false for a missing value or another type (value unchanged). The empty name
// is the key's default value.
bool reg_read_string(const std::wstring& key, const std::wstring& name, std::wstring& value);
bool reg_write_string(const std::wstring& key, const std::wstring& name, const std::wstring& value);

// Names of the key's direct subkeys in enumeration order; empty when the key is missing
// (which it does not create).
std::vector<std::wstring> reg_enum_subkeys(const std::wstring& key);

}  // namespace os

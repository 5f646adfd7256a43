/*
 * Reads and writes registry values and lists subkeys under full key paths such as
 * "HKEY_CURRENT_USER\Software". Each path is split into a root number and a subkey, the number is
 * mapped to a platform store through the same table, and the platform layer does the access.
 * get_log reads its switch through vendor_key and reg_read_dword, so nothing on that route may
 * log, or the two would call each other without end.
 */
#include "runtime/registry.h"

#include <optional>

#include "platform/registry_store.h"
#include "platform/vendor.h"
#include "runtime/log.h"

namespace os {
namespace {

struct Root {
    const wchar_t* prefix;
    uint32_t key;
    platform::RegistryRoot store;
};

// Serves both lookups: split_key_path matches the prefix and store_root the number, so a new root
// needs one row here.
constexpr Root kRoots[] = {
    {L"HKEY_CLASSES_ROOT", kHkeyClassesRoot, platform::RegistryRoot::kClassesRoot},
    {L"HKEY_LOCAL_MACHINE", kHkeyLocalMachine, platform::RegistryRoot::kLocalMachine},
    {L"HKEY_USERS", kHkeyUsers, platform::RegistryRoot::kUsers},
    {L"HKEY_CURRENT_USER", kHkeyCurrentUser, platform::RegistryRoot::kCurrentUser},
};

std::optional<platform::RegistryRoot> store_root(uint32_t key) {
    for (const Root& r : kRoots) {
        if (r.key == key)
            return r.store;
    }
    return std::nullopt;
}

// opened reports on the key, apart from whether the named value was found, which the optional
// shows. An unknown root leaves opened false.
std::optional<platform::RegistryValue> read(const std::wstring& path, const std::wstring& name,
                                            bool& opened) {
    opened = false;
    const KeyPath key = split_key_path(path);
    const auto root = store_root(key.root);
    if (!root)
        return std::nullopt;
    std::optional<platform::RegistryValue> value;
    opened = platform::registry_read(*root, key.subkey, name, true, value);
    return value;
}

bool write(const std::wstring& path, const std::wstring& name,
           const platform::RegistryValue& value) {
    const KeyPath key = split_key_path(path);
    const auto root = store_root(key.root);
    return root && platform::registry_write(*root, key.subkey, name, value);
}

}  // namespace

KeyPath split_key_path(const std::wstring& path) {
    for (const Root& r : kRoots) {
        const std::wstring prefix = r.prefix;
        if (path.compare(0, prefix.size(), prefix) == 0) {
            KeyPath result;
            result.root = r.key;
            // A bare root, with or without a trailing separator, leaves the subkey empty.
            // "HKEY_USERS\ab" has 13 characters against 10 + 1, so the subkey starts at 11 and is
            // "ab".
            if (path.size() > prefix.size() + 1)
                result.subkey = path.substr(prefix.size() + 1);
            return result;
        }
    }
    return KeyPath{};
}

std::wstring vendor_key(const std::wstring& root, const std::wstring& subkey) {
    std::wstring key = root + L"\\" + platform::kVendorKey;
    // Without a subkey the key gets no trailing separator.
    if (!subkey.empty())
        key += L"\\" + subkey;
    return key;
}

// True means the key was opened, not that the value was found: a missing value or one of another
// type leaves value as it was, so callers can preset a default.
bool reg_read_dword(const std::wstring& key, const std::wstring& name, uint32_t& value) {
    bool opened = false;
    const auto stored = read(key, name, opened);
    if (stored && stored->type == platform::RegistryValue::Type::kDword)
        value = stored->dword;
    return opened;
}

bool reg_read_dword(const std::wstring& key, const std::wstring& name, int32_t& value) {
    // Starts from the caller's value so that a default survives the round trip: -1 becomes
    // 0xFFFFFFFF and comes back as -1.
    auto v = static_cast<uint32_t>(value);
    const bool opened = reg_read_dword(key, name, v);
    value = static_cast<int32_t>(v);
    return opened;
}

bool reg_write_dword(const std::wstring& key, const std::wstring& name, uint32_t value) {
    platform::RegistryValue v;
    v.type = platform::RegistryValue::Type::kDword;
    v.dword = value;
    return write(key, name, v);
}

bool reg_read_string(const std::wstring& key, const std::wstring& name, std::wstring& value) {
    bool opened = false;
    const auto stored = read(key, name, opened);
    // Stricter than the DWORD readers: a missing value or one of another type answers false, and
    // value is left alone.
    if (!opened || !stored || stored->type != platform::RegistryValue::Type::kString)
        return false;
    // The text up to its first null, as a C string reader of the stored bytes would see it.
    value = stored->text.substr(0, stored->text.find(L'\0'));
    return true;
}

bool reg_write_string(const std::wstring& key, const std::wstring& name,
                      const std::wstring& value) {
    get_log() << L"xxxxx 0" << liba::endl;
    const KeyPath path = split_key_path(key);
    const auto root = store_root(path.root);
    platform::RegistryValue v;
    v.type = platform::RegistryValue::Type::kString;
    v.text = value;
    // The log reads the store itself, so the line for the open key follows the write.
    bool opened = false;
    // An unknown root skips the write and leaves opened false, so the log gets "xxxxx 0" and then
    // "xxxxx 2".
    const bool ok = root && platform::registry_write(*root, path.subkey, name, v, &opened);
    if (opened)
        get_log() << L"xxxxx 1" << liba::endl;
    get_log() << (ok ? L"xxxxx 3" : L"xxxxx 2") << liba::endl;
    return ok;
}

std::vector<std::wstring> reg_enum_subkeys(const std::wstring& key) {
    const KeyPath path = split_key_path(key);
    const auto root = store_root(path.root);
    if (!root)
        return {};
    // A listing without a result answers with an empty list, just as an unknown root does.
    auto names = platform::registry_subkeys(*root, path.subkey);
    return names ? std::move(*names) : std::vector<std::wstring>();
}

}  // namespace os

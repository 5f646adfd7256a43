#pragma once
// The vendor's registry key, below a root (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE): every
// program of ours keeps its settings under it, each in a subkey of its own name. Spelt here
// only; the rest of the code builds on it.
namespace platform {

inline constexpr wchar_t kVendorKey[] = L"Software\\Zorquin";

}  // namespace platform

/*
 * Translates between script key names and virtual-key numbers in both directions. A table holds
 * the named keys and is searched first; letters and digits need no entries because their name is
 * their own character code.
 */
#include "platform/virtual_keys.h"

namespace platform {

namespace {

struct Named {
    std::string_view name;
    uint32_t key;
};

constexpr Named kNames[] = {
    {"Left", VK_LEFT},       {"Right", VK_RIGHT},      {"Up", VK_UP},
    {"Down", VK_DOWN},       {"Enter", VK_RETURN},     {"Back", VK_ESCAPE},
    {"SoftLeft", VK_TSOFT1}, {"SoftRight", VK_TSOFT2}, {"Talk", VK_TTALK},
    {"EndCall", VK_TEND},    {"Tab", VK_TAB},          {"Space", VK_SPACE},
    {"Backspace", VK_BACK},  {"Delete", VK_DELETE},    {"Insert", VK_INSERT},
    {"Home", VK_HOME},       {"End", VK_END},          {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},   {"Shift", VK_SHIFT},      {"Control", VK_CONTROL},
    {"Alt", VK_MENU},
};

constexpr std::string_view kSingles = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

uint32_t virtual_key_from_name(std::string_view name) {
    for (const Named& n : kNames) {
        if (n.name == name)
            return n.key;
    }
    if (name.size() == 1 &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        // Example: "A" gives 0x41. Lower-case letters fall through to 0.
        return static_cast<uint32_t>(name[0]);
    }
    return 0;
}

// The view returned points into constant data, so it stays valid after the call.
std::string_view virtual_key_name(uint32_t key) {
    for (const Named& n : kNames) {
        if (n.key == key)
            return n.name;
    }
    size_t i = kSingles.find(static_cast<char>(key));
    // The cast above keeps just the low byte, so 0x141 would be found as 'A' without the range
    // test.
    if (key < 0x80 && i != std::string_view::npos)
        return kSingles.substr(i, 1);
    return {};
}

}  // namespace platform

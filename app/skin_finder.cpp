#include "app/skin_finder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/text_encoding.h"
#include "runtime/device_queries.h"
#include "runtime/fatal_error.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "runtime/string_translator.h"
#include "runtime/strings.h"
#include "skin/properties.h"

namespace {

// Records one folder's entries so they can be handed on sorted.
class EntryRecorder : public os::Finder {
public:
    bool on_file(const std::wstring& path) override {
        files.push_back(path);
        return true;
    }
    bool on_directory(const std::wstring& path) override {
        directories.push_back(path);
        return true;
    }
    std::vector<std::wstring> files;
    std::vector<std::wstring> directories;
};

// Whether a file's base name is the name stored for it. A name that is not UTF-8 (its bytes as
// U+DC80..U+DCFF) was stored as those bytes, and the registry gives them back as Windows-1252
// text, so such a name is compared in that form too.
bool stored_as(const std::wstring& title, const std::wstring& stored) {
    return title == stored ||
           platform::utf8_or_windows1252_to_wide(platform::wide_to_host_name(title)) == stored;
}

// The first item whose title is name, else the first whose title was stored as name.
template <class T, class Title>
const T* find_stored(const std::vector<T>& items, const std::wstring& name, Title title) {
    for (const T& item : items) {
        if (title(item) == name)
            return &item;
    }
    for (const T& item : items) {
        if (stored_as(title(item), name))
            return &item;
    }
    return nullptr;
}

}  // namespace

void find_files_in_name_order(os::Finder& finder, const std::wstring& directory,
                              const std::wstring& file_mask, const std::wstring& dir_mask) {
    EntryRecorder recorder;
    os::find_files(recorder, directory, file_mask, dir_mask, false);
    // The folder part is the same for every entry, so whole paths sort by name.
    std::sort(recorder.files.begin(), recorder.files.end());
    std::sort(recorder.directories.begin(), recorder.directories.end());
    for (const auto& f : recorder.files) {
        if (!finder.on_file(f))
            return;
    }
    for (const auto& d : recorder.directories) {
        if (!finder.on_directory(d))
            return;
    }
}

std::wstring registered_skins_key() {
    return os::vendor_key(L"HKEY_LOCAL_MACHINE", L"Metronome\\skins");
}

SkinFinder::SkinFinder(const std::wstring& folder_, const std::wstring& skin_name_,
                       platform::Size screen_size_, const std::wstring& registry_key)
    : folder(folder_), skin_name(skin_name_), screen_size(screen_size_) {
    if (os::is_directory(folder)) {
        search_place(folder, L"*");
    } else {
        on_file(folder);
    }
    search_place(L"%windows%", L"find.nothing");
    for (const auto& subkey : os::reg_enum_subkeys(registry_key)) {
        std::wstring path;
        if (os::reg_read_string(registry_key + L"\\" + subkey, L"", path)) {
            search_place(path, L"*");
        }
    }
}

void SkinFinder::search_place(const std::wstring& place, const std::wstring& dir_mask) {
    visited_.clear();
    if (enter(place))
        find_files_in_name_order(*this, place, L"*.skin", dir_mask);
}

bool SkinFinder::enter(const std::wstring& directory) {
    const auto identity = os::folder_identity(directory);
    return identity && visited_.insert(*identity).second;
}

bool SkinFinder::on_file(const std::wstring& path) {
    // The header check first: it reads little, and most files that fail, fail there.
    if (skinner::skin_suits_device(path, skin_name, screen_size) &&
        skinner::skin_file_is_valid(path)) {
        skins.push_back(FoundSkin{os::path_title(path), path, skin_name});
    }
    return true;
}

bool SkinFinder::on_directory(const std::wstring& path) {
    if (enter(path))
        find_files_in_name_order(*this, path, L"*.skin", L"*");
    return true;
}

SkinFinder::~SkinFinder() = default;

std::vector<std::wstring> find_language_files() {
    os::FinderCollector collector;
    find_files_in_name_order(collector, kLanguageFolder, L"*.lng", L"*");
    return collector.paths;
}

platform::Size current_screen_size() {
    const platform::Point p = os::get_screen_size();
    return platform::Size{p.x, p.y};
}

void choose_skin(skinner::Properties& properties, const std::wstring& name) {
    const std::wstring current = os::path_title(properties.get_skin_path());
    if (!current.empty() && stored_as(current, name))
        return;
    const platform::Size screen = current_screen_size();
    SkinFinder finder(kSkinsFolder, kMetronomeSkinName, screen, registered_skins_key());
    if (finder.skins.empty())
        return;
    const FoundSkin* chosen =
        find_stored(finder.skins, name, [](const FoundSkin& s) { return s.title; });
    std::vector<const FoundSkin*> order;
    if (chosen != nullptr)
        order.push_back(chosen);
    for (const auto& s : finder.skins)
        order.push_back(&s);
    // A skin whose pictures do not load would end the program at the first form; the first
    // one found that loads stands in for it, as for a name that matches none. With none, the
    // chosen one is loaded and reported. The one that loads is kept until the load below, so
    // that its pictures come from the cache, not the files again.
    std::unique_ptr<skinner::PropertiesImpl> usable;
    std::wstring path = chosen != nullptr ? chosen->path : finder.skins.front().path;
    for (const FoundSkin* s : order) {
        auto candidate = std::make_unique<skinner::PropertiesImpl>(s->path, screen);
        if (candidate->is_valid()) {
            path = s->path;
            usable = std::move(candidate);
            break;
        }
    }
    properties.load_skin_and_language(path, properties.get_language_path(), screen);
}

void reload_skin_for_screen(skinner::Properties& properties, const std::wstring& form_name) {
    const platform::Size screen = current_screen_size();
    // Kept until the load below, so that the pictures come from the cache, not the files again.
    std::unique_ptr<skinner::PropertiesImpl> fitting =
        std::make_unique<skinner::PropertiesImpl>(properties.get_skin_path(), screen);
    if (!fitting->has_form(form_name)) {
        SkinFinder finder(kSkinsFolder, kMetronomeSkinName, screen, registered_skins_key());
        for (const FoundSkin& s : finder.skins) {
            auto candidate = std::make_unique<skinner::PropertiesImpl>(s.path, screen);
            if (candidate->has_form(form_name)) {
                fitting = std::move(candidate);
                break;
            }
        }
    }
    const std::wstring path = fitting->get_skin_path();
    properties.load_skin_and_language(path, properties.get_language_path(), screen);
}

void report_when_no_skin_fits(const skinner::Properties& properties) {
    if (!properties.get_skin_path().empty())
        return;
    // A screen of no size passes every resolution table: all skins of this device kind.
    const SkinFinder all(kSkinsFolder, kMetronomeSkinName, platform::Size{0, 0},
                         registered_skins_key());
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const FoundSkin& s : all.skins) {
        for (const platform::Size& size : skinner::skin_screen_sizes(s.path))
            sizes.emplace_back(size.cx, size.cy);
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    const platform::Size screen = current_screen_size();
    std::wstring offered;
    for (const auto& [w, h] : sizes)
        offered +=
            (offered.empty() ? L"" : L", ") + std::to_wstring(w) + L" x " + std::to_wstring(h);
    std::wstring message = L"No skin fits a screen of " + std::to_wstring(screen.cx) + L" x " +
                           std::to_wstring(screen.cy) + L" pixels; ";
    message += offered.empty() ? L"no skin was found"
                               : L"the skins are drawn for " + offered + L" (or whole multiples)";
    os::fatal_error(L"report_no_skin", message);
}

void choose_language(skinner::Properties& properties, const std::wstring& name) {
    const std::wstring current = os::path_title(properties.get_language_path());
    if (!current.empty() && stored_as(current, name))
        return;
    const std::vector<std::wstring> files = find_language_files();
    if (files.empty())
        return;
    const std::wstring* chosen =
        find_stored(files, name, [](const std::wstring& f) { return os::path_title(f); });
    properties.load_language(chosen != nullptr ? *chosen : files.front());
}

std::string user_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

namespace {

// "fr_FR.UTF-8@euro" -> "fr"; "C" and "POSIX" name no language.
std::wstring language_code(const std::string& locale) {
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    if (code == "C" || code == "POSIX")
        return {};
    std::wstring wide = liba::narrow_to_wide(code);
    std::transform(wide.begin(), wide.end(), wide.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; });
    return wide;
}

bool lists_code(const std::wstring& codes, const std::wstring& code) {
    std::wistringstream words(codes);
    std::wstring word;
    while (words >> word) {
        if (word == code)
            return true;
    }
    return false;
}

}  // namespace

std::wstring language_for_locale(const std::vector<std::wstring>& files,
                                 const std::string& locale) {
    std::vector<std::wstring> codes;
    for (const auto& f : files)
        codes.push_back(liba::StringTranslator(f).translate(L"Locale", L""));
    for (const std::wstring& wanted : {language_code(locale), std::wstring(L"en")}) {
        if (wanted.empty())
            continue;
        for (size_t i = 0; i < files.size(); ++i) {
            if (lists_code(codes[i], wanted))
                return os::path_title(files[i]);
        }
    }
    return {};
}

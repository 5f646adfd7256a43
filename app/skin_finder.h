#pragma once
// Finding the skins and language files installed on the device, and choosing one of each by
// base name. Nothing is cached: every search walks the folders again, so files copied while the
// program runs show up at the next search. User-interface thread only.
//
// Folders are listed in name order (ordinal, files before subfolders), so "the first skin or
// language found" is the same on every machine.
#include <set>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "runtime/finder.h"

namespace skinner {
class Properties;
}

inline constexpr wchar_t kSkinsFolder[] = L"%app_path%/skins";
inline constexpr wchar_t kMetronomeSkinName[] = L"Metronome_1.0";
// HKEY_LOCAL_MACHINE\Software\Zorquin\Metronome\skins: a subkey per installed skin, its
// default value the skin's path.
std::wstring registered_skins_key();
inline constexpr wchar_t kLanguageFolder[] = L"%app_path%";

struct FoundSkin {
    std::wstring title;      // base name of the file
    std::wstring path;       // full path as found
    std::wstring skin_name;  // the skin name searched for
};

// Searches at construction: the folder (a folder with all its subfolders, or a single skin
// file), the Windows folder without its subfolders, then every folder registered under
// registry_key (default value of each subkey) with all its subfolders. Only skins whose header
// carries skin_name, that fit this device and screen and whose whole data is sound (so a damaged
// file is never chosen) are kept, in the order found; duplicates stay. Within one place a folder
// reached again (through a link) is not searched again, so loops of links end.
class SkinFinder : public os::Finder {
public:
    SkinFinder(const std::wstring& folder, const std::wstring& skin_name,
               platform::Size screen_size, const std::wstring& registry_key);
    bool on_file(const std::wstring& path) override;
    bool on_directory(const std::wstring& path) override;
    ~SkinFinder() override;

    std::wstring folder;
    std::wstring skin_name;
    platform::Size screen_size;
    std::vector<FoundSkin> skins;

private:
    // Starts the walk of one place.
    void search_place(const std::wstring& place, const std::wstring& dir_mask);
    // False when the folder was searched before in this place, or cannot be resolved.
    bool enter(const std::wstring& directory);

    std::set<platform::FolderIdentity> visited_;  // the folders searched in this place
};

// find_files with the entries of each folder in name order: files first, then subfolders,
// each passed to finder as os::find_files would (no recursion of its own).
void find_files_in_name_order(os::Finder& finder, const std::wstring& directory,
                              const std::wstring& file_mask, const std::wstring& dir_mask);

// The "*.lng" files directly in the program folder, in name order.
std::vector<std::wstring> find_language_files();

// The screen's size in pixels, taken anew at every call.
platform::Size current_screen_size();

// When no skin is loaded: ends the program, saying the screen size asked for and the sizes the
// skins of this application and device kind were drawn for. Call after choose_skin.
void report_when_no_skin_fits(const skinner::Properties& properties);

// Loads the skin whose base name is name (exact comparison; a base name that is not UTF-8 also
// in the Windows-1252 form the registry gives it back), else the first one found, with the
// language in use; a skin whose pictures do not load is passed over for the first one found
// that loads. Nothing happens when name is already the skin in use or no skin is found.
void choose_skin(skinner::Properties& properties, const std::wstring& name);

// The screen turned: loads the skin in use again for its new size, with the language in use.
// A skin without a form named form_name for that size would end the program at the form's
// reload, so then the first skin found that has one is loaded instead, as at a start; with none
// anywhere the skin in use is loaded as it is.
void reload_skin_for_screen(skinner::Properties& properties, const std::wstring& form_name);

// The user's locale as the C library would take it for messages: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; empty when none is.
std::string user_locale();

// The base name of the language file for a locale such as "fr_FR.UTF-8": the first file whose
// "Locale" entry lists the locale's language code ("fr"), else the first that lists "en", else
// empty (the caller's fallback decides). Each file says which codes it serves.
std::wstring language_for_locale(const std::vector<std::wstring>& files, const std::string& locale);

// Loads the language file whose base name is name (compared as choose_skin does), else the
// first one found. Nothing happens when name is already the language in use, none is found or
// the file does not load.
void choose_language(skinner::Properties& properties, const std::wstring& name);

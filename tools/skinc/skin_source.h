#pragma once
// The skin compiler's model of a skin: what the text source says and what a skin file holds,
// with UTF-16 names as the file stores them.
#include <cstdint>
#include <string>
#include <vector>

#include "skin/skin_reader.h"

namespace skinc {

struct Property {
    skinner::PropertyType type = skinner::PropertyType::kInteger;
    std::u16string name;
    int32_t integer = 0;  // integer value, or font index
    int16_t x = 0, y = 0;
    std::u16string text;
    skinner::PictureEntry picture;
    skinner::Color color;
    int line = 0;
};

struct Node {
    std::u16string name;
    std::vector<Property> properties;
    int line = 0;
};

struct CreationEntry {
    std::u16string control;
    std::u16string kind;
};

struct Form : Node {
    std::vector<Node> controls;
    std::vector<CreationEntry> creation;
};

struct ResolutionEntry {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t reserved = 0;
};

struct Skin {
    std::u16string name;
    std::u16string devices;
    std::vector<ResolutionEntry> resolutions;
    std::vector<std::u16string> pictures;
    std::vector<std::u16string> fonts;
    std::vector<Form> forms;
    std::vector<Node> kinds;
};

// A failure with the place it was found ("file:line: message" when printed).
struct Error {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const;
};

// Parses source text (UTF-8). False with error filled in on the first fault.
bool parse_source(const std::string& text, const std::string& file_name, Skin& skin, Error& error);

// Controls whose kind looks like one the toolkit makes by itself ("Auto." ...) but is none of
// them, so that no control would be made: one warning per control, at its line.
std::vector<Error> unknown_auto_kinds(const Skin& skin, const std::string& file_name);

// Lays the skin out as a skin file. False when it cannot be written in the format (names or
// strings beyond the first 64 KiB, too many pictures).
bool compile_skin(const Skin& skin, std::vector<uint8_t>& out, Error& error);

// Reads a valid skin file back into the model; false when the file is not a valid skin.
bool read_skin(const std::vector<uint8_t>& data, Skin& skin, std::string& error);

// The source text of a skin (what parse_source reads back to the same skin).
std::string format_source(const Skin& skin);

}  // namespace skinc

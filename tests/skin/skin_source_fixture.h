#pragma once
// Builds skin files for tests from skin source text, through the skin compiler's library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinc/skin_source.h"

namespace skin_test {

// The compiled bytes of source; a source error fails the calling test.
inline std::vector<uint8_t> compile(const std::string& source) {
    skinc::Skin skin;
    skinc::Error error;
    std::vector<uint8_t> bytes;
    bool ok = skinc::parse_source(source, "test.skinsrc", skin, error) &&
              skinc::compile_skin(skin, bytes, error);
    EXPECT_TRUE(ok) << error.text();
    return bytes;
}

}  // namespace skin_test

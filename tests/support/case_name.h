#pragma once
// The name generator of every parameterised suite: a case is called by its own `name` field
// (CamelCase, as the tests are), so CTest and a failure say which case it is instead of /0, /1.
// GoogleTest refuses a name that is not alphanumeric or that two cases share.
#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace test_support

#pragma once
// Failures recorded in a list instead of thrown. An object with errors is inert: its later
// operations do nothing and answer 0 or false.
#include <string>
#include <vector>

namespace liba {

class ErrorBase {
public:
    virtual void add_error(const std::wstring& text) { errors_.push_back(text); }
    virtual ~ErrorBase() = default;

    bool has_errors() const { return !errors_.empty(); }
    // Oldest first; empty while all is well.
    const std::vector<std::wstring>& get_errors() const { return errors_; }

private:
    std::vector<std::wstring> errors_;
};

}  // namespace liba

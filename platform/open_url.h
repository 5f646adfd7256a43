#pragma once
// Starts xdg-open (found through PATH) with url as its one argument, without a shell, and does
// not wait for it. True when the program could be started. Any thread.
#include <string>

namespace platform {

bool open_url(const std::string& url);

}  // namespace platform

#pragma once
// Opens a web address in the desktop's browser (xdg-open, the address as its one argument, no
// shell). Does not wait for the browser; failures are not reported. Any thread.
#include <string>

namespace os {

void open_url(const std::wstring& url);

}  // namespace os

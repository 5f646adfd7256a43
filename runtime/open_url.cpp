/*
 * Narrows the address and hands it to the platform layer.
 */
#include "runtime/open_url.h"

#include "platform/open_url.h"
#include "runtime/strings.h"

namespace os {

void open_url(const std::wstring& url) {
    platform::open_url(liba::wide_to_narrow(url));
}

}  // namespace os

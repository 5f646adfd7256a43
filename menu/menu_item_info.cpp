/*
 * Ends the program on a bad VBCollection index, outside the template's header.
 */
#include "menu/menu_item_info.h"

#include "runtime/fatal_error.h"

namespace skinner {

void vbcollection_bad_index() {
    os::fatal_error(L"VBCollection::operator[]", L"pos is invalid");
}

}  // namespace skinner

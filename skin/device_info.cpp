/*
 * Fills a DeviceInfo from the work area's size and the smartphone capability query.
 */
#include "runtime/device_queries.h"
#include "skin/properties.h"

namespace skinner {

DeviceInfo current_device_info() {
    os::WorkArea area = os::work_area(false);
    return {{area.size.x, area.size.y}, os::static_capability_is_smartphone()};
}

}  // namespace skinner

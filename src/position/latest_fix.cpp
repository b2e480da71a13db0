/*
 * Gives the whole process one shared slot, with thread-safe static initialisation.
 */
#include "position/latest_fix.hpp"

#include "base/no_destructor.hpp"

namespace position {

LatestFix& latest_fix() {
    static base::NoDestructor<LatestFix> slot;
    return *slot;
}

}  // namespace position

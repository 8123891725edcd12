/*
 * Turns faulty level data into log warnings, an unset field once per component instance and an
 * out-of-range value at each call.
 */
#include "platform/core/Missing.h"

#include "platform/core/Log.h"

#include <set>
#include <string>
#include <utility>

namespace platform {

void ReportMissing(const Component& component, const char* field) {
    static std::set<std::pair<std::uint64_t, std::string>> reported;
    // Instance ids are not reused, so a new component is not silenced by a destroyed one.
    if (!reported.insert({component.InstanceId(), field}).second) return;
    Log::Warning("{}: {} is not set", component.DebugName(), field);
}

void ReportOutOfRange(const Component& component, const char* field, const std::string& what) {
    Log::Warning("{}: {} {}", component.DebugName(), field, what);
}

}  // namespace platform

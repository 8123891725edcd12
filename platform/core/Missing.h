#pragma once
// A setting left empty in the level data is reported once per component and field, so faulty data
// shows in the log without flooding it every frame, and the game goes on without that piece.

#include "platform/core/Component.h"

#include <string>

namespace platform {

/// Logs "<object>: <Type>: <field> is not set" the first time it is called for this pair.
void ReportMissing(const Component& component, const char* field);

/// Logs "<object>: <Type>: <field> <what>" for a value of the level data that is out of its range
/// ("is -5, below 1; the countdown runs 1 s"); the caller says what the game does instead.
void ReportOutOfRange(const Component& component, const char* field, const std::string& what);

/// True when `ref` is set; otherwise reports the field once and returns false.
template <class R>
bool Present(const Component& component, const R& ref, const char* field) {
    if (ref) return true;
    ReportMissing(component, field);
    return false;
}

}  // namespace platform

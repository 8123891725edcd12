#pragma once
// Inside the data layer only: events of a component bound in a scene or template to methods of
// other components of the same file, checked when the file is read and made when it is built.

#include "platform/data/detail/Reader.h"

#include <string>
#include <vector>

namespace platform::data {

struct ObjectEntry;

/// One binding of an event: the component it calls, the method, and the argument it gives.
struct BindingEntry {
    const EventInfo* event = nullptr;
    /// The component called (object and component index in the file's list).
    RefTarget target;
    std::string method;
    /// The argument fixed in the data; with `passRaised`, the event's own value instead.
    MethodArg argument;
    bool passRaised = false;
    /// Where the binding stands in the file (for the report of a loop).
    std::string pointer;
};

/// Reads the list of bindings `j` (at `pointer`) of `event`; references are resolved through the
/// reader against the objects read so far. False after failing the reader.
bool ReadBindings(const EventInfo& event, const Json& j, const std::string& pointer,
                  const std::vector<ObjectEntry>& objects, Reader& reader, std::vector<BindingEntry>& out);

/// Refuses (failing the reader at the binding) bindings that call back into the event that calls
/// them, through methods that raise events of their component (MethodInfo::raises): a button
/// bound to click itself, an event bound to a method that raises it again.
bool CheckBindingLoops(const std::vector<ObjectEntry>& objects, Reader& reader);

/// Makes the bindings of `owner` (built from the file) on the built components.
void MakeBindings(Component& owner, const std::vector<BindingEntry>& bindings,
                  const std::vector<std::vector<Component*>>& components);

}  // namespace platform::data

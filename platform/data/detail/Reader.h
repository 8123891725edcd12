#pragma once
// Inside the data layer only: turning JSON values into field writes through reflection.
// A file is read in two steps: every value is converted (and checked) into a setter first, and
// only a file whose every setter exists is built, so a refused file leaves nothing behind.

#include "platform/core/Reflection.h"
#include "platform/data/JsonReader.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::data {

/// Binds references while setters run: to the built objects, or to stand-ins while a file is
/// being checked.
class Targets {
public:
    virtual ~Targets() = default;
    virtual bool Bind(const ValueType& type, void* dest, const RefTarget& target) const = 0;
};

/// Writes one converted value into its place; false (and `failure` filled) when a reference or
/// an asset does not fit the field.
using Setter = std::function<bool(void* dest, const Targets& targets, Failure& failure)>;

/// Converts `j` for a field of `type` into a setter; false after failing the reader.
bool CompileValue(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                  Setter& out);

/// Bytes of an integer or floating-point field (its kind does not say which C++ type it is).
int ScalarWidth(const ValueType& type);

/// Does a value of this type hold references to objects (directly, in lists or in structs)?
bool HoldsRefs(const ValueType& type);

}  // namespace platform::data

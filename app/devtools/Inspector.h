#pragma once
// Inspector: shows and edits any component's fields through the platform's reflection, with no
// code per component. What draws a field is a FieldWidgets: the overlay's are Dear ImGui's, and
// tests give their own, so the reading and writing of every value kind runs without a window.
//
//   ImGuiWidgets widgets;
//   for (auto& c : object.components()) InspectComponent(widgets, *c, world.project);

#include "platform/core/Reflection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Component;
class SceneObject;
struct ProjectSettings;
}  // namespace platform

namespace crowdrace::devtools {

/// The widgets a field is shown with. Each editing widget shows `value` and returns true when the
/// user changed it (then `value` holds the new one). Read-only values (references, assets) are
/// shown by name with Label.
class FieldWidgets {
public:
    virtual ~FieldWidgets() = default;
    virtual bool Bool(const std::string& label, bool& value) = 0;
    /// Integers of any width: `lo` and `hi` are the field's own limits.
    virtual bool Int(const std::string& label, std::int64_t& value, std::int64_t lo, std::int64_t hi) = 0;
    virtual bool Float(const std::string& label, double& value) = 0;
    virtual bool Text(const std::string& label, std::string& value) = 0;
    /// Vectors, and rotations as Euler angles in degrees.
    virtual bool Floats(const std::string& label, float* values, int count) = 0;
    virtual bool Colour(const std::string& label, float rgba[4]) = 0;
    /// One of `names`; `index` is -1 when the value has no name.
    virtual bool Choice(const std::string& label, int& index, const std::vector<std::string>& names) = 0;
    virtual void Label(const std::string& label, const std::string& value) = 0;
    /// Lists and structures: true when the group is open (its members follow, then EndGroup).
    virtual bool BeginGroup(const std::string& label) = 0;
    virtual void EndGroup() = 0;
};

/// How the inspector names what a reference holds: "Player (Transform)", "(none)".
std::string DescribeObject(const platform::Object* object);

/// Shows the value at `value` (of `type`) and writes back what the widgets changed; true when the
/// value changed. `project` names the layers of layer masks.
bool InspectValue(FieldWidgets& widgets, const std::string& label, const platform::ValueType& type,
                  void* value, const platform::ProjectSettings& project);

/// Every reflected field of `component` (its base type's first); true when any changed.
bool InspectComponent(FieldWidgets& widgets, platform::Component& component,
                      const platform::ProjectSettings& project);

/// The object's own settings: name, tag, layer, active flag, and its transform's local position,
/// rotation (Euler degrees) and scale; true when any changed.
bool InspectObject(FieldWidgets& widgets, platform::SceneObject& object,
                   const platform::ProjectSettings& project);

}  // namespace crowdrace::devtools

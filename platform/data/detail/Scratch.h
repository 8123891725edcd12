#pragma once
// Inside the data layer only: stand-in components for checking a file before anything of it
// enters a real world. They live in a world of their own that is never ticked and whose
// creation batch never ends, so no moment of theirs ever runs.

#include "platform/core/SceneObject.h"

namespace platform::data {

/// A component of `type` as newly created (the defaults), or nullptr when the type cannot be
/// added from data.
const Component* Prototype(const TypeInfo& type);
/// A component of `type` that a file's values may be written into while the file is checked;
/// `ResetScratch` puts the defaults back.
Component* Scratch(const TypeInfo& type);
void ResetScratch(const TypeInfo& type);
/// An object without components.
SceneObject& EmptyProbe();

}  // namespace platform::data

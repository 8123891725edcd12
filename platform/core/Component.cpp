/*
 * Carries out a component's requests by handing them to its world, reached through the owning
 * object, with the component itself passed along as the owner of routines and delayed calls. Calls
 * by name first look the method up in the type's registered methods, and a failed look-up is
 * logged rather than thrown. Most calls therefore need the owner and type to be set first; the
 * debug name and the stay switch also cope without them.
 */
#include "platform/core/Component.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace platform {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

std::string Component::DebugName() const {
    return (owner_ ? owner_->DebugName() : std::string("(detached)")) + ": " +
           (type_ ? type_->name : "Component");
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    world().Refresh(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::SetHearsTriggerStays(bool on) {
    // A type without its own OnTriggerStay is forced to false here, so it can never be counted as
    // a listener.
    on = on && type_ && type_->hasTriggerStay;
    if (on == hearsStays_) return;
    hearsStays_ = on;
    // Reached only on a real change, so repeated calls cannot count this component twice in the
    // object's total.
    if (owner_) owner_->CountStayListener(on ? 1 : -1);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
    return world().StartRoutine(*this, std::move(routine), std::move(name));
}

RoutineHandle Component::StartRoutine(const std::string& methodName, const MethodArg& arg) {
    const MethodInfo* m = type_->FindMethod(methodName);
    // makeRoutine is set only for methods that return a Routine; other methods end here with an
    // empty handle.
    if (!m || !m->makeRoutine) {
        Log::Error("{}: no routine named '{}' to start", DebugName(), methodName);
        return {};
    }
    return world().StartRoutine(*this, m->makeRoutine(*this, arg), methodName);
}

void Component::StopRoutine(RoutineHandle handle) { world().StopRoutine(handle); }
void Component::StopRoutine(const std::string& name) { world().StopRoutines(*this, &name); }
void Component::StopAllRoutines() { world().StopRoutines(*this, nullptr); }

void Component::Invoke(const std::string& methodName, float seconds, const MethodArg& arg) {
    world().Invoke(*this, methodName, seconds, 0, arg);
}

void Component::InvokeRepeating(const std::string& methodName, float seconds, float rate) {
    // A rate of -1 becomes 0, the value Invoke passes for a single call.
    world().Invoke(*this, methodName, seconds, rate > 0 ? rate : 0, {});
}

void Component::CancelInvoke(const std::string& methodName) {
    world().CancelInvoke(*this, methodName.empty() ? nullptr : &methodName);
}

bool Component::IsInvoking(const std::string& methodName) const {
    return owner_->world().IsInvoking(*this, methodName.empty() ? nullptr : &methodName);
}

bool Component::CallMethod(const std::string& methodName, const MethodArg& arg) {
    const MethodInfo* m = type_->FindMethod(methodName);
    if (!m) {
        Log::Error("{}: no method named '{}' to call", DebugName(), methodName);
        return false;
    }
    // A method that returns a routine is started as one, so data can bind routines too.
    if (m->makeRoutine) {
        // makeRoutine returns the routine itself and cannot report a missing argument, so that is
        // checked before starting.
        if (m->argKind != 0 && arg.index() == 0) {
            Log::Error("{}: routine '{}' needs an argument", DebugName(), methodName);
            return false;
        }
        StartRoutine(m->makeRoutine(*this, arg), methodName);
        return true;
    }
    // False means the argument did not convert: an int fits a float parameter, text does not.
    if (!m->call(*this, arg)) {
        Log::Error("{}: method '{}' cannot take that argument", DebugName(), methodName);
        return false;
    }
    return true;
}

}  // namespace platform

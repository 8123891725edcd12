#pragma once
// The single-instance component base: the first copy of T in the world is the live one and
// survives scene loads; a copy arriving later (with a newly loaded scene) removes its own object.

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace Tovrin::Standard {

template <class T>
class Singleton : public platform::Component {
public:
    /// The live instance of T; reads as empty before the first one is created and once it is
    /// destroyed.
    static platform::Ref<T> Instance() { return instance_; }

    /// The creation step. Derived types add no creation step of their own.
    void OnCreate() final {
        if (instance_) {
            world().Destroy(sceneObject());
            return;
        }
        instance_.Reset(static_cast<T*>(this));
        sceneObject().MarkSurvivesSceneLoads();
    }

private:
    inline static platform::Ref<T> instance_;
};

}  // namespace Tovrin::Standard

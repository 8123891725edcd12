// Arbitrary bytes as a behaviour-tree file: read by the loader on its own (outside the world's
// guard, as a tool or a preloader would), then run by a tree component on an object for a few
// frames with the game's own tasks registered: refused with one message, or run.
#include "FuzzSupport.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/bt/TreeAsset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <vector>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseShippedAssets();
    const std::string text(fuzz::Text(data, size));
    if (auto asset = TreeAsset::FromText(text, "fuzz.json")) {
        std::vector<TreeAsset::ObjectBinding> bindings;
        asset->Instantiate(bindings);
    }
    World world(ProjectSettings::Global());
    SceneObject& holder = world.CreateObject("Rival");
    auto* tree = holder.AddComponent<BehaviourTree>();
    tree->treeText = text;
    for (int frame = 0; frame < 3; ++frame) world.Tick(1.0f / 60.0f);
    return 0;
}

// Arbitrary bytes as a data asset or an object template file under the assets folder: refused
// with one message, or loaded; a template is then built into a world and run for a frame.
#include "FuzzSupport.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& root = fuzz::UseScratchAssets();
    fuzz::WriteFile(root / "fuzz_input.json", fuzz::Text(data, size));
    Resources::Clear();  // the file changed: read it again, and what it names
    std::shared_ptr<Asset> asset = Resources::Load("fuzz_input");
    if (auto tpl = std::dynamic_pointer_cast<ObjectTemplate>(asset)) {
        World world(ProjectSettings::Global());
        const std::size_t before = world.objectCount();
        if (!world.Instantiate(*tpl, nullptr) && world.objectCount() != before) std::abort();
        world.Tick(1.0f / 60.0f);
    }
    Resources::Clear();
    return 0;
}

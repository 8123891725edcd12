#pragma once
// Inside the data layer only: loading an asset that another file refers to.

#include "platform/core/Asset.h"

#include <memory>
#include <string>

namespace platform::data {

/// The asset at `path` for a field of another file. On failure `why` says what went wrong in
/// the referring file's terms ("no such file"); a named file that is itself refused has logged
/// its own message.
std::shared_ptr<Asset> LoadReferenced(const std::string& path, std::string& why);

}  // namespace platform::data

#pragma once
// What every fuzz target shares: a quiet log, the game's assets as the resource root (or a
// scratch copy of them, for targets that write their input as a file) and the project settings.

#include "platform/core/Log.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Once per process: console off, the shipped assets as the root, the project settings loaded.
inline void UseShippedAssets() {
    static const bool ready = [] {
        platform::Log::SetConsoleEnabled(false);
        platform::Resources::SetRoot(CROWD_ASSETS_DIR);
        return platform::LoadGlobalProjectSettings();
    }();
    if (!ready) std::abort();
}

/// Once per process: a scratch copy of the shipped assets becomes the root, so an input can be
/// written into it as a file and load what the game's files would. Returns the copy's folder.
inline const std::filesystem::path& UseScratchAssets() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        platform::Log::SetConsoleEnabled(false);
        const fs::path dir = fs::temp_directory_path() / ("crowd_fuzz_assets_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::copy(CROWD_ASSETS_DIR, dir, fs::copy_options::recursive);
        platform::Resources::SetRoot(dir.string());
        if (!platform::LoadGlobalProjectSettings()) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("crowd_fuzz_assets_" + std::to_string(getpid())),
                ec);
        });
        return dir;
    }();
    return root;
}

/// Writes `text` to `file`, replacing it.
inline void WriteFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace fuzz

#pragma once
// Runs the built game as a separate process, the way scripts/run and CI do, and reads back what
// it leaves behind.

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace gameprocess {

struct Result {
    int exitCode = -1;
    std::string output;
};

/// Runs `command` through the shell; its exit code and what it printed (stdout and stderr).
inline Result RunProgram(const std::string& command) {
    Result r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// Runs the game with `args`; `prefix` goes before the command ("cd /tmp &&", "VAR=x"), `env`
/// sets or unsets variables for the game itself ("-u DISPLAY"); `binary` is the game to run.
inline Result RunGame(const std::string& args, const std::string& prefix = "",
                      const std::string& env = "ASAN_OPTIONS=detect_leaks=0",
                      const std::string& binary = CROWDRACE_BINARY) {
    return RunProgram(prefix + " env " + env + " " + binary + " " + args);
}

/// One folder per test process: test programs of several builds may run at once.
inline std::filesystem::path ScratchDir() {
    return std::filesystem::temp_directory_path() / ("crowdrace_app_test_" + std::to_string(getpid()));
}

/// A fresh file name in the scratch folder (the folder made, an old file removed).
inline std::filesystem::path Scratch(const std::string& name) {
    auto dir = ScratchDir();
    std::filesystem::create_directories(dir);
    auto file = dir / name;
    std::filesystem::remove(file);
    return file;
}

/// The JSON in `file`; a discarded value when it is missing or not JSON.
inline nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace gameprocess

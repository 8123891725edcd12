#pragma once
// Log lines at three levels. The console gets them through spdlog; tests capture them.

#include <fmt/format.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {

void Write(LogLevel level, std::string text);

template <class... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

/// Lines below this level are not printed to the console (they still reach captures).
void SetConsoleLevel(LogLevel level);
/// Turns console printing off or on (headless benchmarks turn it off).
void SetConsoleEnabled(bool enabled);

}  // namespace Log

/// Records every log line written while it lives (tests, the headless summary).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    /// Number of lines at `level` whose text contains `part`.
    int Count(LogLevel level, const std::string& part = "") const;
    bool Contains(const std::string& part) const;
    void Clear() { lines_.clear(); }

private:
    friend void Log::Write(LogLevel, std::string);
    std::vector<LogLine> lines_;
};

}  // namespace platform

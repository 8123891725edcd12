/*
 * Sends each log line first to the live captures and then, if the console is on and the level is
 * high enough, to a coloured stderr logger. Captures add and remove themselves in one shared
 * state, which Write reads on each call.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace platform {

namespace {

struct LogState {
    std::vector<LogCapture*> captures;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;
    std::shared_ptr<spdlog::logger> console;

    spdlog::logger& Console() {
        // Made on the first printed line, so a run with the console off never creates it.
        if (!console) {
            console = spdlog::stderr_color_mt("crowdrace");
            console->set_pattern("[%l] %v");
        }
        return *console;
    }
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string text) {
    LogState& s = State();
    for (LogCapture* c : s.captures) c->lines_.push_back({level, text});
    if (!s.consoleEnabled || level < s.consoleLevel) return;
    switch (level) {
        case LogLevel::Info: s.Console().info(text); break;
        case LogLevel::Warning: s.Console().warn(text); break;
        case LogLevel::Error: s.Console().error(text); break;
    }
}

void SetConsoleLevel(LogLevel level) { State().consoleLevel = level; }
void SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }

}  // namespace Log

// The state keeps this address, so the destructor must take it out again.
LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// An empty part is found in any text, so the default counts every line at that level.
int LogCapture::Count(LogLevel level, const std::string& part) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(part) != std::string::npos;
    }));
}

bool LogCapture::Contains(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

}  // namespace platform

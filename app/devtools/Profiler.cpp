/*
 * Times nested steps of a frame against a supplied clock and keeps per-step totals, peaks and a
 * ring of recent values. BeginFrame stamps the start, paired Enter and Leave calls grow and shrink
 * a stack of open steps, and EndFrame moves each section's time for the frame into its statistics.
 * Sections are identified by slash-joined paths, so one step under two parents is counted
 * separately. The stack and the path map hold indexes into the section list, and must be corrected
 * whenever a section is inserted.
 */
#include "app/devtools/Profiler.h"

#include "platform/core/Object.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string_view>

using namespace platform;

namespace crowdrace::devtools {

// Compared with a section's worst frame, not its mean, so a rare spike still reaches the summary.
const double Profiler::kNegligibleMs = 0.02;

Profiler::Profiler(std::function<double()> nowMs, std::size_t historyFrames)
    : now_(std::move(nowMs)), historySize_(std::max<std::size_t>(1, historyFrames)) {
    // At least one slot exists, which keeps the modulo by historySize_ valid.
    frameHistory_.assign(historySize_, 0.0f);
}

bool Profiler::WatchPhysics(World& world) {
    auto* physics = world.FindModule<PhysicsWorld>();
    if (!physics) return false;
    // Sharing the clock makes the module's split comparable with the times measured here.
    physics->profileClock = now_;
    physics_ = physics;
    return true;
}

int Profiler::SectionIndex(const std::string& path, const std::string& name, int depth) {
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    Section s;
    s.path = path;
    s.name = name;
    s.depth = depth;
    s.history.assign(historySize_, 0.0f);
    // A section met for the first time goes after its parent's other sections, so the list
    // reads as a tree.
    std::size_t at = sections_.size();
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) {
        const std::string parent = path.substr(0, slash);
        // With A, A/x, B in the list, a new A/y gets index 2 and B moves to 3.
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const std::string& p = sections_[i].path;
            if (p == parent || p.rfind(parent + "/", 0) == 0) at = i + 1;
        }
    }
    sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
    // Insertion shifts every later section, so the old indexes can't be kept.
    byPath_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) byPath_[sections_[i].path] = static_cast<int>(i);
    for (Open& o : stack_)
        if (o.section >= static_cast<int>(at)) ++o.section;
    return static_cast<int>(at);
}

void Profiler::AddTime(int section, double ms) {
    // The negated test also turns NaN into zero.
    if (!(ms >= 0)) ms = 0;  // a clock that steps back is not negative time
    sections_[static_cast<std::size_t>(section)].frameMs += ms;
}

void Profiler::BeginFrame() {
    // Steps still open from before are dropped without their time being counted.
    stack_.clear();
    frameStart_ = now_();
}

void Profiler::Enter(const char* step, const WorldModule* module) {
    std::string name;
    if (module) {
        auto it = moduleNames_.find(std::type_index(typeid(*module)));
        if (it == moduleNames_.end())
            it = moduleNames_.emplace(std::type_index(typeid(*module)), ShortTypeName(typeid(*module))).first;
        name = it->second;
    } else {
        name = step;
    }
    const std::string parent =
        stack_.empty() ? std::string() : sections_[static_cast<std::size_t>(stack_.back().section)].path;
    const std::string path = parent.empty() ? name : parent + "/" + name;
    const int index = SectionIndex(path, name, static_cast<int>(stack_.size()));
    // The physics module's own split belongs to its fixed step, not to the other moments it has.
    const bool physicsPart = module != nullptr && module == physics_ && std::string_view(step) == "physics";
    // The clock is read after the lookups, so their cost stays out of this step's own time.
    stack_.push_back({index, now_(), physicsPart});
}

void Profiler::Leave() {
    if (stack_.empty()) return;
    const Open open = stack_.back();
    stack_.pop_back();
    // Must come before the split below: the popped entry's index is no longer corrected when
    // SectionIndex inserts.
    AddTime(open.section, now_() - open.start);
    if (open.physicsModule) {
        // The physics module's own split of its step.
        const PhysicsStepProfile& p = static_cast<const PhysicsWorld*>(physics_)->lastStepProfile();
        const Section& parent = sections_[static_cast<std::size_t>(open.section)];
        // Copied, because an insertion in the loop can invalidate the reference to the parent.
        const std::string base = parent.path;
        const int depth = parent.depth + 1;
        const std::pair<const char*, double> parts[] = {{"sync", p.syncMs},
                                                        {"Bullet", p.simulateMs},
                                                        {"trigger grid and contacts", p.contactsMs},
                                                        {"contact moments", p.dispatchMs}};
        for (const auto& [name, ms] : parts) AddTime(SectionIndex(base + "/" + name, name, depth), ms);
    }
}

void Profiler::EndFrame() {
    while (!stack_.empty()) Leave();
    lastFrameMs_ = std::max(0.0, now_() - frameStart_);
    frameHistory_[cursor_] = static_cast<float>(lastFrameMs_);
    totalMs_ += lastFrameMs_;
    maxMs_ = std::max(maxMs_, lastFrameMs_);
    ++frames_;
    for (Section& s : sections_) {
        // Written even when the step did not run, so slot i means the same frame in every ring.
        s.history[cursor_] = static_cast<float>(s.frameMs);
        if (s.frameMs > 0) {
            s.totalMs += s.frameMs;
            s.maxMs = std::max(s.maxMs, s.frameMs);
            ++s.frames;
        }
        s.frameMs = 0;
    }
    cursor_ = (cursor_ + 1) % historySize_;
    filled_ = std::min(historySize_, filled_ + 1);
}

// The pointer is good only until a new section is inserted.
const Profiler::Section* Profiler::Find(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &sections_[static_cast<std::size_t>(it->second)];
}

namespace {
// Returns the values oldest first; cursor is the next slot to write. With 4 slots, all filled, and
// cursor 1, it reads 1, 2, 3, 0. Adding n first keeps the unsigned subtraction from wrapping.
std::vector<float> Unroll(const std::vector<float>& ring, std::size_t cursor, std::size_t filled) {
    std::vector<float> out;
    out.reserve(filled);
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < filled; ++i) out.push_back(ring[(cursor + n - filled + i) % n]);
    return out;
}
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }
}  // namespace

std::vector<float> Profiler::FrameHistory() const { return Unroll(frameHistory_, cursor_, filled_); }
std::vector<float> Profiler::History(const Section& s) const { return Unroll(s.history, cursor_, filled_); }

nlohmann::json Profiler::Summary() const {
    nlohmann::json out;
    out["frames"] = frames_;
    // Means are over all frames, including those where a step did not run: 6 ms in 2 of 4 frames
    // gives 3 ms. The fallback of 1 avoids dividing by zero.
    const double frames = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
    out["frameMeanMs"] = Round3(totalMs_ / frames);
    out["frameMaxMs"] = Round3(maxMs_);
    nlohmann::json steps = nlohmann::json::object();
    for (const Section& s : sections_) {
        if (s.maxMs < kNegligibleMs) continue;
        // A parent's time includes its children's, so the shares can add up to more than 1.
        steps[s.path] = {{"meanMs", Round3(s.totalMs / frames)},
                         {"maxMs", Round3(s.maxMs)},
                         {"share", totalMs_ > 0 ? Round3(s.totalMs / totalMs_) : 0.0}};
    }
    out["steps"] = std::move(steps);
    return out;
}

}  // namespace crowdrace::devtools

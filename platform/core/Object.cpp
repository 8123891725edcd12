/*
 * Gives each object an id and a life token shared with its Refs, and shortens type names for
 * messages.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {
std::atomic<std::uint64_t> nextId{1};
}

Object::Object() : token_(std::make_shared<LifeToken>()), id_(nextId++) {}

// Refs keep the token itself alive, so they can read this flag after the object's memory is gone.
Object::~Object() { token_->alive = false; }

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Drop template arguments' namespaces only at the top level: "a::b::Timer" -> "Timer".
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        // Only separators outside angle brackets move the cut: "a::Ref<b::Timer>" cuts at 3 and
        // gives "Ref<b::Timer>".
        if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace platform

#pragma once
// Reading a JSON asset file with messages that say where it went wrong: every loader (scenes,
// templates, data assets, behaviour trees, animator controllers, project settings) reports the
// first fault as "file: JSON pointer: what was expected, got what".
//
//   "assets/trees/rival.json: /root/children/2/waitTime: expected a number, got "soon""

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace platform::data {

using Json = nlohmann::json;

/// An object of the file being read (index in its flat list) and one of its components (-1:
/// the object itself).
struct RefTarget {
    int object = -1;
    int component = -1;
};

/// Why a setter could not write its value: the JSON pointer and what was expected.
struct Failure {
    std::string pointer;
    std::string what;
};

/// The reading of one file: its name for messages and the first error met.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    bool failed() const { return failed_; }
    /// Keeps the first error only; always returns false so callers can `return Fail(...)`.
    bool Fail(const std::string& pointer, const std::string& what);
    bool Fail(const Failure& f) { return Fail(f.pointer, f.what); }
    /// "assets/scenes/race1.json: /objects/3/components/0/queueIndex: expected an integer, got "one""
    std::string Message() const;

    /// Resolves a reference text of the file; null when references are not allowed here.
    std::function<bool(const std::string& text, RefTarget& out, std::string& why)> resolveRef;

private:
    std::string file_;
    std::string pointer_;
    std::string what_;
    bool failed_ = false;
};

/// Parses `text`; a syntax error fails the reader with its line and column.
bool ParseJson(std::string_view text, Json& out, Reader& reader);

/// "/objects/3" + "components" -> "/objects/3/components" (with JSON pointer escapes).
std::string Child(const std::string& pointer, std::string_view key);
std::string Child(const std::string& pointer, std::size_t index);
/// Root pointer as messages print it.
inline std::string Shown(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }
/// How messages show a JSON value: "one" quoted, numbers as written, "a list", "an object".
std::string Describe(const Json& j);

}  // namespace platform::data

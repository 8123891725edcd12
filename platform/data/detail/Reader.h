#pragma once
// Inside the data layer only: turning JSON values into field writes through reflection.
// A file is read in two steps: every value is converted (and checked) into a setter first, and
// only a file whose every setter exists is built, so a refused file leaves nothing behind.

#include "platform/core/Reflection.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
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

/// Binds references while setters run: to the built objects, or to stand-ins while a file is
/// being checked.
class Targets {
public:
    virtual ~Targets() = default;
    virtual bool Bind(const ValueType& type, void* dest, const RefTarget& target) const = 0;
};

/// Writes one converted value into its place; false (and `failure` filled) when a reference or
/// an asset does not fit the field.
using Setter = std::function<bool(void* dest, const Targets& targets, Failure& failure)>;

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

/// Converts `j` for a field of `type` into a setter; false after failing the reader.
bool CompileValue(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader, Setter& out);

/// Bytes of an integer or floating-point field (its kind does not say which C++ type it is).
int ScalarWidth(const ValueType& type);

/// Does a value of this type hold references to objects (directly, in lists or in structs)?
bool HoldsRefs(const ValueType& type);

}  // namespace platform::data

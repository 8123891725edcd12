/*
 * Turns JSON text into setters: small callables that later write one checked value into a field in
 * memory. ParseJson builds the Json tree, then CompileValue chooses a branch by the field's kind,
 * and lists and structs call it again for their parts. Checks that need only the file happen while
 * compiling; binding a reference and fitting an asset to its field wait until the setter runs with
 * a destination. Compile errors go to the Reader together with the JSON pointer built up by Child
 * on the way down, while errors met by a running setter come back in its Failure.
 */
#include "platform/data/detail/Reader.h"

#include "platform/data/detail/Loading.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

namespace platform::data {

// Keeps the first failure and ignores later ones, so the message names the place where reading
// first went wrong. The result is false in both cases, which lets callers write "return
// reader.Fail(...)" and stop in one step.
bool Reader::Fail(const std::string& pointer, const std::string& what) {
    if (!failed_) {
        failed_ = true;
        pointer_ = pointer;
        what_ = what;
    }
    return false;
}

std::string Reader::Message() const { return file_ + ": " + Shown(pointer_) + ": " + what_; }

bool ParseJson(std::string_view text, Json& out, Reader& reader) {
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        // Line and column of the byte where the parser gave up.
        std::size_t line = 1, column = 1;
        const std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return reader.Fail("", "expected JSON text, got a syntax error at line " + std::to_string(line) +
                                   ", column " + std::to_string(column));
    } catch (const Json::out_of_range&) {
        // "1e999": the parser gives up on a number no field could hold.
        return reader.Fail("", "expected JSON text, got a number too large to read");
    } catch (const Json::exception& e) {
        // Json::exception is the base of the two types caught above, so this handler has to come
        // last or it would take their cases too.
        return reader.Fail("", std::string("expected JSON text, got an unreadable text (") + e.what() + ")");
    }
}

// Appends one key as a JSON Pointer step. A key may itself contain the separator, so "a/b~c"
// becomes "a~1b~0c"; each source character is looked at once, so the "~" of an inserted "~1" is
// not escaped again.
std::string Child(const std::string& pointer, std::string_view key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Child(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

// Short text for the "got ..." half of a message. Lists and objects are only named, because
// dumping them could run to any length.
std::string Describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::discarded: return "nothing";
        default: break;
    }
    // The replace handler matters: with the default one, dump throws on a string that is not valid
    // UTF-8, and building an error message would itself fail.
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    // 57 bytes plus the three dots make 60, so a shortened text is as long as the longest
    // unshortened one.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// Meant for plain numeric types of at most 16 bytes, the size of both buffers. A 4-byte type
// copies four 0x3F bytes over the zeros, so the count below stops at 4. The result is remembered
// under the address of the type, which therefore has to stay the same object for the life of the
// program.
int ScalarWidth(const ValueType& type) {
    // Integer and floating-point fields share one kind whatever their C++ width; copying a
    // marked buffer through the type's own copy shows how many bytes it holds.
    static std::map<const ValueType*, int> widths;
    auto it = widths.find(&type);
    if (it != widths.end()) return it->second;
    alignas(16) unsigned char from[16];
    alignas(16) unsigned char to[16];
    // The mark must differ from the zero fill of the target. Repeated, it also forms an ordinary
    // finite number when read as a float or a double, so a copy made through either type keeps the
    // bytes.
    std::memset(from, 0x3F, sizeof from);
    std::memset(to, 0, sizeof to);
    type.copy(to, from);
    int width = 0;
    while (width < 16 && to[width] == 0x3F) ++width;
    widths[&type] = width;
    return width;
}

// Looks through lists and structs, however deeply nested, for a reference to scene objects. Assets
// do not count.
bool HoldsRefs(const ValueType& type) {
    switch (type.kind) {
        case ValueKind::Ref: return true;
        case ValueKind::List: return type.element && HoldsRefs(*type.element);
        case ValueKind::Struct:
            for (const auto& f : type.fields)
                if (HoldsRefs(*f.type)) return true;
            return false;
        default: return false;
    }
}

namespace {

std::string Expected(const ValueType& type);

std::string Article(const std::string& name) {
    if (name.empty()) return "a";
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold. The choice goes by the first letter, not by sound.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') ? "an" : "a";
}

std::string EnumNamesText(const ValueType& type) {
    std::string out;
    for (std::size_t i = 0; i < type.enumValues.size(); ++i) {
        // The last name is joined with " or ", the others with commas: three names give "A, B or
        // C", two give "A or B", and one stands alone.
        if (i) out += i + 1 == type.enumValues.size() ? " or " : ", ";
        out += type.enumValues[i].first;
    }
    return out;
}

// First half of a mismatch message; Mismatch and others append ", got ..." to it, so the texts
// carry no final punctuation.
std::string Expected(const ValueType& type) {
    switch (type.kind) {
        case ValueKind::Bool: return "expected true or false";
        case ValueKind::Int: return "expected an integer";
        case ValueKind::Float: return "expected a number";
        case ValueKind::String: return "expected a text";
        case ValueKind::Vector2: return "expected a 2D vector [x, y]";
        case ValueKind::Vector3: return "expected a 3D vector [x, y, z]";
        case ValueKind::Quaternion:
            return "expected a rotation (Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w])";
        case ValueKind::Color: return "expected a colour [r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb\"";
        case ValueKind::Enum:
            if (type.enumValues.empty()) return "expected an integer (" + type.name + ")";
            return "expected " + type.name + " " + EnumNamesText(type) + " (by name or number)";
        case ValueKind::Ref:
            return "expected a reference to " + Article(type.name) + " " + type.name +
                   " (\"#id\" or a path of object names, or null)";
        case ValueKind::Asset:
            return "expected the resource path of " + Article(type.name) + " " + type.name + " (or null)";
        case ValueKind::List: return "expected a list";
        case ValueKind::Struct: return "expected an object with the fields of " + type.name;
        case ValueKind::Shared:
        case ValueKind::LayerMask:
            return "expected a field that only behaviour trees set (" + type.name + ")";
    }
    return "expected a value";
}

bool Mismatch(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader) {
    return reader.Fail(pointer, Expected(type) + ", got " + Describe(j));
}

/// A vector, rotation or colour that ReadFloats would not take: a member too large for a float
/// is named where it stands, anything else is a plain mismatch.
bool RefuseFloats(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader) {
    // Compared as a double, before any narrowing, so that 1e200 is still recognisable as a number
    // that is merely too large.
    const auto tooLarge = [](const Json& v) {
        return v.is_number() && (!std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > FLT_MAX);
    };
    // This scan runs before the shape is judged. For a 3D vector at "/position", [1, 1e200] is
    // reported as a range error at "/position/1", not as a list of the wrong length.
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            if (tooLarge(j[i]))
                return reader.Fail(Child(pointer, i),
                                   "expected a number within the range of a float, got " + Describe(j[i]));
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (tooLarge(it.value()))
                return reader.Fail(
                    Child(pointer, it.key()),
                    "expected a number within the range of a float, got " + Describe(it.value()));
    }
    return Mismatch(type, j, pointer, reader);
}

/// Reads a number list of exactly `n` entries, or an object with the named members.
bool ReadFloats(const Json& j, const char* const* names, std::size_t minCount, std::size_t maxCount,
                float* out, std::size_t& count) {
    // The list may have from minCount to maxCount entries. On false, entries already read stay in
    // `out`, so callers must drop the buffer.
    if (j.is_array()) {
        if (j.size() < minCount || j.size() > maxCount) return false;
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            const double v = j[i].get<double>();
            // The range has to be tested before the cast, since converting a double beyond the
            // float range is undefined behaviour.
            if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
            out[i] = static_cast<float>(v);
        }
        // Callers with an optional fourth entry learn from the count whether it was given; entries
        // beyond it keep what the caller put there.
        count = j.size();
        return true;
    }
    // Members may come in any order. Bit i of `found` records that names[i] was seen, and only the
    // first maxCount names are accepted, so "z" is refused for a 2D vector even though the shared
    // name table has it.
    if (j.is_object()) {
        std::size_t found = 0;
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::size_t i = 0;
            while (i < maxCount && it.key() != names[i]) ++i;
            if (i == maxCount || !it.value().is_number()) return false;
            const double v = it.value().get<double>();
            if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
            out[i] = static_cast<float>(v);
            found |= std::size_t{1} << i;
        }
        // Every member up to the least count must be given.
        for (std::size_t i = 0; i < minCount; ++i)
            if (!(found & (std::size_t{1} << i))) return false;
        count = maxCount;
        // The count falls to the first optional member that is absent. A colour with r, g and b
        // sets bits 0 to 2, so bit 3 is missing and the count is 3; with "a" as well it stays 4.
        for (std::size_t i = minCount; i < maxCount; ++i)
            if (!(found & (std::size_t{1} << i))) count = i < count ? i : count;
        return true;
    }
    return false;
}

// Takes "#rrggbb" or "#rrggbbaa", with digits in either case. For "#ff8000" the pairs are 255, 128
// and 0, giving about (1, 0.502, 0), and alpha keeps its starting value of 1. `out` is untouched
// on failure.
bool ReadHexColour(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float parts[4] = {0, 0, 0, 1};
    // The length test above leaves an even number of digits after "#", so reading two characters
    // per round stays inside the string: three rounds for 7 characters, four for 9.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = s[1 + i * 2 + k];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            v = v * 16 + d;
        }
        parts[i] = static_cast<float>(v) / 255.0f;
    }
    out = Color(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

// V must be exactly the C++ type stored at the destination, because the cast from void* checks
// nothing. The value is captured by copy, so the setter does not depend on the JSON and can run
// repeatedly.
template <class V>
Setter WriteAs(V value) {
    return [value](void* dest, const Targets&, Failure&) {
        *static_cast<V*>(dest) = value;
        return true;
    };
}

bool CompileInt(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                Setter& out) {
    std::int64_t v = 0;
    if (j.is_number_integer()) {
        // Unsigned values above INT64_MAX must be refused before the signed read below, which
        // would turn them into negative numbers.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return reader.Fail(pointer, "expected an integer that fits, got " + Describe(j));
        v = j.get<std::int64_t>();
    } else if (j.is_number_float()) {
        // 3.0 is an integer as some tools write it; 1.5 is not.
        const double d = j.get<double>();
        // Written as a negated equality so that NaN is refused too. The limit of 9.0e18 lies below
        // 2^63, about 9.22e18, which keeps the cast to a 64-bit integer defined.
        if (!(std::trunc(d) == d) || std::fabs(d) > 9.0e18) return Mismatch(type, j, pointer, reader);
        v = static_cast<std::int64_t>(d);
    } else {
        return Mismatch(type, j, pointer, reader);
    }
    const int width = ScalarWidth(type);
    if (width != 1 && width != 2 && width != 4 && width != 8)
        return reader.Fail(pointer, "field of unsupported integer width");
    // For width 1, hi is 2^7 - 1 = 127 and lo is -128, so 200 is refused. Width 8 is left out: the
    // value already is a 64-bit integer, and the same shift would overflow.
    if (width < 8) {
        const std::int64_t hi = (std::int64_t{1} << (width * 8 - 1)) - 1;
        const std::int64_t lo = -hi - 1;
        if (v < lo || v > hi)
            return reader.Fail(pointer, "expected an integer in " + std::to_string(lo) + ".." +
                                            std::to_string(hi) + ", got " + Describe(j));
    }
    // The setter has to store exactly as many bytes as the field holds; a wider write would spill
    // into the neighbouring field.
    switch (width) {
        case 1: out = WriteAs(static_cast<std::int8_t>(v)); break;
        case 2: out = WriteAs(static_cast<std::int16_t>(v)); break;
        case 4: out = WriteAs(static_cast<std::int32_t>(v)); break;
        default: out = WriteAs(v); break;
    }
    return true;
}

bool CompileFloat(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                  Setter& out) {
    if (!j.is_number()) return Mismatch(type, j, pointer, reader);
    const double v = j.get<double>();
    const int width = ScalarWidth(type);
    // The limit follows the width of the field: 1e300 is refused for a 4-byte field but accepted
    // for an 8-byte one.
    if (!std::isfinite(v) || (width == 4 && std::fabs(v) > FLT_MAX))
        return reader.Fail(pointer, std::string(width == 4 ? "expected a number within the range of a float"
                                                           : "expected a finite number") +
                                        ", got " + Describe(j));
    if (width == 4) {
        out = WriteAs(static_cast<float>(v));
    } else if (width == 8) {
        out = WriteAs(v);
    } else {
        return reader.Fail(pointer, "field of unsupported number width");
    }
    return true;
}

// Accepts an exact, case-sensitive name or a whole number. A number written as 1.0 is a JSON float
// and counts as a mismatch here, unlike in CompileInt.
bool CompileEnum(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                 Setter& out) {
    int value = 0;
    bool found = false;
    if (j.is_string()) {
        for (const auto& [name, v] : type.enumValues)
            if (name == j.get_ref<const std::string&>()) value = v, found = true;
    } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX) {
            value = static_cast<int>(v);
            // With no listed names there is nothing to compare against, so the number is taken as
            // it is; otherwise it must equal one of the listed values.
            found = type.enumValues.empty();
            for (const auto& [name, known] : type.enumValues)
                if (known == value) found = true;
        }
    }
    if (!found) return Mismatch(type, j, pointer, reader);
    // The setter keeps only this pointer, so the type description must outlive it. The reference,
    // asset and list setters rely on the same rule.
    const ValueType* t = &type;
    out = [t, value](void* dest, const Targets&, Failure&) {
        t->setEnum(dest, value);
        return true;
    };
    return true;
}

// Works in two stages: the text is resolved to a RefTarget now, and the running setter binds that
// target to the objects in the Targets it is given. One setter can thus serve several builds, each
// with its own objects.
bool CompileRef(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                Setter& out) {
    const ValueType* t = &type;
    // Null is handled before the check for a resolver, so it is accepted even where references to
    // scene objects are not.
    if (j.is_null()) {
        out = [t](void* dest, const Targets&, Failure&) {
            t->clearRef(dest);
            return true;
        };
        return true;
    }
    if (!reader.resolveRef)
        return reader.Fail(pointer, "expected no reference to scene objects in a data asset");
    if (!j.is_string()) return Mismatch(type, j, pointer, reader);
    RefTarget target;
    std::string why;
    const std::string& text = j.get_ref<const std::string&>();
    if (!reader.resolveRef(text, target, why)) return reader.Fail(pointer, why);
    // The captures copy the pointer and the text, although `text` is a reference into the JSON,
    // because the failure message may be needed after the JSON is gone.
    out = [t, target, pointer, text](void* dest, const Targets& targets, Failure& failure) {
        if (targets.Bind(*t, dest, target)) return true;
        failure = {pointer, "expected a reference to " + Article(t->name) + " " + t->name + ", got \"" +
                                text + "\" (it has no " + t->name + ")"};
        return false;
    };
    return true;
}

// The asset is loaded while compiling, so a bad path fails before a setter runs. The setter shares
// ownership, which keeps the asset alive for as long as the setter exists.
bool CompileAsset(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                  Setter& out) {
    const ValueType* t = &type;
    if (j.is_null()) {
        out = [t](void* dest, const Targets&, Failure&) { return t->setAsset(dest, nullptr); };
        return true;
    }
    if (!j.is_string()) return Mismatch(type, j, pointer, reader);
    std::string why;
    const std::string& path = j.get_ref<const std::string&>();
    std::shared_ptr<Asset> asset = LoadReferenced(path, why);
    if (!asset) return reader.Fail(pointer, Expected(type) + ", got \"" + path + "\" (" + why + ")");
    out = [t, asset, pointer, path](void* dest, const Targets&, Failure& failure) {
        // Whether the loaded asset suits the field is decided only here, by setAsset; on refusal
        // the message names the type that was actually loaded.
        if (t->setAsset(dest, asset)) return true;
        const Asset& got = *asset;
        const std::string name = ShortTypeName(typeid(got));
        failure = {pointer, Expected(*t) + ", got \"" + path + "\" (" + Article(name) + " " + name + ")"};
        return false;
    };
    return true;
}

bool CompileList(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                 Setter& out) {
    if (!j.is_array()) return Mismatch(type, j, pointer, reader);
    std::vector<Setter> elements(j.size());
    // Each element gets its own pointer, such as "/items/2", and the first bad one ends the whole
    // list.
    for (std::size_t i = 0; i < j.size(); ++i)
        if (!CompileValue(*type.element, j[i], Child(pointer, i), reader, elements[i])) return false;
    const ValueType* t = &type;
    out = [t, elements = std::move(elements)](void* dest, const Targets& targets, Failure& failure) {
        t->resize(dest, 0);  // a list in the file replaces the default list, it does not add to it
        // The list gets its full size before any element address is taken, because growing it
        // between writes could move the elements. An empty list in the file just leaves the field
        // empty.
        t->resize(dest, elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (!elements[i](t->at(dest, i), targets, failure)) return false;
        return true;
    };
    return true;
}

// Only members present in the file get a setter, so the others keep the value the destination
// already holds. An unknown key is an error, which brings misspelt names to light.
bool CompileStruct(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                   Setter& out) {
    if (!j.is_object()) return Mismatch(type, j, pointer, reader);
    std::vector<std::pair<const FieldInfo*, Setter>> fields;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : type.fields)
            if (f.name == it.key()) field = &f;
        const std::string at = Child(pointer, it.key());
        if (!field) return reader.Fail(at, "expected a field of " + type.name + ", got \"" + it.key() + "\"");
        Setter s;
        if (!CompileValue(*field->type, it.value(), at, reader, s)) return false;
        fields.emplace_back(field, std::move(s));
    }
    out = [fields = std::move(fields)](void* dest, const Targets& targets, Failure& failure) {
        // Stops at the first setter that fails; fields written before it are not restored.
        for (const auto& [field, set] : fields)
            if (!set(field->address(dest), targets, failure)) return false;
        return true;
    };
    return true;
}

}  // namespace

// On success `out` holds a setter for a destination of this very type; on false the reader has
// been failed and `out` must not be used.
bool CompileValue(const ValueType& type, const Json& j, const std::string& pointer, Reader& reader,
                  Setter& out) {
    static const char* const xyzw[] = {"x", "y", "z", "w"};
    static const char* const rgba[] = {"r", "g", "b", "a"};
    // The last entry starts at 1 so that a colour given with three parts comes out opaque.
    float f[4] = {0, 0, 0, 1};
    std::size_t n = 0;
    switch (type.kind) {
        case ValueKind::Bool:
            if (!j.is_boolean()) return Mismatch(type, j, pointer, reader);
            out = WriteAs(j.get<bool>());
            return true;
        case ValueKind::Int: return CompileInt(type, j, pointer, reader, out);
        case ValueKind::Float: return CompileFloat(type, j, pointer, reader, out);
        case ValueKind::String:
            if (!j.is_string()) return Mismatch(type, j, pointer, reader);
            out = WriteAs(j.get<std::string>());
            return true;
        case ValueKind::Vector2:
            if (!ReadFloats(j, xyzw, 2, 2, f, n)) return RefuseFloats(type, j, pointer, reader);
            out = WriteAs(Vector2(f[0], f[1]));
            return true;
        case ValueKind::Vector3:
            if (!ReadFloats(j, xyzw, 3, 3, f, n)) return RefuseFloats(type, j, pointer, reader);
            out = WriteAs(Vector3(f[0], f[1], f[2]));
            return true;
        case ValueKind::Quaternion: {
            if (!ReadFloats(j, xyzw, 3, 4, f, n)) return RefuseFloats(type, j, pointer, reader);
            Quaternion q;
            // Three numbers are Euler angles and four are a quaternion. An object without "w" also
            // counts as three, so its x, y and z are read as angles.
            if (n == 3) {
                q = math::Euler(Vector3(f[0], f[1], f[2]));
            } else {
                // The file order is x, y, z, w, but the constructor takes w first: [0, 0, 0, 1]
                // becomes Quaternion(1, 0, 0, 0), which is no rotation.
                q = Quaternion(f[3], f[0], f[1], f[2]);
                const float len = glm::length(q);
                // Guards the division below. The negated comparison also catches NaN, and the
                // second test catches a length that overflowed, as with a member of 1e30 whose
                // square exceeds a float. [0, 0, 0, 2] passes and is scaled to length 1.
                if (!(len > 1e-6f) || !std::isfinite(len))
                    return reader.Fail(pointer,
                                       "expected a quaternion of non-zero length, got " + Describe(j));
                q = q / len;
            }
            out = WriteAs(q);
            return true;
        }
        case ValueKind::Color: {
            Color c;
            if (j.is_string()) {
                if (!ReadHexColour(j.get_ref<const std::string&>(), c))
                    return Mismatch(type, j, pointer, reader);
            } else {
                if (!ReadFloats(j, rgba, 3, 4, f, n)) return RefuseFloats(type, j, pointer, reader);
                c = Color(f[0], f[1], f[2], f[3]);
            }
            out = WriteAs(c);
            return true;
        }
        case ValueKind::Enum: return CompileEnum(type, j, pointer, reader, out);
        case ValueKind::Ref: return CompileRef(type, j, pointer, reader, out);
        case ValueKind::Asset: return CompileAsset(type, j, pointer, reader, out);
        case ValueKind::List: return CompileList(type, j, pointer, reader, out);
        case ValueKind::Struct: return CompileStruct(type, j, pointer, reader, out);
        // These kinds are refused whatever the value is, so the message has no "got" part.
        case ValueKind::Shared:
        case ValueKind::LayerMask: return reader.Fail(pointer, Expected(type));
    }
    return Mismatch(type, j, pointer, reader);
}

}  // namespace platform::data

// A binding is written where the event is, as a list under the event's name:
//
//   "OnLoseBalance": [ { "target": "#stickman", "method": "SetIsLoseBalance", "argument": true } ]
//
// Everything that can be wrong with it is found when the file is read, so a level that loads
// never fails a binding at the moment its event is raised: the target must be an object or a
// component of the file, the method must exist on it (on an object: the first component, in
// order, that has it), and the argument must fit. Without "argument", a method that takes one
// gets the event's own value, which must be of a kind it takes.
#include "platform/data/detail/Bindings.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/data/detail/ObjectTree.h"

#include <cmath>
#include <limits>
#include <map>

namespace platform::data {

namespace {

const char* KindName(std::size_t kind) {
    static const char* names[] = {"nothing",  "a bool", "an integer",
                                  "a number", "a text", "a value that data cannot pass on"};
    return kind <= EventInfo::kUnpassed ? names[kind] : "a value";
}

// A value of the event's kind that the method takes as it stands (an integer passes for a number).
bool Passes(std::size_t eventKind, std::size_t methodKind) {
    return eventKind == methodKind || (eventKind == 2 && methodKind == 3);
}

bool ReadArgument(const Json& j, std::size_t kind, const std::string& pointer, const std::string& method,
                  Reader& reader, MethodArg& out) {
    const std::string want =
        std::string("expected ") + KindName(kind) + " for '" + method + "', got " + Describe(j);
    switch (kind) {
        case 0:
            return reader.Fail(pointer,
                               "expected no \"argument\": '" + method + "' takes none, got " + Describe(j));
        case 1:
            if (!j.is_boolean()) return reader.Fail(pointer, want);
            out = j.get<bool>();
            return true;
        case 2: {
            if (!j.is_number_integer()) return reader.Fail(pointer, want);
            if (j.is_number_unsigned()
                    ? j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                    : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                       j.get<std::int64_t>() > std::numeric_limits<int>::max()))
                return reader.Fail(pointer, want);
            out = static_cast<int>(j.get<std::int64_t>());
            return true;
        }
        case 3: {
            if (!j.is_number()) return reader.Fail(pointer, want);
            const double v = j.get<double>();
            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                return reader.Fail(pointer, want);
            out = static_cast<float>(v);
            return true;
        }
        default:
            if (!j.is_string()) return reader.Fail(pointer, want);
            out = j.get<std::string>();
            return true;
    }
}

std::string TypesOn(const ObjectEntry& o) {
    std::string names;
    for (const auto& c : o.components) names += (names.empty() ? "" : ", ") + c.type->name;
    return names.empty() ? "no components" : names;
}

bool ReadOne(const EventInfo& event, const Json& j, const std::string& pointer,
             const std::vector<ObjectEntry>& objects, Reader& reader, BindingEntry& out) {
    if (!j.is_object())
        return reader.Fail(pointer, "expected a binding {\"target\", \"method\"}, got " + Describe(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "argument")
            return reader.Fail(Child(pointer, it.key()),
                               "expected one of target, method, argument, got \"" + it.key() + "\"");
    const auto target = j.find("target");
    const std::string targetAt = Child(pointer, "target");
    if (target == j.end()) return reader.Fail(pointer, "expected a \"target\" naming an object or component");
    if (!target->is_string())
        return reader.Fail(targetAt,
                           "expected an object or component of this file, got " + Describe(*target));
    std::string why;
    if (!reader.resolveRef || !reader.resolveRef(target->get<std::string>(), out.target, why))
        return reader.Fail(targetAt, why.empty() ? "expected an object or component of this file" : why);
    const auto method = j.find("method");
    const std::string methodAt = Child(pointer, "method");
    if (method == j.end()) return reader.Fail(pointer, "expected a \"method\" naming what to call");
    if (!method->is_string() || method->get_ref<const std::string&>().empty())
        return reader.Fail(methodAt, "expected a method name, got " + Describe(*method));
    out.method = method->get<std::string>();

    const ObjectEntry& o = objects[out.target.object];
    const MethodInfo* m = nullptr;
    if (out.target.component >= 0) {
        const TypeInfo& type = *o.components[out.target.component].type;
        m = type.FindMethod(out.method);
        if (!m)
            return reader.Fail(methodAt, "expected a method of " + type.name + ", got " + Describe(*method));
    } else {
        for (std::size_t i = 0; i < o.components.size() && !m; ++i)
            if ((m = o.components[i].type->FindMethod(out.method)))
                out.target.component = static_cast<int>(i);
        if (!m)
            return reader.Fail(methodAt, "expected a method of a component on " + o.name + " (" + TypesOn(o) +
                                             "), got " + Describe(*method));
    }
    out.event = &event;
    out.pointer = pointer;
    if (const auto arg = j.find("argument"); arg != j.end())
        return ReadArgument(*arg, m->argKind, Child(pointer, "argument"), out.method, reader, out.argument);
    if (m->argKind == 0) return true;
    if (!Passes(event.argKind, m->argKind))
        return reader.Fail(pointer, std::string("expected an \"argument\": '") + out.method + "' takes " +
                                        KindName(m->argKind) + " and " + event.name + " passes " +
                                        KindName(event.argKind));
    out.passRaised = true;
    return true;
}

}  // namespace

bool ReadBindings(const EventInfo& event, const Json& j, const std::string& pointer,
                  const std::vector<ObjectEntry>& objects, Reader& reader, std::vector<BindingEntry>& out) {
    if (!j.is_array()) return reader.Fail(pointer, "expected a list of bindings, got " + Describe(j));
    for (std::size_t i = 0; i < j.size(); ++i) {
        BindingEntry b;
        if (!ReadOne(event, j[i], Child(pointer, i), objects, reader, b)) return false;
        out.push_back(std::move(b));
    }
    return true;
}

bool CheckBindingLoops(const std::vector<ObjectEntry>& objects, Reader& reader) {
    // Nodes are events of components of the file; a binding goes from its event to each event the
    // method it calls raises. A loop is a path back to a node still on the walk.
    struct Node {
        int object, component;
        std::string event;
        auto operator<=>(const Node&) const = default;
    };
    struct Edge {
        Node to;
        const BindingEntry* binding;
    };
    std::map<Node, std::vector<Edge>> edges;
    for (std::size_t o = 0; o < objects.size(); ++o)
        for (std::size_t c = 0; c < objects[o].components.size(); ++c)
            for (const BindingEntry& b : objects[o].components[c].bindings) {
                const TypeInfo& type = *objects[b.target.object].components[b.target.component].type;
                const MethodInfo* m = type.FindMethod(b.method);
                if (!m) continue;
                for (const std::string& raised : m->raises)
                    edges[{int(o), int(c), b.event->name}].push_back(
                        {{b.target.object, b.target.component, raised}, &b});
            }
    if (edges.empty()) return true;
    const auto name = [&](const Node& n) {
        return objects[n.object].name + ":" + objects[n.object].components[n.component].type->name;
    };
    std::map<Node, int> state;  // 1 on the walk, 2 done
    // The walk is a list, not a recursion: a chain of thousands of buttons must not exhaust the
    // stack of the loader that is there to stop it doing so at run time.
    struct Step {
        Node node;
        std::size_t next = 0;
    };
    for (const auto& [root, unused] : edges) {
        if (state[root] != 0) continue;
        std::vector<Step> stack{{root}};
        std::vector<const Edge*> walk;  // the edge into each stacked node but the root
        state[root] = 1;
        while (!stack.empty()) {
            Step& top = stack.back();
            const std::vector<Edge>& out = edges[top.node];
            if (top.next == out.size()) {
                state[top.node] = 2;
                stack.pop_back();
                if (!walk.empty()) walk.pop_back();
                continue;
            }
            const Edge& e = out[top.next++];
            const Node from = top.node;
            if (state[e.to] == 1) {
                // Back where the loop began: name its calls from there.
                walk.push_back(&e);
                std::size_t first = walk.size() - 1;
                while (first > 0 && !(walk[first - 1]->to == e.to)) --first;
                std::string chain = e.to.event;
                for (std::size_t i = first; i < walk.size(); ++i)
                    chain += " -> " + name(walk[i]->to) + "." + walk[i]->binding->method + " -> " +
                             walk[i]->to.event;
                return reader.Fail(Child(e.binding->pointer, "method"),
                                   "expected a method that does not raise " + from.event + " again, got \"" +
                                       e.binding->method + "\" (" + chain + ")");
            }
            if (state[e.to] == 0) {
                state[e.to] = 1;
                walk.push_back(&e);
                stack.push_back({e.to});
            }
        }
    }
    return true;
}

void MakeBindings(Component& owner, const std::vector<BindingEntry>& bindings,
                  const std::vector<std::vector<Component*>>& components) {
    for (const BindingEntry& b : bindings)
        b.event->bind(owner,
                      {components[b.target.object][b.target.component], b.method, b.argument, b.passRaised});
}

}  // namespace platform::data

/*
 * Turns a controller's JSON into an AnimatorController, or refuses it with the place and reason of
 * the first thing wrong. ReadJson runs a Parser, which reads parameters, then each layer with its
 * states, and last the transitions, because those refer to parameters and states by name. Names
 * become indexes here, so Animator can use them at run time without looking them up. Each JSON
 * object is read through a Fields, which checks types and ranges and warns about keys nobody asked
 * for. Any Refusal unwinds to ReadJson, so a half-built controller never gets out.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/core/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Resources.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace platform {

namespace {

using data::Json;

// A refusal: the JSON pointer and what was expected there (and what was found).
struct Refusal : std::runtime_error {
    // Says where in the document the fault lies, empty for the root; the reason travels as the
    // exception's own text. ReadJson hands both to the reader.
    std::string path;
    Refusal(std::string p, const std::string& what) : std::runtime_error(what), path(std::move(p)) {}
    Refusal(std::string p, const std::string& what, const Json& got)
        : std::runtime_error(what + ", got " + data::Describe(got)), path(std::move(p)) {}
};

std::string Join(const std::string& path, const std::string& key) { return data::Child(path, key); }
std::string Index(const std::string& path, std::size_t i) { return data::Child(path, i); }
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads one JSON object; keys it does not know are reported once as a warning, since a typo
// ("lenght") would otherwise silently leave a default in place.
class Fields {
public:
    // Keeps references to the JSON and the source name, so both must outlive this object. Anything
    // but an object is refused here, which lets the other methods look up keys without checking.
    Fields(const Json& j, std::string path, const std::string& source)
        : j_(j), path_(std::move(path)), source_(source) {
        if (!j_.is_object()) throw Refusal(path_, "expected an object", j_);
    }
    // Notes the key as known even when it is absent, as WarnUnknown relies on that. The result
    // points into the JSON, and null means the key is missing.
    const Json* Find(const char* key) {
        known_.push_back(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    std::string Path(const char* key) const { return Join(path_, key); }
    const std::string& path() const { return path_; }

    // An empty text counts as present and is returned as it is, so callers that need a real name
    // test for that themselves.
    std::string Text(const char* key, bool required, std::string fallback = {}) {
        const Json* v = Find(key);
        if (!v) {
            if (required) throw Refusal(Path(key), "expected a text (it is missing)");
            return fallback;
        }
        if (!v->is_string()) throw Refusal(Path(key), "expected a text", *v);
        return v->get<std::string>();
    }
    // The range applies to numbers found in the file, not to the fallback, so a caller can use a
    // fallback outside it to mean "not given". The check is made on the double, before narrowing
    // to float could hide a value that is too large.
    float Number(const char* key, float fallback, float lo, float hi, const char* expected) {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_number()) throw Refusal(Path(key), std::string("expected ") + expected, *v);
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            throw Refusal(Path(key), std::string("expected ") + expected, *v);
        return static_cast<float>(d);
    }
    bool Bool(const char* key, bool fallback) {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) throw Refusal(Path(key), "expected true or false", *v);
        return v->get<bool>();
    }
    // A missing list gives null, which callers treat as empty or refuse, as the case needs.
    const Json* Array(const char* key) {
        const Json* v = Find(key);
        if (v && !v->is_array()) throw Refusal(Path(key), "expected a list", *v);
        return v;
    }
    // Call this after the last lookup on the object: a key asked for later would be reported as
    // unknown. Unknown keys do not stop the load.
    void WarnUnknown() const {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (std::find(known_.begin(), known_.end(), it.key()) == known_.end())
                Log::Warning("{}: {}: unknown key, ignored", source_, Join(path_, it.key()));
    }

private:
    const Json& j_;
    std::string path_;
    const std::string& source_;
    std::vector<std::string> known_;
};

AnimatorParameterType ParameterType(const std::string& s, const std::string& path) {
    if (s == "bool") return AnimatorParameterType::Bool;
    if (s == "int") return AnimatorParameterType::Int;
    if (s == "float") return AnimatorParameterType::Float;
    if (s == "trigger") return AnimatorParameterType::Trigger;
    throw Refusal(path, "expected \"bool\", \"int\", \"float\" or \"trigger\", got " + Quoted(s));
}

ConditionMode Mode(const std::string& s, const std::string& path) {
    // Built on the first call and then shared. The names are matched exactly, so "Equals" is
    // refused.
    static const std::map<std::string, ConditionMode> modes = {
        {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
        {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
        {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual}};
    auto it = modes.find(s);
    if (it == modes.end())
        throw Refusal(path,
                      "expected \"if\", \"ifNot\", \"greater\", \"less\", \"equals\" or \"notEqual\", got " +
                          Quoted(s));
    return it->second;
}

// Tells which tests make sense for a type. Floats get no equality, and Holds could not give one:
// it cuts the value to a whole number, so 0.9 would equal 0. Triggers can only be tested for being
// set, as firing the transition is what clears them.
bool ModeFits(ConditionMode mode, AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Trigger: return mode == ConditionMode::If;
        case AnimatorParameterType::Bool: return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case AnimatorParameterType::Float:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less;
        case AnimatorParameterType::Int: return mode != ConditionMode::If && mode != ConditionMode::IfNot;
    }
    return false;
}

// Builds one controller from a parsed document. Its methods throw a Refusal at the first fault and
// pass along the JSON path, so that the message can name the exact entry.
class Parser {
public:
    Parser(const std::string& source) : source_(source) {}

    std::shared_ptr<AnimatorController> Controller(const Json& root) {
        auto c = std::make_shared<AnimatorController>();
        Fields f(root, "", source_);
        // Parameters come first because conditions look them up by name. The unfinished controller
        // is passed in so that each new name can be checked against those already read.
        if (const Json* params = f.Array("parameters"))
            for (std::size_t i = 0; i < params->size(); ++i)
                c->parameters.push_back(Parameter((*params)[i], Index("/parameters", i), *c));
        const Json* layers = f.Array("layers");
        // At least one layer is required, and LayerShape asks the same of states, so an animator
        // with a parsed controller has a base layer with a valid current state.
        if (!layers || layers->empty()) throw Refusal("/layers", "expected a list of at least one layer");
        // States are named before transitions are read, so a transition may point forward.
        for (std::size_t i = 0; i < layers->size(); ++i)
            c->layers.push_back(LayerShape((*layers)[i], Index("/layers", i), *c));
        // No layer is added from here on, so the reference to c->layers[i] stays valid while its
        // transitions are filled in.
        for (std::size_t i = 0; i < layers->size(); ++i)
            LayerLinks((*layers)[i], Index("/layers", i), *c, c->layers[i]);
        f.WarnUnknown();
        return c;
    }

private:
    AnimatorParameter Parameter(const Json& j, const std::string& path, const AnimatorController& c) {
        Fields f(j, path, source_);
        AnimatorParameter p;
        p.name = f.Text("name", true);
        if (p.name.empty()) throw Refusal(f.Path("name"), "expected a non-empty name");
        if (c.FindParameter(p.name) >= 0)
            throw Refusal(f.Path("name"), "expected a name not used by another parameter");
        p.type = ParameterType(f.Text("type", true), f.Path("type"));
        if (const Json* d = f.Find("default")) {
            // What a default may be depends on the type, so the type has to be read before it.
            // Values of all four types end up in one float, with 1 and 0 for true and false.
            switch (p.type) {
                case AnimatorParameterType::Bool:
                case AnimatorParameterType::Trigger:
                    if (!d->is_boolean()) throw Refusal(f.Path("default"), "expected true or false", *d);
                    p.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
                    break;
                case AnimatorParameterType::Int:
                    // Floats hold every whole number up to 16777216 (2 to the 24th) exactly;
                    // 16777217 would already be stored as 16777216.
                    if (!d->is_number_integer() || std::fabs(d->get<double>()) > 16777216.0)
                        throw Refusal(f.Path("default"), "expected a whole number within -16777216..16777216",
                                      *d);
                    p.defaultValue = static_cast<float>(d->get<std::int64_t>());
                    break;
                case AnimatorParameterType::Float:
                    if (!d->is_number() || !std::isfinite(d->get<double>()) ||
                        std::fabs(d->get<double>()) > FLT_MAX)
                        throw Refusal(f.Path("default"), "expected a number within the range of a float", *d);
                    p.defaultValue = d->get<float>();
                    break;
            }
        }
        f.WarnUnknown();
        return p;
    }

    // First pass over a layer: reads all but the transitions, and leaves the state names in place
    // for the second pass to look up.
    AnimatorLayer LayerShape(const Json& j, const std::string& path, const AnimatorController& c) {
        Fields f(j, path, source_);
        AnimatorLayer layer;
        // The layer is not in the list yet, so the size is its own index: the first unnamed layer
        // becomes "Layer0" if it leads the list. A made-up name can clash too: after a first layer
        // called "Layer1", an unnamed second one is refused.
        layer.name = f.Text("name", false, "Layer" + std::to_string(c.layers.size()));
        if (c.FindLayer(layer.name) >= 0)
            throw Refusal(f.Path("name"), "expected a name not used by another layer");
        layer.weight = f.Number("weight", 1, 0, 1, "a weight in 0..1");
        const Json* states = f.Array("states");
        if (!states || states->empty())
            throw Refusal(f.Path("states"), "expected a list of at least one state");
        for (std::size_t i = 0; i < states->size(); ++i) {
            const std::string sp = Index(f.Path("states"), i);
            Fields s((*states)[i], sp, source_);
            AnimatorState state;
            state.name = s.Text("name", true);
            if (state.name.empty()) throw Refusal(s.Path("name"), "expected a non-empty name");
            if (layer.FindState(state.name) >= 0)
                throw Refusal(s.Path("name"), "expected a name not used by another state of the layer");
            // A clip shorter than a millisecond would loop thousands of times a frame.
            state.length = s.Number("length", 1, 0.001f, 1e6f, "a clip length in seconds of at least 0.001");
            state.loop = s.Bool("loop", false);
            // A speed of 0 is allowed and holds the state at the time it was entered.
            state.speed = s.Number("speed", 1, 0, 1000, "a speed of at least 0");
            // Left empty when not given; GetCurrentState then reports the state's name as the
            // pose.
            state.pose = s.Text("pose", false);
            if (const Json* rm = s.Find("rootMotion")) {
                // Shape and types are checked before any number is read, so the loop below can
                // index the three entries freely.
                if (!rm->is_array() || rm->size() != 3 || !(*rm)[0].is_number() || !(*rm)[1].is_number() ||
                    !(*rm)[2].is_number())
                    throw Refusal(s.Path("rootMotion"), "expected three numbers [x, y, z]", *rm);
                for (std::size_t k = 0; k < 3; ++k) {
                    const double v = (*rm)[k].get<double>();
                    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX)
                        throw Refusal(Index(s.Path("rootMotion"), k),
                                      "expected a number within the range of a float", (*rm)[k]);
                    state.rootMotion[static_cast<int>(k)] = static_cast<float>(v);
                }
            }
            if (const Json* events = s.Array("events"))
                for (std::size_t e = 0; e < events->size(); ++e)
                    state.events.push_back(Event((*events)[e], Index(s.Path("events"), e), state.length));
            // FireEvents stops a pass at the first event that is too late, so the list must be in
            // time order. The stable sort keeps events at the same time in file order, which is
            // the order they are called in.
            std::stable_sort(
                state.events.begin(), state.events.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            // The result is dropped: asking for the key marks it as known, so WarnUnknown does not
            // report it.
            s.Find("transitions");  // read in the second pass
            s.WarnUnknown();
            layer.states.push_back(std::move(state));
        }
        // Without the key the first state is the default. An empty text is refused, since no state
        // can have an empty name.
        const std::string def = f.Text("defaultState", false, layer.states[0].name);
        layer.defaultState = layer.FindState(def);
        if (layer.defaultState < 0)
            throw Refusal(f.Path("defaultState"), "expected the name of a state of this layer");
        f.Find("anyState");
        f.WarnUnknown();
        return layer;
    }

    // Second pass over a layer, run once every layer has been through LayerShape. That pass has
    // proved "states" to be a list of objects and added one state per entry in order, so index i
    // means the same state in the JSON and in layer.states.
    void LayerLinks(const Json& j, const std::string& path, const AnimatorController& c,
                    AnimatorLayer& layer) {
        const Json& states = j.at("states");
        for (std::size_t i = 0; i < states.size(); ++i) {
            const std::string sp = Index(Join(path, "states"), i);
            // Looked up directly instead of through a second Fields, which would report the
            // state's other keys as unknown.
            auto it = states[i].find("transitions");
            if (it == states[i].end()) continue;
            if (!it->is_array()) throw Refusal(Join(sp, "transitions"), "expected a list", *it);
            for (std::size_t t = 0; t < it->size(); ++t)
                layer.states[i].transitions.push_back(
                    Transition((*it)[t], Index(Join(sp, "transitions"), t), c, layer, false));
        }
        auto any = j.find("anyState");
        if (any == j.end()) return;
        if (!any->is_array()) throw Refusal(Join(path, "anyState"), "expected a list", *any);
        for (std::size_t t = 0; t < any->size(); ++t)
            layer.anyState.push_back(Transition((*any)[t], Index(Join(path, "anyState"), t), c, layer, true));
    }

    AnimatorTransition Transition(const Json& j, const std::string& path, const AnimatorController& c,
                                  const AnimatorLayer& layer, bool fromAny) {
        Fields f(j, path, source_);
        AnimatorTransition t;
        // The target is searched for in this layer alone, so a transition cannot lead to another
        // layer.
        t.to = layer.FindState(f.Text("to", true));
        if (t.to < 0) throw Refusal(f.Path("to"), "expected the name of a state of this layer");
        // The fallback of -1 lies outside the accepted range on purpose: Holds reads a negative
        // value as "no exit time", and a file can say so just by leaving the key out.
        t.exitTime = f.Number("exitTime", -1, 0, 1e6f, "a normalised exit time of at least 0");
        // On a state's own transition the key is not asked for, so writing it there brings the
        // unknown-key warning.
        if (fromAny) t.canTransitionToSelf = f.Bool("canTransitionToSelf", false);
        if (const Json* conds = f.Array("conditions")) {
            for (std::size_t i = 0; i < conds->size(); ++i) {
                Fields cf((*conds)[i], Index(f.Path("conditions"), i), source_);
                AnimatorCondition cond;
                const std::string name = cf.Text("parameter", true);
                cond.parameter = c.FindParameter(name);
                if (cond.parameter < 0)
                    throw Refusal(cf.Path("parameter"), "expected the name of a parameter");
                const AnimatorParameterType type = c.parameters[cond.parameter].type;
                // The default mode suits ints, bools and triggers. A float condition must name its
                // mode, because the "if" it would get here does not pass ModeFits.
                const std::string mode =
                    cf.Text("mode", false, type == AnimatorParameterType::Int ? "equals" : "if");
                cond.mode = Mode(mode, cf.Path("mode"));
                if (!ModeFits(cond.mode, type))
                    throw Refusal(cf.Path("mode"), "expected a mode that fits the parameter's type");
                // Read for every mode, though Holds ignores it for "if" and "ifNot".
                cond.threshold = cf.Number("threshold", 0, -1e30f, 1e30f, "a number");
                cf.WarnUnknown();
                t.conditions.push_back(cond);
            }
        }
        // Without either, the transition would fire every frame and the state would never play.
        if (t.conditions.empty() && t.exitTime < 0)
            throw Refusal(path, "expected conditions or an exit time");
        f.WarnUnknown();
        return t;
    }

    // Needs the state's clip length, so the state must have read that first; it is the upper limit
    // for the event's time.
    AnimationEvent Event(const Json& j, const std::string& path, float length) {
        Fields f(j, path, source_);
        AnimationEvent e;
        e.time = f.Number("time", 0, 0, length, "a time in seconds within the clip's length");
        e.method = f.Text("method", true);
        if (e.method.empty()) throw Refusal(f.Path("method"), "expected a method name");
        if (const Json* a = f.Find("arg")) {
            // The first kind that fits decides the type the method receives: true gives a bool, 3
            // an int, 0.5 a float. A whole number too large for an int, such as 3000000000, falls
            // through to float.
            if (a->is_boolean()) e.arg = a->get<bool>();
            else if (a->is_number_integer() && std::fabs(a->get<double>()) <= 2147483647.0)
                e.arg = static_cast<int>(a->get<std::int64_t>());
            else if (a->is_number() && std::isfinite(a->get<double>()) &&
                     std::fabs(a->get<double>()) <= FLT_MAX)
                e.arg = static_cast<float>(a->get<double>());
            else if (a->is_string()) e.arg = a->get<std::string>();
            else
                throw Refusal(
                    f.Path("arg"),
                    "expected a bool, a whole number, a number within the range of a float or a text", *a);
        }
        f.WarnUnknown();
        return e;
    }

    const std::string& source_;
};

}  // namespace

// Returns the position in the list, or -1. The parser uses it both to resolve names and, before
// adding a state, to find duplicates, so names are unique within a layer.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// The index returned is also the one Animator uses for values_, so the order of the parameters
// must not change once an animator runs the controller.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view name) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text,
                                                                    const std::string& sourceName) {
    // The static cast fits because ReadJson creates nothing but an AnimatorController; a null
    // result stays null.
    return std::static_pointer_cast<const AnimatorController>(
        data::ReadJsonText(text, sourceName, &AnimatorController::ReadJson));
}

// Reports a Refusal through the reader and returns null. Other exception types are not caught here
// and pass on to the caller.
std::shared_ptr<Asset> AnimatorController::ReadJson(const data::Json& json, data::Reader& reader) {
    try {
        Parser parser(reader.file());
        return parser.Controller(json);
    } catch (const Refusal& r) {
        reader.Fail(r.path, r.what());
    }
    return nullptr;
}

// Callers must be ready for null; Animator::OnCreate then logs the failure and goes on without a
// controller.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& resourcePath) {
    return Resources::Load<AnimatorController>(resourcePath);
}

}  // namespace platform

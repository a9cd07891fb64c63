// Event bindings: calls that data files wire to a button's click or a tween's
// completion. Each names a target object, a component type on it, a method of
// that type and an optional argument; all are checked when the file loads.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/core/Object.h"

namespace bw {

class GameObject;

enum class BindingArgKind { None, Int, Float, String, Bool };
using BindingArg = std::variant<std::monostate, int, float, std::string, bool>;

struct EventBinding {
    Ref<GameObject> Target;    // object carrying the component
    std::string ComponentType; // registered type name
    std::string Method;        // registered method name
    BindingArg Arg;            // argument, matching the method's kind
};

struct EventList {
    std::vector<EventBinding> Bindings;

    // Calls every binding in order. A binding whose target is gone is skipped.
    void Invoke() const;
    bool Empty() const { return Bindings.empty(); }
};

} // namespace bw

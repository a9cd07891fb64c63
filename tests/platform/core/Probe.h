// Test components: Probe records its callbacks into a shared journal; Linker
// holds references so copies and bindings can be checked.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {

// Gives tests components whose callbacks can be observed from outside: each one appends a label
// and an event name to a single process-wide list, which a test then searches or counts.
// Registration publishes both components under string names, so scene JSON can create them, set
// their fields and bind events to Poke. The list is a function-local static that outlives a single
// test, so the fixture empties it whenever it registers its types.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Component {
public:
    std::string Label = "p";
    int Value = 0;
    void OnCreate() override { Journal().push_back(Label + ".create"); }
    void OnStart() override { Journal().push_back(Label + ".start"); }
    void OnUpdate() override { Journal().push_back(Label + ".update"); }
    void OnDestroy() override { Journal().push_back(Label + ".destroy"); }
    void Poke() { Journal().push_back(Label + ".poke"); }
    // The argument follows the name with no separator: PokeInt(3) on a default probe records
    // "p.poke3".
    void PokeInt(int v) { Journal().push_back(Label + ".poke" + std::to_string(v)); }
};

class Linker : public Component {
public:
    Ref<GameObject> Other;
    Ref<Probe> OtherProbe;
    std::vector<Ref<GameObject>> Many;
    EventList OnFire;
    float Speed = 1;
    Vec3 Offset{0.0f};
    Color Tint{1.0f};
};

// These strings are what scene files must spell, as in "type": "Probe" or "method": "Poke".
inline void RegisterProbeTypes() {
    Registry::Global()
        .Component<Probe>("Probe")
        .Field("Label", &Probe::Label)
        .Field("Value", &Probe::Value)
        .Method("Poke", &Probe::Poke)
        .Method("PokeInt", &Probe::PokeInt);
    Registry::Global()
        .Component<Linker>("Linker")
        .Field("Other", &Linker::Other)
        .Field("OtherProbe", &Linker::OtherProbe)
        .Field("Many", &Linker::Many)
        .Field("OnFire", &Linker::OnFire)
        .Field("Speed", &Linker::Speed)
        .Field("Offset", &Linker::Offset)
        .Field("Tint", &Linker::Tint);
}

// A headless engine with the core types and the probes registered, journal emptied.
class ProbeFixture : public EngineFixture {
protected:
    void RegisterTypes() override {
        RegisterTweenTypes();
        RegisterProbeTypes();
        Journal().clear();
    }
};

} // namespace bw::testing

// PhysicsFixture: a headless engine with the physics components registered and
// a PhysicsWorld added, over a scratch assets folder. ContactProbe records the
// contact callbacks its object receives, step by step, and can run an action on
// a callback (to remove things mid-callback).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/physics/Physics.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {

struct ContactLog {
    std::string Kind;     // "enter", "stay" or "collision"
    std::string Receiver; // the object whose probe heard it
    std::string Other;    // the other collider's object
    bool OtherHasBody = false;
    int64_t Step = 0; // physics step count when it was heard
};

inline std::vector<ContactLog>& Contacts() {
    static std::vector<ContactLog> log;
    return log;
}

class ContactProbe : public Component {
public:
    std::function<void(const std::string& kind, const Contact&)> Action;

    void OnTriggerEnter(const Contact& c) override { Hear("enter", c); }
    void OnTriggerStay(const Contact& c) override { Hear("stay", c); }
    void OnCollisionEnter(const Contact& c) override { Hear("collision", c); }

private:
    void Hear(const std::string& kind, const Contact& c) {
        PhysicsWorld* w = Engine::Get().GetSystem<PhysicsWorld>();
        Contacts().push_back({kind, Name(), c.Object ? c.Object->Name : "?", bool(c.Body), w ? w->StepCount() : -1});
        if (Action) Action(kind, c);
    }
};

class PhysicsFixture : public EngineFixture {
protected:
    void RegisterTypes() override {
        RegisterTweenTypes();
        RegisterPhysicsTypes();
        Registry::Global().Component<ContactProbe>("ContactProbe");
        Contacts().clear();
    }

    // The engine with its physics world (created on first use).
    PhysicsWorld& World() {
        Engine& e = E();
        if (!e.GetSystem<PhysicsWorld>()) e.AddSystem(std::make_unique<PhysicsWorld>(e));
        return *e.GetSystem<PhysicsWorld>();
    }
    // Loads a scene with the world in place; frames last `frame` seconds and the
    // fixed step is `fixed` seconds.
    Scene* LoadWith(const std::string& scene, double frame = 0.02, float fixed = 0.02f) {
        World();
        Backend().SetFrameTime(frame);
        E().GetTime().FixedDeltaTime = fixed;
        return Load(scene);
    }
    GameObject* Obj(const std::string& name) {
        GameObject* o = E().Find(name);
        EXPECT_NE(o, nullptr) << "no active object " << name;
        return o;
    }
    template <class T>
    T* Get(const std::string& name) {
        GameObject* o = Obj(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Contacts heard by one object, of one kind ("" for every kind).
    static int Count(const std::string& receiver, const std::string& kind = "") {
        int n = 0;
        for (const ContactLog& c : Contacts()) n += c.Receiver == receiver && (kind.empty() || c.Kind == kind);
        return n;
    }
    static std::vector<std::string> Kinds(const std::string& receiver) {
        std::vector<std::string> out;
        for (const ContactLog& c : Contacts())
            if (c.Receiver == receiver) out.push_back(c.Kind);
        return out;
    }
};

// The text of a glTF file holding one mesh (named name) with these positions.
std::string GltfWithPositions(const std::vector<Vec3>& points, const std::string& name = "Mesh");
// The corners of an axis-aligned box of half extents h.
std::vector<Vec3> BoxCorners(Vec3 h);

} // namespace bw::testing

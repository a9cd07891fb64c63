/*
 * Feeds the loaded scenes, then the run state, wheel and clock, through one Hasher in a fixed
 * order. That order is part of the result: adding, dropping or moving a call changes the
 * fingerprints, so they no longer match any made before. RunHash folds such frame values into one
 * for a whole run.
 */
#include "app/StateHash.h"

#include <bit>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/core/Engine.h"
#include "platform/ui/Slider.h"

namespace bw::app {
namespace {

// A word-at-a-time mix (the 64-bit multiply-rotate of the xxHash family):
// order-sensitive, and far quicker than a byte loop over a thousand objects a frame.
class Hasher {
public:
    // A zero word still changes the state, through the rotation and multiplication, so runs of
    // zeros count.
    void Word(uint64_t w) {
        _h ^= w * 0x9e3779b97f4a7c15ULL;
        _h = std::rotl(_h, 31) * 0xc2b2ae3d27d4eb4fULL;
    }
    // The bits through memcpy: the browser build's standard library has no std::bit_cast.
    void Float(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Word(bits);
    }
    void Double(double d) {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        Word(bits);
    }
    void Vec(Vec3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Text(std::string_view s) {
        // The length goes first, so "ab" then "c" differs from "a" then "bc". Bytes are packed
        // eight to a word, and a shorter tail goes in as it is: "abc" ends as 0x616263.
        Word(s.size());
        uint64_t w = 0;
        int n = 0;
        for (unsigned char c : s) {
            w = (w << 8) | c;
            if (++n == 8) {
                Word(w);
                w = 0;
                n = 0;
            }
        }
        if (n) Word(w);
    }
    uint64_t Value() const {
        // Works on a copy, so reading the value does not disturb further hashing.
        uint64_t h = _h; // final avalanche (murmur3's)
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

private:
    uint64_t _h = 0xcbf29ce484222325ULL;
};

void HashObject(Hasher& h, const GameObject& o) {
    h.Text(o.Name);
    h.Word(o.ActiveSelf());
    const Transform& t = o.GetTransform();
    h.Vec(t.LocalPosition());
    Quat q = t.LocalRotation();
    h.Float(q.x);
    h.Float(q.y);
    h.Float(q.z);
    h.Float(q.w);
    h.Vec(t.LocalScale());
    // The child count marks the nesting: without it, A holding B and C would hash like A holding B
    // which holds C.
    h.Word(uint64_t(o.ChildCount()));
    for (int i = 0; i < o.ChildCount(); ++i) HashObject(h, *o.Child(i));
}

} // namespace

uint64_t GameStateHash(Engine& engine) {
    using bladewheel::StartGame;
    Hasher h;
    for (int s = 0; s < engine.SceneCount(); ++s) {
        const Scene* scene = engine.GetSceneAt(s);
        if (!scene || !scene->IsLoaded()) continue;
        h.Text(scene->Name());
        h.Word(uint64_t(scene->RootCount()));
        for (int r = 0; r < scene->RootCount(); ++r) HashObject(h, *scene->Root(r));
    }
    h.Word(uint64_t(StartGame::Mode));
    // Through uint32_t a negative number is not sign-extended: -1 goes in as 0xffffffff.
    h.Word(uint64_t(uint32_t(StartGame::Score)));
    h.Word(uint64_t(uint32_t(StartGame::CurrentMultiplier())));
    h.Word(StartGame::Retryed);
    const Slider* meter = StartGame::BonusSlider();
    // With no meter -1 goes in, which keeps that state apart from a meter at 0.
    h.Float(meter ? meter->Value() : -1.0f);
    const GameObject* wheel = engine.Find("Wheel");
    const bladewheel::WheelHandler* handler = wheel ? wheel->GetComponent<bladewheel::WheelHandler>() : nullptr;
    h.Float(handler ? handler->WheelSpeed : 0.0f);
    h.Float(handler ? handler->Elapsed() : -1.0f);
    const Time& time = engine.GetTime();
    h.Float(time.TimeScale);
    h.Float(time.FixedDeltaTime);
    h.Double(time.GameClock);
    return h.Value();
}

void RunHash::Add(uint64_t frameHash) {
    // The rotation and multiplication make the order of frames count. The added constant keeps the
    // value from sticking at zero when it equals the frame's hash and the xor cancels out.
    _value = std::rotl(_value ^ frameHash, 27) * 0x9e3779b97f4a7c15ULL + 0x165667b19e3779f9ULL;
    ++_frames;
}

std::string FormatHash(uint64_t hash) { return fmt::format("{:016x}", hash); }

} // namespace bw::app

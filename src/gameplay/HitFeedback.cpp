#include "gameplay/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenComponent.h"

namespace bladewheel {
namespace {

bw::Engine& E() { return bw::Engine::Get(); }

// A number in [0, 1) from a hit and a chip: the same hit always throws its
// chips the same way, and the game's own random sequence is left alone.
float Scatter(int hit, int chip, int channel) {
    uint32_t x = uint32_t(hit) * 0x9E3779B1u ^ uint32_t(chip) * 0x85EBCA77u ^ uint32_t(channel) * 0xC2B2AE3Du;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return float(x >> 8) / float(1u << 24);
}

// A renderer's material made its own, so tinting or fading it touches nothing else.
std::shared_ptr<bw::Material> OwnMaterial(bw::GameObject& object) {
    auto* r = object.GetComponent<bw::MeshRenderer>();
    if (!r || !r->GetMaterial()) return nullptr;
    std::shared_ptr<bw::Material> own = r->GetMaterial()->Clone();
    r->SetMaterial(own);
    return own;
}

} // namespace

void HitFeedback::OnStart() {
    _audio = GetGameObject()->GetComponent<bw::AudioSource>();
    if (bw::GameObject* kick = Kick.Get()) _kick = kick->GetComponent<bw::TweenComponent>();
    if (!_kick) bw::Log::Warning("HitFeedback: no Kick object with a tween; the wheel will not kick");
    if (bw::GameObject* flash = Flash.Get()) {
        _flashMaterial = OwnMaterial(*flash);
        flash->SetActive(false);
    }
    _chips.clear();
    if (bw::GameObject* chips = Chips.Get())
        for (int i = 0; i < chips->ChildCount(); ++i) {
            bw::GameObject* c = chips->Child(i);
            _chips.push_back({.Object = c, .Material = OwnMaterial(*c), .Size = c->GetTransform().LocalScale().x});
            c->SetActive(false);
        }
}

void HitFeedback::Hit(bw::Vec3 point) {
    ++_hits;
    if (bw::TweenComponent* kick = _kick.Get()) kick->RestartId("kick");
    if (bw::AudioSource* a = _audio.Get(); a && StickClip) a->PlayOneShot(StickClip);

    // The flash sits just in front of the wheel's face, where the blade went in.
    if (bw::GameObject* flash = Flash.Get()) {
        flash->GetTransform().SetPosition(point + bw::Vec3(0.0f, 0.0f, 0.18f));
        flash->SetActive(true);
        _flashAge = 0.0f;
        StepFlash(0.0f);
    }

    // Chips fly out of the rim, away from the wheel's centre, fanned to both
    // sides and towards the player.
    bw::Vec3 centre = GetTransform().Position();
    bw::Vec2 out(point.x - centre.x, point.y - centre.y);
    out = glm::length(out) > 1e-4f ? glm::normalize(out) : bw::Vec2(0.0f, -1.0f);
    TintChips();
    for (size_t i = 0; i < _chips.size(); ++i) {
        Chip& c = _chips[i];
        bw::GameObject* o = c.Object.Get();
        if (!o) continue;
        const int k = int(i);
        float angle = (Scatter(_hits, k, 0) * 2.0f - 1.0f) * 1.2f; // radians either side of straight out
        float speed = ChipSpeed * (0.7f + 0.6f * Scatter(_hits, k, 1));
        bw::Vec2 dir(out.x * std::cos(angle) - out.y * std::sin(angle),
                     out.x * std::sin(angle) + out.y * std::cos(angle));
        c.Velocity = bw::Vec3(dir * speed, 0.6f + 1.2f * Scatter(_hits, k, 2));
        c.Spin =
            bw::Vec3(Scatter(_hits, k, 3) - 0.5f, Scatter(_hits, k, 4) - 0.5f, Scatter(_hits, k, 5) - 0.5f) * 1400.0f;
        o->GetTransform().SetPosition(point + bw::Vec3(0.0f, 0.0f, 0.1f));
        o->GetTransform().SetLocalScale(bw::Vec3(c.Size));
        o->SetActive(true);
    }
    _chipAge = _chips.empty() ? -1.0f : 0.0f;
}

void HitFeedback::TintChips() {
    auto* wheel = GetGameObject()->GetComponent<bw::MeshRenderer>();
    bw::Material* skin = wheel ? wheel->GetMaterial().get() : nullptr;
    static constexpr const char* WheelColours[] = {"_ColorR", "_ColorG", "_ColorB"};
    for (size_t i = 0; i < _chips.size(); ++i)
        if (_chips[i].Material && skin && skin->HasProperty(WheelColours[i % 3]))
            _chips[i].Material->SetColor("_Color", skin->GetColor(WheelColours[i % 3]));
}

void HitFeedback::OnUpdate() {
    float dt = E().GetTime().DeltaTime;
    if (_flashAge >= 0.0f) StepFlash(dt);
    if (_chipAge >= 0.0f) StepChips(dt);
}

void HitFeedback::StepFlash(float dt) {
    bw::GameObject* flash = Flash.Get();
    if (!flash) return;
    _flashAge += dt;
    float t = _flashAge / std::max(FlashTime, 1e-3f);
    if (t >= 1.0f) {
        flash->SetActive(false);
        _flashAge = -1.0f;
        return;
    }
    // Bursts out fast and fades as it grows.
    float grow = 1.0f - (1.0f - t) * (1.0f - t);
    flash->GetTransform().SetLocalScale(bw::Vec3(FlashSize * (0.35f + 0.65f * grow)));
    if (_flashMaterial) {
        bw::Color c = _flashMaterial->GetColor("_Color");
        c.a = 1.0f - t;
        _flashMaterial->SetColor("_Color", c);
    }
}

void HitFeedback::StepChips(float dt) {
    _chipAge += dt;
    const bool over = _chipAge >= ChipTime;
    const float t = std::clamp(_chipAge / std::max(ChipTime, 1e-3f), 0.0f, 1.0f);
    // Full size for the first half of the flight, then shrinking away.
    const float shrink = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
    for (Chip& c : _chips) {
        bw::GameObject* o = c.Object.Get();
        if (!o) continue;
        if (over) {
            o->SetActive(false);
            continue;
        }
        bw::Transform& tr = o->GetTransform();
        c.Velocity.y -= Gravity * dt;
        tr.SetPosition(tr.Position() + c.Velocity * dt);
        tr.SetLocalRotation(bw::QuatFromEuler(c.Spin * dt) * tr.LocalRotation());
        tr.SetLocalScale(bw::Vec3(c.Size * shrink));
    }
    if (over) _chipAge = -1.0f;
}

} // namespace bladewheel

/*
 * Copies the stored comfort options into the engine's accessibility values, then carries them on
 * to the mixer, the knives' shared material and the wheel. Each of these three is skipped when
 * absent, so the function can run before a scene holds a wheel. The accessibility values come
 * first because the wheel step reads the contrast back from the engine.
 */
#include "frontend/ComfortSettings.h"

#include <filesystem>

#include "frontend/MixerLevels.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

void ApplyComfortSettings(bw::Engine& engine) {
    bw::Accessibility& a = engine.GetAccessibility();
    a.ReducedMotion = StoredSettings::ReducedMotion(engine.GetBackend().PrefersReducedMotion());
    a.HighContrast = StoredSettings::HighContrast();
    // Percent to factor: a stored 125 gives 1.25.
    a.TextScale = float(StoredSettings::TextSize()) / 100.0f;
    a.ScanInterval = StoredSettings::OneSwitch() ? OneSwitchScanSeconds : 0.0f;
    if (auto* audio = engine.GetSystem<bw::AudioSystem>()) ApplyStoredLevels(audio->Mixer());
    // Every knife shares one material: a bright rim around each, in high contrast.
    std::error_code ec;
    // With the error code passed in, a failed file check yields false instead of throwing.
    if (std::filesystem::is_regular_file(engine.Def().AssetsRoot / KnifeMaterial, ec))
        if (auto knife = engine.GetAssets().Load<bw::Material>(KnifeMaterial)) {
            knife.Value()->SetFloat("_OutlineWidth", a.HighContrast ? HighContrastKnifeRim : 0.0f);
            knife.Value()->SetColor("_OutlineColor", bw::Color(1.0f, 0.95f, 0.3f, 1.0f));
        }
    if (bw::GameObject* wheel = engine.Find("Wheel"))
        if (auto* renderer = wheel->GetComponent<bw::MeshRenderer>())
            if (std::shared_ptr<bw::Material> m = renderer->GetMaterial()) ApplyWheelContrast(*m);
}

void ApplyWheelContrast(bw::Material& wheelMaterial) {
    // Without an engine the contrast counts as off, and the wheel gets 0.
    const bool high = bw::Engine::Exists() && bw::Engine::Get().GetAccessibility().HighContrast;
    wheelMaterial.SetFloat("_Darken", high ? HighContrastWheelDarken : 0.0f);
}

} // namespace bladewheel

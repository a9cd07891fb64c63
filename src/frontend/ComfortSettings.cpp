#include "frontend/ComfortSettings.h"

#include "frontend/MixerLevels.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

void ApplyComfortSettings(bw::Engine& engine) {
    bw::Accessibility& a = engine.GetAccessibility();
    a.ReducedMotion = StoredSettings::ReducedMotion(engine.GetBackend().PrefersReducedMotion());
    a.HighContrast = StoredSettings::HighContrast();
    a.TextScale = float(StoredSettings::TextSize()) / 100.0f;
    a.ScanInterval = StoredSettings::OneSwitch() ? OneSwitchScanSeconds : 0.0f;
    if (auto* audio = engine.GetSystem<bw::AudioSystem>()) ApplyStoredLevels(audio->Mixer());
}

} // namespace bladewheel

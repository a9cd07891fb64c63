#include "gameplay/KnifePool.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

void KnifePool::Setup(const bw::Ref<bw::GameObject>& fab) {
    // Copies of the previous fill that were never handed out would lie hidden
    // for the rest of the scene's life: destroy them.
    for (size_t i = size_t(std::max(Index, 0)); i < Knives.size(); ++i)
        if (bw::GameObject* k = Knives[i].Get()) E().Destroy(k);
    Index = 0;
    _fab = fab;
    Knives.clear();
    bw::GameObject* source = fab.Get();
    if (!source) return;
    // Each copy is hidden from the start: the same as copying and then hiding
    // it, without building and tearing down its physics 512 times.
    for (int i = 0; i < Max; ++i) Knives.emplace_back(E().Instantiate(*source, nullptr, false));
}

bw::GameObject* KnifePool::Get() {
    // Past the fill, or from a pool never filled (no knife template was chosen):
    // a fresh copy of the template, or nothing when there is none.
    if (Index >= Max || size_t(std::max(Index, 0)) >= Knives.size()) {
        bw::GameObject* source = _fab.Get();
        if (!source) {
            bw::Log::Warning("KnifePool: no knife template to hand out a knife from");
            return nullptr;
        }
        return E().Instantiate(*source);
    }
    bw::GameObject* k = Knives[size_t(Index)].Get();
    if (k) k->SetActive(true);
    Index += 1;
    return k;
}

} // namespace bladewheel

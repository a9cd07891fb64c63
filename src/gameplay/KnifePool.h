// KnifePool: the knives a run throws, copied from the chosen knife's template
// ahead of time (Max of them, hidden) so that a throw only shows the next one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"

namespace bladewheel {

class KnifePool {
public:
    static constexpr int Max = 512;
    std::vector<bw::Ref<bw::GameObject>> Knives;
    int32_t Index = 0;

    KnifePool() { Knives.reserve(Max); }
    // Fills the pool with Max fresh, inactive copies of fab; the copies of the
    // previous fill that were never handed out are destroyed.
    void Setup(const bw::Ref<bw::GameObject>& fab);
    // The next pooled knife, shown; past Max (or from a pool never filled), a new
    // copy as it comes from the template; null with a warning when there is none.
    bw::GameObject* Get();

private:
    bw::Ref<bw::GameObject> _fab;
};

} // namespace bladewheel

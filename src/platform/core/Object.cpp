#include "platform/core/Object.h"

#include <vector>

namespace bw {
namespace {

struct Slot {
    Object* Ptr = nullptr;
    uint32_t Gen = 0;
};

struct SlotTable {
    std::vector<Slot> Slots{Slot{}}; // slot 0 is never used
    std::vector<uint32_t> Free;
};

SlotTable& Table() {
    // Never destroyed: objects owned by other statics may outlive any exit order.
    static SlotTable* table = new SlotTable;
    return *table;
}

} // namespace

Object::Object() {
    SlotTable& t = Table();
    if (!t.Free.empty()) {
        _slot = t.Free.back();
        t.Free.pop_back();
    } else {
        _slot = uint32_t(t.Slots.size());
        t.Slots.push_back({});
    }
    Slot& s = t.Slots[_slot];
    s.Ptr = this;
    _gen = ++s.Gen;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    Slot& s = Table().Slots[_slot];
    s.Ptr = nullptr;
    ++s.Gen; // handles to this object now miss
    Table().Free.push_back(_slot);
}

Object* Object::Resolve(uint32_t slot, uint32_t gen) {
    const SlotTable& t = Table();
    if (slot >= t.Slots.size()) return nullptr;
    const Slot& s = t.Slots[slot];
    return s.Gen == gen ? s.Ptr : nullptr;
}

} // namespace bw

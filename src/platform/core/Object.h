// Object identity and handles.
// Every GameObject and Component is an Object with a slot in one process-wide
// table. A Ref<T> names a slot and its generation; once the object is destroyed
// the slot's generation moves on and every Ref to it reads as empty. Slots are
// never handed out twice with the same generation, so a Ref kept across scene
// reloads (or across engines in tests) can never reach a newer object.
// Main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace bw {

class Object {
public:
    Object();
    Object(const Object&); // a copy is a new object with a slot of its own
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    uint32_t SlotIndex() const { return _slot; }
    uint32_t SlotGeneration() const { return _gen; }

    // The live object in a slot, or null when the generation no longer matches.
    static Object* Resolve(uint32_t slot, uint32_t gen);

private:
    uint32_t _slot = 0;
    uint32_t _gen = 0;
};

// Thrown when code reaches through an empty Ref. The engine catches it around
// every component callback and logs it, as a missing reference is a content or
// game fault, not a reason to bring the game down.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A generation-checked handle to an Object of type T (GameObject or a Component).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) {
        if (target) {
            _slot = target->SlotIndex();
            _gen = target->SlotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The target, or null once it has been destroyed.
    T* Get() const {
        if (_gen == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(_slot, _gen));
    }
    // The target; throws MissingReference when it is gone (see above).
    T* operator->() const {
        T* t = Get();
        if (!t) throw MissingReference("reference to a missing or destroyed object");
        return t;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Empty() const { return Get() == nullptr; }
    void Reset() {
        _slot = 0;
        _gen = 0;
    }

    bool operator==(const Ref& o) const { return _slot == o._slot && _gen == o._gen; }
    bool operator==(const T* p) const { return Get() == p; }

    // The identity this handle was made from, even after the target is gone.
    uint32_t Slot() const { return _slot; }
    uint32_t Generation() const { return _gen; }

private:
    uint32_t _slot = 0;
    uint32_t _gen = 0;
};

} // namespace bw

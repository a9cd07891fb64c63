// DrawOffset ("DrawOffset"): draws the object named Target, and everything
// under it, shifted by this object's local position, without moving it:
// physics, the children's world placement and every rule of the game still see
// the real placement. A tween of this object's position (a punch) therefore
// gives a purely visual kick that can be switched off without changing a run.
//   { "name": "WheelKick", "components": [ { "type": "DrawOffset", "Target": "Wheel" } ] }
// The target is found by name when the component starts; it applies to the
// main view (not to 3D-in-UI previews).
#pragma once

#include <string>

#include "platform/core/GameObject.h"

namespace bw {

class DrawOffset : public Component {
public:
    std::string Target; // name of the object drawn shifted

    // The shift now, in world units: this object's local position.
    Vec3 Offset() const { return GetTransform().LocalPosition(); }
    // The object drawn shifted; null before start or once it is gone.
    GameObject* TargetObject() const { return _target.Get(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    static void Register();

private:
    Ref<GameObject> _target;
};

} // namespace bw

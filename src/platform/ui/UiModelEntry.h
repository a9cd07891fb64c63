// UiModelEntry ("UiModelEntry"): one off-screen entry of the 3D-in-UI
// renderer: a child of the container root ("UIModelRenderRoot") named
// "Render_" + the shown object's name, holding the shown object (moved under
// it, far from the scene, where no main camera reaches), the camera that
// frames it and the offscreen target it is drawn into. The entry removes
// itself once its shown object has been destroyed.
#pragma once

#include <memory>

#include "platform/core/GameObject.h"

namespace bw {

class RenderTarget;

class UiModelEntry : public Component {
public:
    Ref<GameObject> Target;                // the shown object
    Vec3 CameraPosition{0.0f, 0.0f, 5.0f}; // world metres, set when framed
    Quat CameraRotation{1, 0, 0, 0};
    float FieldOfView = 30.0f; // vertical, degrees
    float Near = 0.05f;        // metres
    float Far = 100.0f;        // metres

    // The offscreen image (made on first use; drawn only with a GL context).
    RenderTarget& Output();
    const std::shared_ptr<RenderTarget>& SharedOutput() {
        Output();
        return _output;
    }

    void OnUpdate() override;

    static void Register();

private:
    std::shared_ptr<RenderTarget> _output;
};

} // namespace bw

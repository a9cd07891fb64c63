// The paused frame's overlay as the UI draws it, for the pause tests.
#pragma once

#include <vector>

#include "app/PauseOverlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace bw::app {

// What the UI draws for the overlay's canvas at the engine's screen size: its
// quads' corners in pixels (y up, origin bottom-left), the veil's first, then
// the label's glyphs and the hint's. Empty when the overlay is not up.
struct OverlayDrawing {
    std::vector<UiVertex> Vertices;
    bool OnTop = false; // the last canvas drawn
};

inline OverlayDrawing DrawnOverlay(Engine& engine, const PauseOverlay& overlay) {
    OverlayDrawing out;
    UiSystem* ui = engine.GetSystem<UiSystem>();
    GameObject* canvasObject = overlay.CanvasObject();
    if (!ui || !canvasObject) return out;
    const Canvas* canvas = canvasObject->GetComponent<Canvas>();
    const std::vector<UiMesh>& meshes = ui->BuildMeshes(engine, engine.ScreenSize());
    const auto& canvases = ui->Tree().Canvases();
    for (size_t i = 0; i < canvases.size() && i < meshes.size(); ++i) {
        if (canvases[i].Root != canvas) continue;
        out.OnTop = i + 1 == canvases.size();
        for (UiVertex v : meshes[i].Vertices()) {
            v.Position *= canvases[i].Scale;
            out.Vertices.push_back(v);
        }
    }
    return out;
}

} // namespace bw::app

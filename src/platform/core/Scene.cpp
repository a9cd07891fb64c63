#include "platform/core/Scene.h"

namespace bw {

Scene::~Scene() {
    // Roots go last-first so that later objects, which may refer to earlier ones, go first.
    while (!_roots.empty()) _roots.pop_back();
}

std::vector<GameObject*> Scene::GetRootObjects() const {
    std::vector<GameObject*> out;
    out.reserve(_roots.size());
    for (auto& r : _roots) out.push_back(r.get());
    return out;
}

GameObject* Scene::AddRoot(std::unique_ptr<GameObject> obj) {
    GameObject* raw = obj.get();
    raw->_parent = nullptr;
    raw->SetSceneRecursive(this);
    _roots.push_back(std::move(obj));
    return raw;
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* obj) {
    for (auto it = _roots.begin(); it != _roots.end(); ++it) {
        if (it->get() == obj) {
            std::unique_ptr<GameObject> owned = std::move(*it);
            _roots.erase(it);
            return owned;
        }
    }
    return nullptr;
}

} // namespace bw

// Scene: a named set of root objects loaded from a scene file.
// The Engine owns scenes; a scene owns its root objects (and through them
// every object in it). Scenes are loaded and unloaded by the Engine only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace bw {

class Scene {
public:
    explicit Scene(std::string name, int handle) : _name(std::move(name)), _handle(handle) {}
    ~Scene();

    const std::string& Name() const { return _name; }
    int Handle() const { return _handle; }
    // Loaded: its objects run; false while being built or after unloading began.
    bool IsLoaded() const { return _loaded; }

    int RootCount() const { return int(_roots.size()); }
    GameObject* Root(int index) const { return _roots[size_t(index)].get(); }
    // The root objects in scene order (pointers valid for the current call).
    std::vector<GameObject*> GetRootObjects() const;

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string _name;
    int _handle;
    bool _loaded = false;
    std::vector<std::unique_ptr<GameObject>> _roots;

    GameObject* AddRoot(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> TakeRoot(GameObject* obj);
};

} // namespace bw

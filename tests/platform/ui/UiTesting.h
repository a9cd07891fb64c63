// Shared by the UI tests: a headless engine with the UI types and system, a
// component that records clicks, and small scene builders.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace bw::testing {

// Records the click bindings that reach it: "Hit" with the binding's argument.
class ClickLog : public Component {
public:
    static std::vector<int>& Hits() {
        static std::vector<int> hits;
        return hits;
    }
    void Hit(int id) { Hits().push_back(id); }
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class UiFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ClickLog::Hits().clear();
    }
    void RegisterTypes() override {
        RegisterTweenTypes();
        RegisterUiTypes();
        Registry::Global().Component<ClickLog>("ClickLog").Method("Hit", &ClickLog::Hit);
    }
    // The engine with the UI installed (headless: no renderer).
    Engine& Ui() {
        if (!_installed) {
            InstallUi(E());
            _installed = true;
        }
        return E();
    }
    // A tap: down in the next frame, up in the one after; runs both frames.
    void TapAt(Vec2 screen, int finger = 0) {
        Tap(screen, finger);
        Step(2);
    }

private:
    bool _installed = false;
};

// A button object for scene files: an Image and a Button whose click calls
// ClickLog.Hit(id) on the object with id "log".
inline std::string ButtonJson(const std::string& name, int id, const std::string& rect, const std::string& extra = "") {
    return R"({ "name": ")" + name + R"(", "components": [
        { "type": "RectTransform", )" +
           rect + R"( },
        { "type": "Image", "Color": "#808080" },
        { "type": "Button", )" +
           extra + R"("OnClick": [ { "target": "#log", "component": "ClickLog", "method": "Hit", "arg": )" +
           std::to_string(id) + R"( } ] } ] })";
}

} // namespace bw::testing

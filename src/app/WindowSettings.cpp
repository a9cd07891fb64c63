#include "app/WindowSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace bw::app {

WindowSettings LoadWindowSettings(const std::filesystem::path& file) {
    WindowSettings s;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return s;
    try {
        std::ifstream in(file);
        nlohmann::json j = nlohmann::json::parse(in);
        int w = j.at("width").get<int>(), h = j.at("height").get<int>();
        if (w < 200 || h < 200 || w > 16384 || h > 16384) throw std::out_of_range("window size out of range");
        s.Width = w;
        s.Height = h;
        s.Fullscreen = j.value("fullscreen", false);
    } catch (const std::exception& e) {
        Log::Warning("window settings " + file.string() + " ignored: " + e.what());
        return WindowSettings{};
    }
    return s;
}

bool SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& s) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << nlohmann::json{{"width", s.Width}, {"height", s.Height}, {"fullscreen", s.Fullscreen}}.dump(1) << "\n";
        out.flush();
        if (!out) {
            Log::Warning("cannot write window settings to " + tmp.string());
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        Log::Warning("cannot write window settings to " + file.string() + ": " + ec.message());
        return false;
    }
    return true;
}

} // namespace bw::app

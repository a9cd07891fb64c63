// Run: the real game on a headless engine, "main" loaded and the menu up,
// with helpers to start a run, throw through the real input path and read the
// analytics the game wrote.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/ui/Slider.h"
#include "support/GameFixture.h"

namespace bw::testing {

class Run : public GameFixture {
protected:
    using GameModeEnum = bladewheel::GameModeEnum;
    using StartGame = bladewheel::StartGame;

    void SetUp() override {
        GameFixture::SetUp();
        Game();
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil(
            [&] {
                return E().IsSceneLoaded("menu") && E().Find("Launcher") && Launcher_()->LaunchFab.Get() != nullptr;
            },
            20));
        Step(2);
    }
    bladewheel::Launcher* Launcher_() {
        GameObject* l = E().Find("Launcher");
        return l ? l->GetComponent<bladewheel::Launcher>() : nullptr;
    }
    bladewheel::WheelHandler* Wheel() { return E().Find("Wheel")->GetComponent<bladewheel::WheelHandler>(); }
    // Starts a run and waits out the start delay.
    void StartRun(bool stillWheel = false) {
        StartGame::StartGaming();
        if (stillWheel) Wheel()->WheelSpeed = 0;
        ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
        Step();
    }
    // Taps and waits until the ready knife is back.
    void Throw(int settleFrames = 20) {
        Tap();
        Step(settleFrames);
    }
    // Two knives into the same spot of a still wheel: the run fails.
    void FailRun() {
        StartRun(true);
        Throw();
        Throw();
        ASSERT_EQ(StartGame::Mode, GameModeEnum::Paused);
    }
    // Raises the multiplier to m, one full meter per frame.
    void RaiseMultiplierTo(int m) {
        while (StartGame::CurrentMultiplier() < m) {
            StartGame::BonusSlider()->SetValue(1.0f);
            Step();
        }
    }
    int StuckKnives() {
        int n = 0;
        GameObject* w = E().Find("Wheel");
        for (int i = 0; i < w->ChildCount(); ++i) n += w->Child(i)->Tag == "Knife";
        return n;
    }
    int RootsNamed(const std::string& name) {
        int n = 0;
        for (GameObject* r : E().GetSceneByName("main")->GetRootObjects()) n += r->Name == name;
        return n;
    }
    // The analytics events written so far, as "event level" ("first_interaction" alone).
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        std::ifstream f(_data.Path() / "analytics.jsonl");
        for (std::string line; std::getline(f, line);) {
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            std::string e = j.value("event", "?");
            if (j.contains("level")) e += " " + j.value("level", "?");
            out.push_back(e);
        }
        return out;
    }
};

} // namespace bw::testing

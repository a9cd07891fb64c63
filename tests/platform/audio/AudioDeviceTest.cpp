// The seam between the AudioSystem and the backend's output: the system plays
// through the device the backend brings, stops it before the mixer goes, and
// falls back to stepping the mixer with the clock when the backend has none,
// when the device will not start, or when the game turns the device off.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioDevice.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace bw {
namespace {

using namespace bw::testing;

// An output that renders one block of the mixer on each Advance, as a sound card's thread would.
class FakeDevice : public AudioDevice {
public:
    explicit FakeDevice(bool opens) : _opens(opens) {}
    bool Start(AudioMixer& mixer, int bufferFrames) override {
        ++Starts;
        if (!_opens) return false;
        Mixer = &mixer;
        Frames = bufferFrames;
        return true;
    }
    void Stop() override {
        ++Stops;
        Mixer = nullptr;
    }
    void Advance(double) override {
        if (!Mixer) return;
        Pulled.resize(size_t(2 * Frames));
        Mixer->Render(Pulled.data(), Frames);
    }
    int BufferFrames() const override { return Mixer ? Frames : 0; }

    AudioMixer* Mixer = nullptr;
    int Frames = 0;
    int Starts = 0;
    int Stops = 0;
    std::vector<float> Pulled;

private:
    bool _opens;
};

class DeviceBackend : public HeadlessBackend {
public:
    explicit DeviceBackend(FakeDevice& device) : _device(device) {}
    AudioDevice* GetAudioDevice() override { return &_device; }

private:
    FakeDevice& _device;
};

class AudioDeviceTest : public ::testing::Test {
protected:
    LogCapture _log;
    std::unique_ptr<Engine> MakeEngine(FakeDevice* device) {
        std::unique_ptr<Backend> backend;
        if (device) backend = std::make_unique<DeviceBackend>(*device);
        else backend = std::make_unique<HeadlessBackend>();
        return std::make_unique<Engine>(EngineDef{.AssetsRoot = _dir.Path(), .DataDir = {}}, std::move(backend));
    }
    TempDir _dir;
};

TEST_F(AudioDeviceTest, TheBackendsDevicePlaysTheMixerAndIsStoppedWithTheSystem) {
    FakeDevice device(true);
    {
        auto engine = MakeEngine(&device);
        auto audio = InstallAudio(*engine, AudioDef{.MixerFile = "", .BufferFrames = 256});
        ASSERT_TRUE(audio.Ok()) << audio.GetError().Message;
        EXPECT_TRUE((*audio)->HasDevice());
        EXPECT_EQ(device.Mixer, &(*audio)->Mixer());
        EXPECT_EQ(device.Frames, 256);
        auto clip = SineClip(440.0, 0.5f);
        (*audio)->Mixer().Play(clip, (*audio)->Mixer().Master(), 1.0f, true);
        engine->Frame();
        EXPECT_FALSE(Silent(device.Pulled)) << "the device pulled the mixer's sound";
        EXPECT_TRUE((*audio)->LastOutput().empty()) << "nothing is stepped beside a device";
        EXPECT_EQ(device.Stops, 0);
    }
    EXPECT_EQ(device.Stops, 1) << "the engine's end stops the device before the mixer goes";
}

TEST_F(AudioDeviceTest, WithoutAWorkingDeviceTheClockStepsTheMixer) {
    FakeDevice refusing(false);
    FakeDevice working(true);
    struct Case {
        const char* Name;
        FakeDevice* Device;
        bool OpenDevice;
        int Starts;
    } cases[] = {
        {"headless", nullptr, true, 0},
        {"the device will not start", &refusing, true, 1},
        {"the device is turned off", &working, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto engine = MakeEngine(c.Device);
        auto audio = InstallAudio(*engine, AudioDef{.MixerFile = "", .OpenDevice = c.OpenDevice});
        ASSERT_TRUE(audio.Ok());
        EXPECT_FALSE((*audio)->HasDevice());
        if (c.Device) {
            EXPECT_EQ(c.Device->Starts, c.Starts);
        }
        engine->Frame();
        EXPECT_EQ((*audio)->LastOutput().size(), 2u * 800u) << "a 60 Hz frame is 800 frames of sound";
        EXPECT_EQ((*audio)->RenderedFrames(), 800);
    }
    EXPECT_EQ(working.Stops, 0) << "a device that was never started is not stopped";
}

// A replay's run starts at the clocks it was recorded with, often many minutes after the
// engine's own start: the stepped mixer goes on from there, one frame's sound per frame,
// instead of mixing every second the clock jumped over.
TEST_F(AudioDeviceTest, AReplaysRecordedClocksDoNotMakeTheSteppedMixerCatchUp) {
    _dir.Write("scenes/empty.json", R"({ "objects": [] })");
    auto engine = MakeEngine(nullptr);
    auto audio = InstallAudio(*engine, AudioDef{.MixerFile = ""});
    ASSERT_TRUE(audio.Ok());
    engine->Frame();
    ASSERT_EQ((*audio)->RenderedFrames(), 800);
    engine->PlanSimulationStart(SimulationStart{.Seed = 7, .RealClock = 1800.0, .TargetFrameRate = 60});
    engine->LoadScene("empty", LoadMode::Single);
    for (int i = 0; i < 3; ++i) engine->Frame();
    EXPECT_NEAR(engine->GetTime().RealClock, 1800.0, 0.1) << "the run plays on from its recorded clock";
    EXPECT_LE((*audio)->LastOutput().size(), 2u * 800u) << "one frame's sound, not the half hour skipped";
    EXPECT_LE((*audio)->RenderedFrames(), 4 * 800);
}

} // namespace
} // namespace bw

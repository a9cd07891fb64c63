// Kills a process that saves in a loop at random moments and checks, after every kill,
// that the file is sound and holds every save the process saw succeed.
#include "platform/store/KeyValueStore.h"

#include "StoreTesting.h"
#include "support/LogCapture.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bw {
namespace {

constexpr int Rounds = 200;
constexpr int Slots = 7;

std::string Slot(int64_t counter) { return "slot " + std::to_string(counter % Slots); }

// The child: continues the counter where the file has it, saving each step, and reports
// each step whose save returned success on the pipe. Never returns.
[[noreturn]] void SaveForever(const std::filesystem::path& file, int ackFd) {
    auto store = KeyValueStore::Open(file);
    if (store->InMemory() || !store->MovedAside().empty()) _exit(10);
    int counter = store->GetInt("counter", 0);
    for (;;) {
        ++counter;
        store->SetInt("counter", counter);
        store->SetInt(Slot(counter), counter);
        if (!store->Save().Ok()) _exit(11);
        const int64_t ack = counter;
        if (write(ackFd, &ack, sizeof ack) != sizeof ack) _exit(12);
    }
}

TEST(KeyValueStoreFaultTest, EveryAcknowledgedSaveSurvivesSigkill) {
    testing::LogCapture log;
    testing::TempFolder folder;
    const std::filesystem::path file = folder / "store.db";
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> killAfterUs(0, 40000);
    int64_t acknowledged = 0;
    int killedWhileWriting = 0;

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(file, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with exit code " << WEXITSTATUS(status);

        int64_t ack = 0;
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) {
            EXPECT_GT(ack, acknowledged) << "acknowledgements must only grow";
            acknowledged = ack;
        }
        close(fds[0]);

        ASSERT_EQ(testing::IntegrityCheck(file), "ok");
        auto store = KeyValueStore::Open(file);
        ASSERT_FALSE(store->InMemory());
        ASSERT_TRUE(store->MovedAside().empty()) << "a killed writer must never look like damage";
        const int counter = store->GetInt("counter", 0);
        // The save after the last acknowledgement may or may not have landed; nothing before it may be lost.
        ASSERT_GE(counter, acknowledged);
        ASSERT_LE(counter, acknowledged + 1);
        killedWhileWriting += counter == acknowledged + 1;
        // Both keys of a save commit together.
        if (counter > 0) {
            ASSERT_EQ(store->GetInt(Slot(counter), -1), counter);
        }
        acknowledged = counter;
    }
    EXPECT_GT(acknowledged, Rounds) << "the children should have managed to save now and then";
    RecordProperty("saves", int(acknowledged));
    RecordProperty("killed_between_commit_and_ack", killedWhileWriting);
}

} // namespace
} // namespace bw

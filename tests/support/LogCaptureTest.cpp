// The log capture every test leans on: it keeps the lines while it lives and
// puts the log back as it was when it goes, also when the test inside failed.
#include "support/LogCapture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::testing {
namespace {

std::vector<std::string> SinkLines;
void Sink(Log::Level, std::string_view text) { SinkLines.emplace_back(text); }

std::vector<std::string> Texts(const std::vector<Log::Line>& lines) {
    std::vector<std::string> out;
    for (const Log::Line& l : lines) out.push_back(l.Text);
    return out;
}

// A test body that captures, logs and then fails fatally half-way.
void FailsWhileCapturing() {
    LogCapture capture;
    Log::Warning("inside");
    ASSERT_TRUE(capture.Contains("inside"));
    FAIL() << "failing here on purpose";
}

TEST(LogCapture, KeepsTheLinesAndClearsThemOnRequest) {
    LogCapture capture;
    Log::Info("one");
    Log::Error("two");
    EXPECT_EQ(Texts(capture.Lines()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(capture.Problems(), 1);
    EXPECT_TRUE(capture.Contains("one"));
    EXPECT_FALSE(capture.Contains("on")) << "a whole line, not a part";
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
    Log::Warning("three");
    EXPECT_EQ(Texts(capture.Lines()), (std::vector<std::string>{"three"}));
}

// Whatever the log was set to before (an enclosing capture with its lines, no
// echo, a raised echo level, a sink), a capture that ends with a failed test
// leaves it so.
TEST(LogCapture, PutsTheLogBackAsItWasEvenWhenTheTestInsideFails) {
    const Log::Routing original = Log::CurrentRouting();
    for (bool enclosing : {false, true}) {
        SCOPED_TRACE(enclosing ? "inside another capture" : "alone");
        Log::SetRouting(
            {.Echo = false, .EchoLevel = Log::Level::Error, .Extra = &Sink, .Capturing = enclosing, .Captured = {}});
        SinkLines.clear();
        Log::Info("before");

        EXPECT_FATAL_FAILURE(FailsWhileCapturing(), "failing here on purpose");

        const Log::Routing after = Log::CurrentRouting();
        EXPECT_FALSE(after.Echo);
        EXPECT_EQ(after.EchoLevel, Log::Level::Error);
        EXPECT_EQ(after.Extra, &Sink);
        EXPECT_EQ(after.Capturing, enclosing);
        EXPECT_EQ(Texts(after.Captured), enclosing ? std::vector<std::string>{"before"} : std::vector<std::string>{})
            << "the enclosing capture's lines, without the inner one's";
        EXPECT_EQ(SinkLines, (std::vector<std::string>{"before", "inside"})) << "the sink heard every line";
    }
    Log::SetRouting(original);
}

} // namespace
} // namespace bw::testing

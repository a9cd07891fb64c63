// LogCapture: while it lives, every log line is kept for the test to read (here
// or through Log::Captured and its kin), and stderr shows the lines only when
// BW_TEST_ECHO is set. When it goes, the log is put back exactly as it found it
// (echo, echo level, sink, an enclosing capture and the lines that one held),
// also when the test failed, skipped or left early through an ASSERT. One lives
// in every EngineFixture; a test of its own holds one as a member or a local.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace bw::testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Forgets the lines captured so far, for the next step of a test to count its own.
    void Clear();
    std::vector<Log::Line> Lines() const { return Log::Captured(); }
    // Number of captured warnings and errors.
    int Problems() const { return Log::CapturedProblems(); }
    // Whether some captured line is exactly text.
    bool Contains(std::string_view text) const { return Log::CapturedContains(text); }

private:
    Log::Routing _before;
};

} // namespace bw::testing

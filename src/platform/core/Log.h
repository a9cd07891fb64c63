// The message log: plain lines to stderr and to a log file, capturable by tests.
// Lines are written as given (the game's own texts, "Login ok", stand as they are);
// warnings and errors carry their level separately so tests can count them.
// Thread-safe: the audio and encoder threads may log too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bw::Log {

enum class Level { Info, Warning, Error };

struct Line {
    Level Lvl = Level::Info;
    std::string Text;
};

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

// Also append every line to this file (created with its folder); empty path stops it.
void SetFile(const std::filesystem::path& file);
// Echo lines to stderr (on by default; tests may turn it off).
void SetEcho(bool echo);
// The least level echoed to stderr (Info by default); the file and the capture keep every line.
void SetEchoLevel(Level least);
Level EchoLevel();
// Also hands every line to sink (null stops it): the browser's console, by level.
// Called under the log's lock, from whichever thread logs; it must not log itself.
using Sink = void (*)(Level level, std::string_view text);
void SetSink(Sink sink);

// Capture: from StartCapture on, lines are kept in memory until StopCapture.
void StartCapture();
void StopCapture();
std::vector<Line> Captured();
// Number of captured lines at Warning level or above.
int CapturedProblems();
// Whether some captured line equals text exactly.
bool CapturedContains(std::string_view text);

// Where lines go besides the file (echo, its level, the sink, the capture and its
// lines), taken as one value so that a caller that changes it can put it back.
struct Routing {
    bool Echo = true;
    Level EchoLevel = Level::Info;
    Sink Extra = nullptr;
    bool Capturing = false;
    std::vector<Line> Captured;
};
Routing CurrentRouting();
void SetRouting(Routing routing);

} // namespace bw::Log

// Writes a clip of compressed frames out as a looping GIF file, atomically: the bytes go to a
// temporary file in the target folder, are flushed to disk, and the file is renamed into place
// under a name that no existing file has. Runs on the encoder thread.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifEncodedFrame.h"

#include <ctime>
#include <deque>
#include <filesystem>
#include <string>

namespace bw {

struct GifFileContent {
    int Width = 0;                          // logical screen, pixels
    int Height = 0;                         // pixels
    int Fps = 15;                           // frames per second (delays alternate to keep the mean exact)
    const GifEncodedFrame* First = nullptr; // replaces Frames->front() when set (a whole first picture)
    const std::deque<GifEncodedFrame>* Frames = nullptr;
};

// The file stem for a clip shared at localTime: "bladewheel-YYYYMMDD-HHMMSS".
std::string GifFileStem(const std::tm& localTime);

// Writes content to folder/<stem>.gif (or <stem>-2.gif, ... when taken), creating the folder.
Result<std::filesystem::path> GifWriteFile(const GifFileContent& content, const std::filesystem::path& folder,
                                           const std::string& stem);

} // namespace bw

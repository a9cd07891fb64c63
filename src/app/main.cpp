// bladewheel: the program. Parses the command line, builds the engine with the
// right backend and systems, loads the first scene and runs the loop.
#include <cstdio>

#include "app/App.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    bw::app::ParseResult parsed = bw::app::ParseOptions(argc, argv);
    if (!parsed.Parsed) {
        std::fputs(parsed.Output.c_str(), parsed.ExitCode == 0 ? stdout : stderr);
        return parsed.ExitCode;
    }
    return bw::app::RunGame(*parsed.Parsed);
}

// bladewheel: the program. Parses the command line, builds the engine with the
// right backend and systems, loads the first scene and runs the loop.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/App.h"
#include "app/Options.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large blocks (the GIF quantiser's images of each captured frame, the driver's buffers,
    // decoded files) go back to the system when freed. Left to itself glibc raises both
    // thresholds to the largest block freed so far, and the heap then keeps freed and
    // fragmented megabytes resident for the whole game (about 2.5 MiB of the windowed peak).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    bw::app::ParseResult parsed = bw::app::ParseOptions(argc, argv);
    if (!parsed.Parsed) {
        std::fputs(parsed.Output.c_str(), parsed.ExitCode == 0 ? stdout : stderr);
        return parsed.ExitCode;
    }
    return bw::app::RunGame(*parsed.Parsed);
}

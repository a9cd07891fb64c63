// The command line: what is accepted, what is refused (exit status 2, the
// reason and a pointer to --help), and --version / --help (status 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace bw::app {
namespace {

// Builds an argument vector from a list of words, hands it to ParseOptions and checks the three
// parts of the answer: Parsed, ExitCode and Output. Parsed holds options only when the run should
// go on; help, version and refusals leave it empty and differ by exit status. The program name
// goes in first, before the pointers are collected, because inserting later could move the
// strings. The pointers borrow from args, so they hold only until this function returns.
ParseResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "bladewheel");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseOptions(int(argv.size()), argv.data());
}

// One command line that must be turned down. Args leaves out the program name, since Parse puts it
// in front.
struct Refused {
    const char* Name;
    std::vector<std::string> Args;
};

TEST(Options, RefusedOptionsExitTwoWithTheReasonAndAPointerToHelp) {
    // Each case should break one rule, so it brings along whatever its other options need: zero
    // runs comes with --bot, and a bad screenshot path with --frames. Otherwise the case would
    // still exit with 2, but for a different reason.
    const Refused cases[] = {
        {"unknown option", {"--fly"}},
        {"stray argument", {"extra"}},
        {"runs without bot", {"--runs", "3"}},
        {"screenshot without frames", {"--screenshot", "a.png"}},
        {"screenshot headless", {"--headless", "--frames", "3", "--screenshot", "a.png"}},
        {"width without height", {"--width", "800"}},
        {"height without width", {"--height", "800"}},
        {"non-numeric width", {"--width", "wide", "--height", "800"}},
        {"non-numeric frames", {"--frames", "ten"}},
        {"non-numeric seed", {"--seed", "abc"}},
        {"negative seed", {"--seed", "-4"}},
        {"non-numeric runs", {"--bot", "--runs", "x"}},
        {"width too small", {"--width", "10", "--height", "800"}},
        {"height too large", {"--width", "800", "--height", "99999"}},
        {"zero frames", {"--frames", "0"}},
        {"zero runs", {"--bot", "--runs", "0"}},
        {"missing value", {"--data-dir"}},
        {"assets folder missing", {"--assets", "/nonexistent/bladewheel-assets"}},
        {"flag given a nonsense value", {"--headless=sometimes"}},
        {"seed past 2^64 - 1", {"--seed", "18446744073709551616"}},
        {"seed far past 2^64", {"--seed", "99999999999999999999999"}},
        {"empty data folder", {"--data-dir", ""}},
        {"empty screenshot", {"--frames", "3", "--screenshot", ""}},
        {"screenshot onto a device", {"--frames", "3", "--screenshot", "/dev/null"}},
        {"screenshot onto a folder", {"--frames", "3", "--screenshot", "/tmp"}},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.Name);
        ParseResult r = Parse(c.Args);
        EXPECT_FALSE(r.Parsed);
        EXPECT_EQ(r.ExitCode, 2);
        // "bladewheel: <reason>", then where the usage is; not the usage itself.
        const size_t end = r.Output.find('\n');
        // Has to stop the test here: with no newline, end + 1 would wrap round to 0 and the checks
        // below would read the whole output as the second line.
        ASSERT_NE(end, std::string::npos) << r.Output;
        const std::string reason = r.Output.substr(0, end);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(reason.rfind("bladewheel: ", 0), 0u) << r.Output;
        // The prefix has 12 characters, so the line needs at least 16, which leaves four or more
        // for the reason.
        EXPECT_GT(reason.size(), std::string("bladewheel: ").size() + 3) << "no reason:\n" << r.Output;
        // Compares all the remaining text, so a reason that runs over two lines or a usage text
        // added after it fails too.
        EXPECT_EQ(r.Output.substr(end + 1), "Try 'bladewheel --help'.\n") << r.Output;
    }
}

TEST(Options, VersionAndHelpExitZero) {
    ParseResult version = Parse({"--version"});
    EXPECT_FALSE(version.Parsed);
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Output.rfind(std::string("bladewheel ") + BW_VERSION + "\nCopyright (C) ", 0), 0u)
        << version.Output;
    EXPECT_NE(version.Output.find("\nLicense MIT: "), std::string::npos) << version.Output;

    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        ParseResult help = Parse({flag});
        EXPECT_FALSE(help.Parsed);
        EXPECT_EQ(help.ExitCode, 0);
        for (const char* option : {"--fullscreen", "--width", "--height", "--data-dir", "--assets", "--seed",
                                   "--headless", "--frames", "--screenshot", "--bot", "--runs", "--version"})
            EXPECT_NE(help.Output.find(option), std::string::npos) << option;
        // The last line says where bugs go (man pages and packagers read it there).
        std::string last = help.Output.substr(0, help.Output.find_last_not_of('\n') + 1);
        // The line above has dropped the trailing newlines, so this keeps what follows the last
        // one left: "a\nb\n\n" becomes "a\nb", then "b". A text without a newline stays whole, as
        // npos + 1 is 0.
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last.rfind("Report bugs to: <https://", 0), 0u) << help.Output;
    }
}

TEST(Options, AcceptedOptionsAreRead) {
    ParseResult plain = Parse({});
    ASSERT_TRUE(plain.Parsed);
    EXPECT_FALSE(plain.Parsed->Headless);
    EXPECT_FALSE(plain.Parsed->Width);
    EXPECT_FALSE(plain.Parsed->SeedGiven);
    EXPECT_EQ(plain.Parsed->Frames, 0);

    // Options that depend on each other are given together, --frames with --screenshot and --bot
    // with --runs. The seed is 2^64 - 1, the largest 64-bit value and one below the first seed
    // refused above.
    ParseResult all =
        Parse({"--fullscreen", "--width", "800", "--height", "1200", "--data-dir", "/tmp/bw", "--seed",
               "18446744073709551615", "--frames", "20", "--screenshot", "shot.png", "--bot", "--runs", "4"});
    ASSERT_TRUE(all.Parsed) << all.Output;
    const Options& o = *all.Parsed;
    EXPECT_TRUE(o.Fullscreen);
    EXPECT_EQ(o.Width, 800);
    EXPECT_EQ(o.Height, 1200);
    EXPECT_EQ(o.DataDir, "/tmp/bw");
    EXPECT_TRUE(o.SeedGiven);
    EXPECT_EQ(o.Seed, 18446744073709551615ULL);
    EXPECT_EQ(o.Frames, 20);
    EXPECT_EQ(o.Screenshot, "shot.png");
    EXPECT_TRUE(o.Bot);
    EXPECT_EQ(o.Runs, 4);

    // Headless is tried here and not in the full line above, because it is refused together with
    // --screenshot.
    ParseResult seedZero = Parse({"--headless", "--seed", "0"});
    ASSERT_TRUE(seedZero.Parsed);
    EXPECT_TRUE(seedZero.Parsed->SeedGiven) << "--seed 0 is a seed, not the clock";
}

} // namespace
} // namespace bw::app

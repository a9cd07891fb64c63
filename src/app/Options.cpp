/*
 * Turns argv into either a filled Options or a text with an exit code; it prints nothing and never
 * exits, leaving both to the caller. ParseOptions first declares every option with its checks and
 * its ties to other options, and only then parses, so a refused command line yields no Options at
 * all. Width, height and seed pass through locals and are copied over after a successful parse,
 * because for them it matters whether the option was given.
 */
#include "app/Options.h"

#include <charconv>
#include <filesystem>

#include <CLI/CLI.hpp>

namespace bw::app {

std::string VersionText() {
    return std::string("bladewheel ") + BW_VERSION +
           "\n"
           "Copyright (C) 2026 The Bladewheel developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

ParseResult ParseOptions(int argc, const char* const* argv) {
    // The declarations below bind to o and to nearby locals by reference, so all of these must
    // live until cli.parse has run.
    Options o;
    CLI::App cli{"Bladewheel: throw knives into a turning wheel; one tap, one knife.", "bladewheel"};
    cli.set_version_flag("--version", VersionText(), "Print the version, copyright and licence, then exit");
    cli.set_help_flag("-h,--help", "Print this help, then exit");
    // The two URL macros are joined to their neighbours by literal concatenation, so each must
    // expand to a string literal.
    cli.footer("Home page: <" BW_HOME_URL ">\n\nReport bugs to: <" BW_BUG_URL ">");
    cli.add_flag("--verbose", o.Verbose,
                 "Print every log line on stderr (by default only warnings and errors; the log file keeps all)");
    cli.add_flag("--fullscreen", o.Fullscreen, "Start in desktop fullscreen (F11 or Alt+Enter toggles)");
    int width = 0, height = 0;
    auto* w = cli.add_option("--width", width, "Window width in pixels (200 to 16384)")
                  ->check(CLI::Range(200, 16384))
                  ->option_text("W");
    auto* h = cli.add_option("--height", height, "Window height in pixels (200 to 16384)")
                  ->check(CLI::Range(200, 16384))
                  ->option_text("H");
    // Tied both ways: either size option without the other is refused.
    w->needs(h);
    h->needs(w);
    cli.add_flag("--vsync", o.VSync, "Present in step with the display's refresh where it offers that");
    // An empty path would mean the current folder (or nothing) without saying so.
    const CLI::Validator notEmpty(
        [](const std::string& v) {
            // A validator accepts by returning an empty string; other text is the reason for
            // refusal.
            return v.empty() ? std::string("an empty path is not a folder or a file") : std::string();
        },
        "PATH");
    cli.add_option("--data-dir", o.DataDir, "Folder for saves, local leaderboards and logs (default: XDG folders)")
        ->check(notEmpty)
        ->option_text("DIR");
    cli.add_option("--assets", o.AssetsDir, "Content folder to use instead of the installed one")
        ->check(CLI::ExistingDirectory)
        ->option_text("DIR");
    // Read as text: a number past 2^64 - 1 must be refused, not clamped.
    std::string seedText;
    auto* seed = cli.add_option("--seed", seedText, "Seed of the game's random generator (0 to 18446744073709551615)")
                     ->check(CLI::Validator(
                         [](const std::string& v) {
                             uint64_t n = 0;
                             // from_chars takes no leading space or sign for an unsigned type, so
                             // "-1" and "+5" are refused. "12x" parses as 12 but stops at the x,
                             // which the end check below catches.
                             auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                             if (ec == std::errc::result_out_of_range)
                                 return "the seed is larger than 18446744073709551615";
                             if (v.empty() || ec != std::errc() || end != v.data() + v.size())
                                 return "the seed must be a whole number from 0 to 18446744073709551615";
                             return "";
                         },
                         "SEED"))
                     ->option_text("N");
    auto* headless = cli.add_flag("--headless", o.Headless, "No window and no audio device; a stepped clock");
    auto* frames =
        cli.add_option("--frames", o.Frames, "Stop after N frames")->check(CLI::Range(1, 100000000))->option_text("N");
    // The picture replaces the file at that path: only ever a regular file, never a device or a folder.
    const CLI::Validator pictureFile(
        [](const std::string& v) {
            if (v.empty()) return std::string("an empty path is not a file");
            std::error_code ec;
            // The error_code overload keeps a failed lookup from throwing. A path that does not
            // exist yet counts as acceptable, and links are followed, so a link to a folder is
            // refused like the folder itself.
            const auto status = std::filesystem::status(v, ec);
            if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
                return "\"" + v + "\" is not a regular file; give a new file name or a PNG file to replace";
            return std::string();
        },
        "FILE");
    cli.add_option("--screenshot", o.Screenshot, "Write the last frame as PNG (with --frames; needs a window)")
        ->option_text("FILE")
        ->check(pictureFile)
        ->needs(frames)
        ->excludes(headless);
    auto* bot = cli.add_flag("--bot", o.Bot, "Let the autoplayer play");
    cli.add_option("--runs", o.Runs, "With --bot: play N runs, then exit")
        ->check(CLI::Range(1, 1000000))
        ->option_text("N")
        ->needs(bot);
    auto* replay = cli.add_option("--replay", o.Replay, "Play a replay file back, print its final score and state hash")
                       ->check(CLI::ExistingFile)
                       ->option_text("FILE")
                       ->excludes(bot);
    cli.add_option("--record", o.RecordDir, "Keep the replay of every run of this session in DIR")
        ->option_text("DIR")
        ->excludes(replay);
    cli.add_option("--server", o.Server, "Leaderboards on this server (http:// or https:// URL) instead of this device")
        ->option_text("URL")
        ->check([](const std::string& url) {
            return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0
                       ? std::string()
                       : std::string("an http:// or https:// URL is needed");
        });
    // An empty group name keeps the option out of the --help listing.
    cli.add_option("--scene", o.Scene, "First scene to load (default: the splash screen)")->group("");

    ParseResult r;
    // CLI11 reports help and version by exceptions that derive from ParseError, so their handlers
    // must come before the general one, or --help would end with exit code 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        r.Output = cli.help();
        return r;
    } catch (const CLI::CallForVersion&) {
        r.Output = VersionText();
        return r;
    } catch (const CLI::ParseError& e) {
        r.ExitCode = 2;
        // One line with the reason, as other command-line tools do; the usage is one --help away.
        r.Output = std::string("bladewheel: ") + e.what() + "\nTry 'bladewheel --help'.\n";
        return r;
    }
    // An option converts to true when it was on the command line; otherwise the optional stays
    // empty and the remembered size can apply.
    if (*w) o.Width = width;
    if (*h) o.Height = height;
    // Tells "--seed 0" apart from no seed, as Seed is 0 in both cases. The conversion's result
    // needs no check, since the validator has already accepted the whole text.
    o.SeedGiven = bool(*seed);
    if (o.SeedGiven) std::from_chars(seedText.data(), seedText.data() + seedText.size(), o.Seed);
    r.Parsed = o;
    return r;
}

} // namespace bw::app

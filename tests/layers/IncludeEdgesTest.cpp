// The layers: every #include "..." under src/ stays inside what its target
// links. The rules come from CMake (cmake/Layers.cmake writes them from the
// link lists), so they cannot drift from the build: a file belongs to the target
// that compiles it (a header to the target compiling its .cpp, else to the
// target whose folder it is in), and may include only headers of that target
// and of the targets whose headers it sees. Folders only another build compiles
// (the browser's backend and main on the desktop) are checked by that build's
// compiler alone: there, too, a target finds only the headers it links.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

struct LayerRules {
    std::map<std::string, std::string> FolderOwner;                // header folder -> target
    std::map<std::string, std::vector<std::string>> SourceTargets; // source file -> targets compiling it
    std::map<std::string, std::set<std::string>> Sees;             // target -> targets whose headers it sees
    std::set<std::string> Targets;
    std::vector<std::string> Elsewhere; // folders another build compiles
    std::vector<std::string> Faults;    // lines that could not be read
};

LayerRules ParseRules(const std::string& text) {
    LayerRules rules;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, a, b, extra;
        words >> kind >> a >> b >> extra;
        const bool pair = !a.empty() && !b.empty() && extra.empty();
        if (kind == "elsewhere" && !a.empty() && b.empty()) {
            rules.Elsewhere.push_back(a);
        } else if (kind == "target" && pair) {
            rules.Targets.insert(a);
            if (b != "-") rules.FolderOwner[b] = a;
        } else if (kind == "source" && pair) {
            rules.SourceTargets[b].push_back(a);
        } else if (kind == "sees" && pair) {
            rules.Sees[a].insert(b);
        } else {
            rules.Faults.push_back("line " + std::to_string(number) + ": " + line);
        }
    }
    return rules;
}

bool IsCode(const fs::path& p) {
    static const std::set<std::string> kinds{".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
    return kinds.count(p.extension().string()) > 0;
}

bool IsHeader(const std::string& rel) {
    const std::string ext = fs::path(rel).extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".inl";
}

// The targets a file under src/ belongs to (empty: none). A source this build
// does not compile (the browser's collation in a desktop build) goes with its
// folder's target, which compiles it in the other build.
std::vector<std::string> Owners(const LayerRules& rules, const std::string& rel) {
    if (auto it = rules.SourceTargets.find(rel); it != rules.SourceTargets.end()) return it->second;
    const fs::path p(rel);
    if (IsHeader(rel))
        for (const char* ext : {".cpp", ".cc", ".c"}) {
            const std::string source = (p.parent_path() / p.stem()).generic_string() + ext;
            if (auto it = rules.SourceTargets.find(source); it != rules.SourceTargets.end()) return it->second;
        }
    if (auto it = rules.FolderOwner.find(p.parent_path().generic_string()); it != rules.FolderOwner.end())
        return {it->second};
    return {};
}

bool BuiltElsewhere(const LayerRules& rules, const std::string& rel) {
    return std::any_of(rules.Elsewhere.begin(), rules.Elsewhere.end(),
                       [&](const std::string& folder) { return rel.rfind(folder + "/", 0) == 0; });
}

// Every include that leaves what its file's target links, and every file no target owns.
std::vector<std::string> CheckTree(const fs::path& src, const LayerRules& rules) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> found;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src))
        if (entry.is_regular_file() && IsCode(entry.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, src).generic_string();
        if (BuiltElsewhere(rules, rel)) continue;
        const std::vector<std::string> own = Owners(rules, rel);
        if (own.empty()) {
            found.push_back(rel + ": no target compiles it or owns its folder");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1].str();
            if (!fs::exists(src / target)) {
                found.push_back(rel + ": includes \"" + target + "\", which is not under src/");
                continue;
            }
            const std::vector<std::string> theirs = Owners(rules, target);
            for (const std::string& mine : own) {
                auto sees = rules.Sees.find(mine);
                const bool allowed = std::any_of(theirs.begin(), theirs.end(), [&](const std::string& t) {
                    return t == mine || (sees != rules.Sees.end() && sees->second.count(t) > 0);
                });
                if (!allowed)
                    found.push_back(rel + " (" + mine + ") includes " + target + " (" +
                                    (theirs.empty() ? std::string("no target") : theirs.front()) + "), which " + mine +
                                    " does not link");
            }
        }
    }
    return found;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

TEST(Layers, EveryIncludeUnderSrcStaysInsideItsTargetsLinks) {
    LayerRules rules = ParseRules(ReadText(BW_LAYER_RULES));
    ASSERT_TRUE(rules.Faults.empty()) << Joined(rules.Faults);
    // The rules are the build's own: a few facts of the layering, so an empty
    // or half-written file cannot pass.
    ASSERT_EQ(rules.FolderOwner.count("platform/core"), 1u);
    EXPECT_EQ(rules.FolderOwner.at("platform/core"), "bw_core");
    EXPECT_TRUE(rules.Sees.at("bw_game").count("bw_core"));
    EXPECT_TRUE(rules.Sees.at("bw_frontend").count("bw_game")) << "the menu calls the controller";
    EXPECT_FALSE(rules.Sees["bw_game"].count("bw_frontend"))
        << "the controller reaches the front end through FrontendCalls";
    EXPECT_FALSE(rules.Sees["bw_core"].count("bw_tween")) << "the tweens are a system above the core";
    EXPECT_FALSE(rules.Sees["bw_core"].count("bw_schedule")) << "the scheduler is a system above the core";
    EXPECT_FALSE(rules.Sees["bw_render"].count("bw_backend_sdl"));
    const std::vector<std::string> found = CheckTree(BW_SOURCE_TREE, rules);
    EXPECT_TRUE(found.empty()) << found.size() << " include(s) leave their layer:\n" << Joined(found);
}

// A small tree of three layers, low <- mid <- high (high links mid, which passes
// low on), with a folder another build compiles.
class LayersFixture : public ::testing::Test {
protected:
    bw::testing::TempDir _dir;
    std::string _rules = "target low low\nsource low low/Low.cpp\n"
                         "target mid mid\nsource mid mid/Mid.cpp\nsees mid low\n"
                         "target high high\nsource high high/High.cpp\nsees high mid\nsees high low\n"
                         "elsewhere web\n";

    void SetUp() override {
        Write("low/Low.h", "#pragma once\n");
        Write("low/Low.cpp", "#include \"low/Low.h\"\n#include <vector>\n");
        Write("mid/Mid.h", "#pragma once\n#include \"low/Low.h\"\n");
        Write("mid/Mid.cpp", "#include \"mid/Mid.h\"\n");
        Write("high/High.h", "#pragma once\n#include \"mid/Mid.h\"\n");
        Write("high/High.cpp", "#include \"high/High.h\"\n#include \"low/Low.h\" // passed on by mid\n");
    }
    void Write(const std::string& rel, const std::string& text) { _dir.Write("src/" + rel, text); }
    std::vector<std::string> Check() { return CheckTree(_dir.Path() / "src", ParseRules(_rules)); }
};

TEST_F(LayersFixture, ACleanTreeHasNoFinding) { EXPECT_TRUE(Check().empty()) << Joined(Check()); }

TEST_F(LayersFixture, EachPlantedFaultIsFoundAndNamed) {
    struct Case {
        const char* Name;
        const char* File;
        const char* Text;
        const char* Rule;     // added to the rules ("" for none)
        const char* Expected; // part of the single finding; "" for none
    } cases[] = {
        {"a wrong-way include in a header", "low/Up.h", "#include \"high/High.h\"\n", "",
         "low/Up.h (low) includes high/High.h (high), which low does not link"},
        {"a wrong-way include in a source", "mid/Extra.cpp", "  #  include \"high/High.h\"\n",
         "source mid mid/Extra.cpp\n", "mid/Extra.cpp (mid) includes high/High.h (high)"},
        {"a header goes with its source's target", "mid/Split.h", "#include \"high/High.h\"\n",
         "source high mid/Split.cpp\n", ""},
        {"a source this build does not compile goes with its folder", "low/Other.cpp", "#include \"mid/Mid.h\"\n", "",
         "low/Other.cpp (low) includes mid/Mid.h (mid)"},
        {"a file no target owns", "stray/Stray.cpp", "#include \"low/Low.h\"\n", "", "stray/Stray.cpp: no target"},
        {"an include that is not under src/", "low/Typo.h", "#include \"low/Lwo.h\"\n", "",
         "\"low/Lwo.h\", which is not under src/"},
        {"another build's folder is not checked here", "web/Web.cpp", "#include \"high/High.h\"\n", "", ""},
        {"a commented include is no include", "low/Note.h", "// #include \"high/High.h\"\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Write(c.File, c.Text);
        const std::string before = _rules;
        _rules += c.Rule;
        const std::vector<std::string> found = Check();
        _rules = before;
        fs::remove(_dir.Path() / "src" / c.File);
        if (std::string(c.Expected).empty()) {
            EXPECT_TRUE(found.empty()) << Joined(found);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << Joined(found);
        EXPECT_NE(found[0].find(c.Expected), std::string::npos) << found[0];
    }
}

TEST_F(LayersFixture, WhatATargetSeesIsOnlyWhatItsRulesSay) {
    // Without the rule that mid passes low on, high's include of low is a fault.
    const std::string line = "sees high low\n";
    _rules.erase(_rules.find(line), line.size());
    const std::vector<std::string> found = Check();
    ASSERT_EQ(found.size(), 1u) << Joined(found);
    EXPECT_NE(found[0].find("high/High.cpp (high) includes low/Low.h (low)"), std::string::npos) << found[0];
}

TEST(LayerRules, AnUnreadableLineIsAFaultNotASilentPass) {
    const LayerRules rules = ParseRules("# a comment\ntarget a\nsees a b c\nsource a x.cpp\nbogus\n");
    ASSERT_EQ(rules.Faults.size(), 3u) << Joined(rules.Faults);
    EXPECT_EQ(rules.Faults[0], "line 2: target a");
    EXPECT_EQ(rules.SourceTargets.at("x.cpp"), std::vector<std::string>{"a"});
}

} // namespace

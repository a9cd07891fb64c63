// The catalogue over scratch resource folders: name order by the locale's
// collation (also under C/POSIX and with no locale set), stable order for equal
// names, a filled list kept across re-creations, an empty list tried again,
// lookups keyed 0..n-1, and a broken file being a fatal content fault.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/AssetManager.h"
#include "content/Content.h"
#include "platform/render/Material.h"
#include "platform/render/Render.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

using bladewheel::AssetManager;

namespace {

using bw::testing::ScopedEnv;

// Gives each test a scratch asset folder with a scene whose one component is an AssetManager. The
// catalogue lists are static and outlive the engine, so they are reset both before and after a
// test; otherwise one test's items would count as already filled in the next.
class CatalogueTest : public bw::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AssetManager::Reset();
        WriteAsset("scenes/catalogue.json",
                   R"({ "objects": [ { "name": "Catalogue", "components": [ { "type": "AssetManager" } ] } ] })");
    }
    void TearDown() override {
        EngineFixture::TearDown();
        AssetManager::Reset();
    }
    void RegisterTypes() override {
        bw::RegisterTweenTypes();
        bladewheel::RegisterContentTypes();
    }

    // Returns the engine with the render loaders registered, once per engine. Whoever replaces the
    // engine must clear _loaders too, or the new one goes without them.
    bw::Engine& Cat() {
        if (!_loaders) {
            _loaders = true;
            bw::RegisterRenderLoaders(E().GetAssets());
        }
        return E();
    }
    // The tag plays no part in sorting, which lets a test tell apart knives that share a name.
    void Knife(const std::string& file, const std::string& name, const std::string& tag = "Knife") {
        WriteAsset("resources/Knives/" + file,
                   R"({ "template": { "name": ")" + name + R"(", "tag": ")" + tag + R"(" } })");
    }
    void Target(const std::string& file, const std::string& name) {
        WriteAsset("resources/Targets/" + file, R"({ "template": { "name": ")" + name + R"(", "tag": "Target" } })");
    }
    // The JSON carries no name; the tests expect the material to be named after the file's stem.
    void WheelMaterial(const std::string& stem) {
        WriteAsset("resources/WheelMaterials/" + stem + ".json",
                   R"({ "material": { "shader": "wheel", "properties": { "_ColorR": "#ff0000" } } })");
    }
    // Creates an AssetManager the way the game does: its scene loads (again).
    void CreateCatalogue() {
        Cat();
        Load("catalogue", bw::LoadMode::Single);
    }
    static std::vector<std::string> KnifeNames() {
        std::vector<std::string> names;
        for (const auto& k : AssetManager::Knives.value()) names.push_back(k->Name);
        return names;
    }

    bool _loaders = false;
};

TEST_F(CatalogueTest, KnivesSortByCollationWhateverTheLocale) {
    Knife("a.json", "Knife2");
    Knife("b.json", "Knife10");
    Knife("c.json", "knife1");
    // Letters are compared before case, and digits one by one rather than as numbers: "1" is a
    // prefix of "10", and "10" comes before "2". Plain byte order would put knife1 last, since
    // capitals come first there.
    const std::vector<std::string> expected{"knife1", "Knife10", "Knife2"};
    // LC_ALL and LC_COLLATE take precedence over LANG, so both are cleared to let the loop's value
    // decide.
    ScopedEnv lcAll("LC_ALL", nullptr);
    ScopedEnv lcCollate("LC_COLLATE", nullptr);
    for (const char* lang :
         {static_cast<const char*>(nullptr), "C", "POSIX", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang ? lang : "LANG unset");
        ScopedEnv env("LANG", lang);
        // Without this the list filled under the first locale would be kept, and the later passes
        // would check nothing new.
        AssetManager::Reset();
        CreateCatalogue();
        ASSERT_TRUE(AssetManager::Knives.has_value());
        EXPECT_EQ(KnifeNames(), expected);
    }
    EXPECT_EQ(Problems(), 0);
}

// Expected lists positions in Input in sorted order, not names: {"B", ""} gives {1, 0}. That makes
// the order of equal names visible.
struct OrderCase {
    const char* Name;
    std::vector<std::string> Input;
    std::vector<size_t> Expected;
};

// Forty-odd names, most of them equal, shuffled among others: enough that a
// sort which is not stable (an introsort past its insertion-sort cut-off)
// would reorder the equal ones.
OrderCase ManyEqualNames() {
    OrderCase c{"forty equal names among others keep their order", {}, {}};
    std::vector<size_t> axes, twins, zeds;
    for (size_t i = 0; i < 60; ++i) {
        // Over 60 positions this gives 12 Axe, 8 Zed and 40 Twin. Position 31 meets both
        // conditions and becomes Axe, as that one is tested first.
        const char* name = i % 5 == 1 ? "Axe" : i % 7 == 3 ? "Zed" : "Twin";
        c.Input.push_back(name);
        (name[0] == 'A' ? axes : name[0] == 'Z' ? zeds : twins).push_back(i);
    }
    // The answer is built without sorting: the groups follow in alphabetical order, each with its
    // positions rising, so it begins 1, 6, 11 and turns to 0, 2, 4 where the Twins start.
    for (auto* group : {&axes, &twins, &zeds}) c.Expected.insert(c.Expected.end(), group->begin(), group->end());
    return c;
}

TEST_F(CatalogueTest, CollationWeighsCaseAndAccentsBelowLettersAndKeepsEqualNamesInPlace) {
    // The accented name is split into two literals because a hex escape swallows every hex digit
    // after it, and the c of "clair" is one.
    const OrderCase cases[] = {
        ManyEqualNames(),
        {"case below letters, digits not numeric", {"Knife2", "Knife10", "knife1"}, {2, 1, 0}},
        {"lower case first at a tie of letters", {"Axe", "axe"}, {1, 0}},
        {"accents below letters",
         {"Fork",
          "\xC3\x89"
          "clair",
          "Eclair"},
         {2, 1, 0}},
        {"equal names keep their order", {"Twin", "Axe", "Twin", "Twin"}, {1, 0, 2, 3}},
        {"empty name first", {"B", ""}, {1, 0}},
        {"nothing", {}, {}},
    };
    ScopedEnv lcAll("LC_ALL", nullptr);
    ScopedEnv lcCollate("LC_COLLATE", nullptr);
    // Under C the system's own collation is byte order, which would put "Axe" before "axe"; the
    // expected rows ask for the opposite.
    ScopedEnv lang("LANG", "C");
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AssetManager::CollationOrder(c.Input), c.Expected);
    }
}

TEST_F(CatalogueTest, EqualNamesKeepTheOrderTheFolderGaveThem) {
    // The names are equal, so only the tags show which file each entry came from. Axe sits in the
    // last file and must still come first, which proves that the list was sorted at all.
    Knife("t1.json", "Twin", "first");
    Knife("t2.json", "Twin", "second");
    Knife("t3.json", "Twin", "third");
    Knife("z.json", "Axe");
    CreateCatalogue();
    const auto& knives = AssetManager::Knives.value();
    ASSERT_EQ(knives.size(), 4u);
    EXPECT_EQ(knives[0]->Name, "Axe");
    EXPECT_EQ(knives[1]->Tag, "first");
    EXPECT_EQ(knives[2]->Tag, "second");
    EXPECT_EQ(knives[3]->Tag, "third");
}

TEST_F(CatalogueTest, AFilledListIsNeitherReloadedNorReorderedWhenCreatedAgain) {
    WheelMaterial("Rings");
    Knife("b.json", "Katana");
    Knife("c.json", "Dagger");
    Target("a.json", "Owl");
    CreateCatalogue();
    // Copies, not references: the static lists themselves are what the second creation might
    // change.
    const std::vector<bladewheel::TemplateRef> knives = AssetManager::Knives.value();
    const std::vector<bladewheel::MaterialRef> wheels = AssetManager::WheelMaterials.value();
    ASSERT_EQ(knives.size(), 2u);

    // New items that would sort first, then the scene reloads.
    Knife("a.json", "Axe");
    WheelMaterial("Aaa");
    Target("0.json", "Ant");
    // The same engine and no Reset in between, so the new files are on disk but the lists are
    // already filled.
    CreateCatalogue();
    EXPECT_EQ(AssetManager::Knives.value(), knives);
    EXPECT_EQ(AssetManager::WheelMaterials.value(), wheels);
    ASSERT_EQ(AssetManager::Targets->size(), 1u);
    EXPECT_EQ((*AssetManager::Targets)[0]->Name, "Owl");
    EXPECT_TRUE(AssetManager::Knives->front()) << "the template is still alive";
}

TEST_F(CatalogueTest, AnEmptyFolderGivesEmptyMapsAndIsTriedAgainAtTheNextCreation) {
    WheelMaterial("Dots");
    Target("a.json", "Owl");
    // The folder exists but holds nothing, unlike the test below where there are no resource
    // folders at all.
    std::filesystem::create_directories(_assets.Path() / "resources/Knives");
    CreateCatalogue();
    // A list that was read and found empty has a value; one that was never read has none.
    ASSERT_TRUE(AssetManager::Knives.has_value());
    EXPECT_TRUE(AssetManager::Knives->empty());
    EXPECT_TRUE(AssetManager::GetAvailableKnives().empty());
    // Each list is judged on its own: the next creation must read Knives again while leaving this
    // filled one as it is.
    const auto wheels = AssetManager::WheelMaterials.value();
    ASSERT_EQ(wheels.size(), 1u);

    Knife("k.json", "Kunai");
    CreateCatalogue();
    ASSERT_EQ(AssetManager::Knives->size(), 1u);
    EXPECT_EQ((*AssetManager::Knives)[0]->Name, "Kunai");
    EXPECT_EQ(AssetManager::GetAvailableKnives().size(), 1u);
    EXPECT_EQ(AssetManager::WheelMaterials.value(), wheels) << "the filled lists stay as they were";
    EXPECT_EQ(E().Fatal(), nullptr);
}

TEST_F(CatalogueTest, MissingFoldersGiveEmptyListsWithoutAFault) {
    // SetUp wrote only the scene, so none of the three resource folders exists here.
    CreateCatalogue();
    EXPECT_TRUE(AssetManager::GetAvailableWheelMaterials().empty());
    EXPECT_TRUE(AssetManager::GetAvailableKnives().empty());
    EXPECT_TRUE(AssetManager::GetAvailableTargets().empty());
    EXPECT_EQ(E().Fatal(), nullptr);
}

TEST_F(CatalogueTest, LookupsAreNewMapsKeyedByPositionInAscendingOrder) {
    for (const char* stem : {"Sunburst", "Dots", "Segments", "Rings"}) WheelMaterial(stem);
    Knife("1.json", "Kunai");
    Knife("2.json", "Chef");
    Knife("3.json", "Machete");
    Target("1.json", "Robot");
    Target("2.json", "Cat");
    CreateCatalogue();

    // Generic because the three lookups differ in item type. A failed ASSERT leaves only the
    // lambda, so one bad size ends that check before it can index past the list, and the other two
    // still run.
    auto check = [](const auto& map, const auto& list, const std::vector<std::string>& names) {
        ASSERT_EQ(map.size(), list.size());
        ASSERT_EQ(list.size(), names.size());
        int p = 0;
        // The walk follows the map's own order while p counts up from 0, so a gap, an offset or a
        // descending order fails at the first wrong key.
        for (const auto& [key, item] : map) {
            EXPECT_EQ(key, p);
            EXPECT_EQ(item, list[size_t(p)]);
            EXPECT_EQ(item->Name, names[size_t(p)]);
            ++p;
        }
    };
    // The files were written in another order than the names listed here, so matching them takes a
    // real sort.
    check(AssetManager::GetAvailableWheelMaterials(), *AssetManager::WheelMaterials,
          {"Dots", "Rings", "Segments", "Sunburst"});
    check(AssetManager::GetAvailableKnives(), *AssetManager::Knives, {"Chef", "Kunai", "Machete"});
    check(AssetManager::GetAvailableTargets(), *AssetManager::Targets, {"Cat", "Robot"});

    // Erasing from the returned map must reach neither the list nor the map a later call builds.
    auto mine = AssetManager::GetAvailableKnives();
    mine.erase(0);
    EXPECT_EQ(AssetManager::GetAvailableKnives().size(), 3u) << "each call builds a new map";
    EXPECT_EQ(AssetManager::Knives->size(), 3u);
}

struct BrokenCase {
    const char* Name;
    const char* File;
    const char* Text;
    bw::ErrorCode Code;
};

TEST_F(CatalogueTest, ABrokenFileInAResourceFolderIsAFatalContentFault) {
    const BrokenCase cases[] = {
        {"not JSON", "resources/Targets/Bad.json", "{ \"template\": ", bw::ErrorCode::ParseError},
        {"unknown component", "resources/Knives/Bad.json",
         R"({ "template": { "name": "Bad", "components": [ { "type": "NoSuchThing" } ] } })",
         bw::ErrorCode::UnknownComponent},
        {"material with an unknown shader", "resources/WheelMaterials/Bad.json",
         R"({ "material": { "shader": "no_such_shader" } })", bw::ErrorCode::MissingAsset},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fatal fault is read from the engine, so each case needs a new one, and the loader
        // flag is cleared with it so that Cat registers them again.
        ResetEngine();
        _loaders = false;
        // A list still filled from the case before would not be read again, and the broken file
        // would go unnoticed.
        AssetManager::Reset();
        // The cases put Bad.json in different folders, so one left over from an earlier case could
        // raise its own fault first.
        std::filesystem::remove_all(_assets.Path() / "resources");
        // Every folder gets a good file, leaving Bad.json as the one thing that can fail.
        WheelMaterial("Dots");
        Knife("k.json", "Kunai");
        Target("t.json", "Owl");
        WriteAsset(c.File, c.Text);
        // The scene is loaded directly rather than through CreateCatalogue, so the loaders must be
        // registered here. The load's own result is dropped, because the fault is checked on the
        // engine.
        Cat();
        (void)E().LoadSceneNow("catalogue");
        // An assertion rather than an expectation, since the lines below dereference the fault.
        ASSERT_NE(E().Fatal(), nullptr);
        EXPECT_EQ(E().Fatal()->Code, c.Code) << E().Fatal()->Message;
        EXPECT_NE(E().Fatal()->Message.find("Bad.json"), std::string::npos)
            << "names the file: " << E().Fatal()->Message;
        EXPECT_TRUE(E().QuitRequested());
    }
}

} // namespace

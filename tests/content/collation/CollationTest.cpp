// The catalogue's collation over the shared table of cases (cases.json), which the
// browser tests run through the page's Intl.Collator too: both builds list the
// shipped names, and the tricky ones, in the same order.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/Collation.h"

namespace {

TEST(Collation, RootAndEnglishOrdersMatchTheSharedTable) {
    std::ifstream in(BW_COLLATION_CASES);
    ASSERT_TRUE(in) << BW_COLLATION_CASES;
    const nlohmann::json table = nlohmann::json::parse(in);
    ASSERT_GE(table.at("cases").size(), 5u);
    unsetenv("LC_ALL");
    unsetenv("LC_COLLATE");
    for (const char* lang : {"C", "en_US.UTF-8"}) {
        setenv("LANG", lang, 1);
        for (const nlohmann::json& c : table.at("cases")) {
            SCOPED_TRACE(std::string(lang) + ": " + c.at("name").get<std::string>());
            const auto input = c.at("input").get<std::vector<std::string>>();
            const auto expected = c.at("expected").get<std::vector<size_t>>();
            EXPECT_EQ(bladewheel::CollationOrder(input), expected);
        }
    }
}

} // namespace

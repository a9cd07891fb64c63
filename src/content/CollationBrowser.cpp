/*
 * Sorts names by handing them to the page's collator through a JavaScript call and turning the
 * indices it writes back into size_t. When the page offers no collator, a stable sort by code
 * points takes its place, so the caller gets a full order either way.
 */
#include "content/Collation.h"

#include <algorithm>
#include <numeric>

#include <emscripten.h>

#include "platform/core/Log.h"

namespace bladewheel {
namespace {

// The page's Bladewheel.collationOrder (web/shell.js) sorts with Intl.Collator;
// writes the order into out and returns 1, or returns 0 when it is missing.
// clang-format off
EM_JS(int, BrowserCollationOrder, (const char* const* names, int count, int* out), {
    if (typeof Bladewheel === "undefined" || !Bladewheel.collationOrder) return 0;
    const list = [];
    for (let i = 0; i < count; ++i) list.push(UTF8ToString(HEAPU32[(names >> 2) + i]));
    const order = Bladewheel.collationOrder(list);
    for (let i = 0; i < count; ++i) HEAP32[(out >> 2) + i] = order[i];
    return 1;
});
// clang-format on

} // namespace

std::vector<size_t> CollationOrder(const std::vector<std::string>& names) {
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    if (names.empty()) return order;
    std::vector<const char*> raw;
    raw.reserve(names.size());
    // These pointers borrow the strings' own buffers, so names must stay unchanged until the call
    // returns.
    for (const std::string& n : names) raw.push_back(n.c_str());
    std::vector<int> sorted(names.size(), 0);
    if (BrowserCollationOrder(raw.data(), int(raw.size()), sorted.data())) {
        for (size_t i = 0; i < sorted.size(); ++i) order[i] = size_t(sorted[i]);
        return order;
    }
    bw::Log::Warning("catalogue: the page has no collator; sorting by code points");
    // Comparing UTF-8 bytes gives code point order, in which case outweighs letters: "Z" comes
    // before "a".
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    return order;
}

} // namespace bladewheel

/*
 * Sorts names with an ICU collator for the locale found in the environment, and falls back to a
 * plain string sort when no collator can be made. Indices are sorted, not the names, so the caller
 * can apply the order to its own array.
 */
#include "content/Collation.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/core/Log.h"

namespace bladewheel {
namespace {

// The collation locale: the process's (LC_ALL, LC_COLLATE, LANG), or the root
// collation when that is C/POSIX, which would otherwise compare code points.
icu::Locale CollationLocale() {
    const char* env = nullptr;
    // The first variable that is set and not empty wins; an empty LC_ALL does not hide LANG.
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            env = v;
            break;
        }
    std::string name = env ? env : "";
    // Cuts the encoding suffix before the test below: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8"
    // becomes "C" and so gets the root collation.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    if (name.empty() || name == "C" || name == "POSIX") return icu::Locale::getRoot();
    return icu::Locale(name.c_str());
}

} // namespace

std::vector<size_t> CollationOrder(const std::vector<std::string>& names) {
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(CollationLocale(), status));
    if (U_FAILURE(status) || !collator) {
        bw::Log::Warning("catalogue: no collator for the current locale; sorting by code points");
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
        return order;
    }
    // Converted once up front, as the sort compares each name several times.
    std::vector<icu::UnicodeString> keys;
    keys.reserve(names.size());
    for (const std::string& n : names) keys.push_back(icu::UnicodeString::fromUTF8(n));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        UErrorCode s = U_ZERO_ERROR;
        // Only strictly less counts, so names that collate as equal keep their input order.
        return collator->compare(keys[a], keys[b], s) == UCOL_LESS;
    });
    return order;
}

} // namespace bladewheel

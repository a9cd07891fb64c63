// Collation: the order in which the catalogue lists names. On the desktop it
// is ICU's collation for the process's locale (LC_ALL, LC_COLLATE, LANG; the
// root collation when that is C/POSIX); in the browser it is the page's
// Intl.Collator for the browser's language, which follows the same Unicode
// collation rules without shipping ICU's data. Either way case weighs less than
// letters, accents less than letters, digits are not compared as numbers, and
// equal names keep their order (a stable sort).
#pragma once

#include <string>
#include <vector>

namespace bladewheel {

// Sorts names stably by collation; returns the new order as indices into names.
std::vector<size_t> CollationOrder(const std::vector<std::string>& names);

} // namespace bladewheel

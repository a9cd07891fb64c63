// TtfCheck: a structural check of a TrueType font before stb_truetype reads it.
// stb_truetype trusts the offsets inside a font and asserts on formats it does
// not handle, so a truncated or damaged file could make it read past the buffer
// or abort. This check refuses such a file first: the table directory, the
// required tables, the character map that stb_truetype picks, every glyph
// outline (simple and composite, without cycles) and the pair-kerning table
// must lie inside the file and use formats stb_truetype reads. Fonts with CFF
// outlines are refused (stb_truetype's CFF reader asserts on bad data).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Result.h"

namespace bw {

struct TtfFacts {
    bool KernUsable = false; // a 'kern' table of horizontal pairs that fits the file
};

// What is known about a font stb_truetype may read; otherwise a ParseError
// naming relPath and the fault.
Result<TtfFacts> CheckTrueTypeFont(std::span<const uint8_t> data, const std::string& relPath);

} // namespace bw

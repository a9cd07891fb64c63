/*
 * Maps each ErrorCode to a fixed phrase in static storage, so callers need not free or copy it.
 */
#include "platform/core/Result.h"

namespace bw {

const char* ToString(ErrorCode code) {
    // Having no default lets compilers with enum warnings flag a newly added code.
    switch (code) {
    case ErrorCode::None: return "none";
    case ErrorCode::FileNotFound: return "file not found";
    case ErrorCode::ParseError: return "parse error";
    case ErrorCode::UnknownComponent: return "unknown component";
    case ErrorCode::UnknownField: return "unknown field";
    case ErrorCode::WrongType: return "wrong type";
    case ErrorCode::InvalidValue: return "invalid value";
    case ErrorCode::MissingAsset: return "missing asset";
    case ErrorCode::UnresolvedBinding: return "unresolved binding";
    case ErrorCode::Io: return "i/o error";
    case ErrorCode::Corrupt: return "corrupt";
    case ErrorCode::Unavailable: return "unavailable";
    case ErrorCode::Unsupported: return "unsupported";
    }
    // Reached only by values that match no enumerator, such as a cast integer.
    return "?";
}

} // namespace bw

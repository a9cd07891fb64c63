// Result and Error: how loaders and I/O report bad data without exceptions.
// An Error carries a stable code that tests compare and a message that names
// the file and the place. Result<T> holds either a value or an Error.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace bw {

enum class ErrorCode {
    None,
    FileNotFound,      // a file that should exist does not
    ParseError,        // the file is not valid JSON, glTF, WAV, ...
    UnknownComponent,  // a component type name nobody registered
    UnknownField,      // a field the component type does not have
    WrongType,         // a value of the wrong JSON type
    InvalidValue,      // right type, impossible value (negative size, NaN, ...)
    MissingAsset,      // an asset reference that does not resolve
    UnresolvedBinding, // an object reference or event binding that does not resolve
    Io,                // reading or writing failed
    Corrupt,           // a stored file is damaged
    Unavailable,       // a service is not available here (no window, no device)
    Unsupported,       // a well-formed file of a version or kind this build does not read
};

const char* ToString(ErrorCode code);

struct Error {
    ErrorCode Code = ErrorCode::None;
    std::string Message; // names the file and the place: "scenes/main.json: /objects/0/name: expected a string"
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : _v(std::move(value)) {}
    Result(Error error) : _v(std::move(error)) {}

    bool Ok() const { return _v.index() == 0; }
    explicit operator bool() const { return Ok(); }
    T& Value() {
        assert(Ok() && "Result::Value on an error: check Ok() first");
        return std::get<0>(_v);
    }
    const T& Value() const {
        assert(Ok() && "Result::Value on an error: check Ok() first");
        return std::get<0>(_v);
    }
    T* operator->() { return &Value(); }
    T& operator*() { return Value(); }
    const Error& GetError() const {
        assert(!Ok() && "Result::GetError on a value");
        return std::get<1>(_v);
    }

private:
    std::variant<T, Error> _v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : _error(std::move(error)) {}
    bool Ok() const { return _error.Code == ErrorCode::None; }
    explicit operator bool() const { return Ok(); }
    const Error& GetError() const { return _error; }

private:
    Error _error;
};

inline Error MakeError(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

} // namespace bw

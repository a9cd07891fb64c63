/*
 * Wraps a prepared SQLite statement whose handle has exactly one owner. Moves hand the handle over
 * and the destructor finalises it. A caller binds values, steps, and reads columns while a row is
 * current, then resets to run again. The column readers turn SQL NULL into zero or an empty value.
 */
#include "platform/store/SqliteStatement.h"

#include <cassert>
#include <sqlite3.h>
#include <utility>

namespace bw {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : _statement(std::exchange(other._statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held until now is finalised first, or it would leak. The self check
        // matters because a self-move would finalise the handle and then keep it.
        sqlite3_finalize(_statement);
        _statement = std::exchange(other._statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_statement); }

void SqliteStatement::Bind(int index, std::string_view text) {
    assert(_statement && "SqliteStatement::Bind on an empty statement: check the Prepare result first");
    // An empty view may carry a null data pointer, which SQLite would read as NULL, not ''.
    static const char empty = '\0';
    sqlite3_bind_text(_statement, index, text.empty() ? &empty : text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::BindBlob(int index, const std::vector<uint8_t>& bytes) {
    assert(_statement && "SqliteStatement::BindBlob on an empty statement: check the Prepare result first");
    // A zero-length blob, not NULL, for an empty vector.
    static const uint8_t empty = 0;
    sqlite3_bind_blob(_statement, index, bytes.empty() ? &empty : bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::Bind(int index, int64_t value) {
    assert(_statement && "SqliteStatement::Bind on an empty statement: check the Prepare result first");
    sqlite3_bind_int64(_statement, index, sqlite3_int64(value));
}

int SqliteStatement::Step() {
    assert(_statement && "SqliteStatement::Step on an empty statement: check the Prepare result first");
    return sqlite3_step(_statement);
}

void SqliteStatement::Reset() {
    if (!_statement) return;
    sqlite3_reset(_statement);
    // sqlite3_reset alone keeps the old bindings; once cleared, a parameter not bound again reads
    // as NULL.
    sqlite3_clear_bindings(_statement);
}

int64_t SqliteStatement::ColumnInt64(int column) const { return sqlite3_column_int64(_statement, column); }

std::string SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    // Asked after sqlite3_column_text, which may convert the value, so the size counts the UTF-8
    // bytes of the converted text.
    const int size = sqlite3_column_bytes(_statement, column);
    return text ? std::string(text, size_t(size)) : std::string();
}

// Call this before ColumnText on the same column, since SQLite leaves the type undefined after a
// conversion.
bool SqliteStatement::ColumnIsInteger(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_INTEGER;
}

std::vector<uint8_t> SqliteStatement::ColumnBlob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(_statement, column));
    const int size = sqlite3_column_bytes(_statement, column);
    // SQLite gives a null pointer for a zero-length blob too, so NULL and an empty blob both come
    // back as an empty vector.
    if (!data || size <= 0) return {};
    return std::vector<uint8_t>(data, data + size);
}

} // namespace bw

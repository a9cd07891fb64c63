// SqliteStatement: one prepared SQLite statement, owned and finalised by this object.
// Values only ever reach SQL through Bind; the SQL text itself is always a constant
// of the calling module. Used by the key-value store and the local games service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace bw {

class SqliteStatement {
public:
    SqliteStatement() = default;
    // Takes ownership of a statement from sqlite3_prepare_v2.
    explicit SqliteStatement(sqlite3_stmt* statement) : _statement(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Binds parameter `index` (1-based) to a text value, copied by SQLite.
    void Bind(int index, std::string_view text);
    // Binds parameter `index` (1-based) to a 64-bit integer.
    void Bind(int index, int64_t value);
    // Binds parameter `index` (1-based) to a blob, copied by SQLite.
    void BindBlob(int index, const std::vector<uint8_t>& bytes);
    // Runs one step; returns the SQLite code (SQLITE_ROW, SQLITE_DONE or an error).
    int Step();
    // Rewinds the statement and clears its bindings so it can run again.
    void Reset();

    // Column readers for the current row (0-based column index).
    int64_t ColumnInt64(int column) const;
    std::string ColumnText(int column) const;
    bool ColumnIsInteger(int column) const;
    std::vector<uint8_t> ColumnBlob(int column) const;

    bool Valid() const { return _statement != nullptr; }

private:
    sqlite3_stmt* _statement = nullptr;
};

} // namespace bw

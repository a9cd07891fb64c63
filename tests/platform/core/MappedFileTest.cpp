// MappedFile: a file's exact bytes for as long as the object (or the one it was
// moved to) lives, and no longer; a file that cannot be mapped is a clear error
// naming it, never a crash or a wait.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/core/MappedFile.h"
#include "support/EngineFixture.h"
#include "support/Mappings.h"

namespace bw::testing {
namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(uint8_t(i * 131 + i / 4096 + 7));
    return bytes;
}

TEST(MappedFileTest, MapsAFilesExactBytesWhileItLives) {
    TempDir dir;
    // Around a page: a mapping one byte short or long shows at the end.
    for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(70001)}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        const std::string name = "file-" + std::to_string(size) + ".bin";
        dir.Write(name, bytes);
        const std::filesystem::path file = dir.Path() / name;
        MappedFile kept;
        {
            Result<MappedFile> mapped = MappedFile::Map(file, name, 1 << 20);
            ASSERT_TRUE(mapped.Ok()) << mapped.GetError().Message;
            ASSERT_EQ(mapped->size(), size);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), bytes);
            // Dropping the resident pages loses nothing: they are the file's.
            mapped->DropResident();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), bytes);
            // A move hands the mapping over and leaves the one moved from empty.
            kept = std::move(mapped.Value());
            EXPECT_EQ(mapped->data(), nullptr);
            EXPECT_EQ(mapped->size(), 0u);
        }
        // The one moved from is gone and took nothing with it.
        ASSERT_TRUE(MappedResidentBytes(file).has_value());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), bytes);
        // Assigning over a mapping unmaps it.
        kept = MappedFile();
        EXPECT_TRUE(kept.Empty());
        EXPECT_FALSE(MappedResidentBytes(file).has_value());
        // And so does going out of scope.
        {
            Result<MappedFile> again = MappedFile::Map(file, name, 1 << 20);
            ASSERT_TRUE(again.Ok());
            EXPECT_TRUE(MappedResidentBytes(file).has_value());
        }
        EXPECT_FALSE(MappedResidentBytes(file).has_value());
    }
}

TEST(MappedFileTest, WhatCannotBeMappedIsAClearError) {
    TempDir dir;
    dir.Write("empty.bin", "");
    dir.Write("big.bin", std::string(5000, 'x'));
    std::filesystem::create_directories(dir.Path() / "folder.bin");
    // A FIFO with no writer: opening it must not wait.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.bin").c_str(), 0600), 0);
    struct Case {
        const char* Name;
        ErrorCode Code;
    };
    const Case cases[] = {
        {"missing.bin", ErrorCode::FileNotFound},      {"folder.bin", ErrorCode::InvalidValue},
        {"empty.bin", ErrorCode::InvalidValue},        {"pipe.bin", ErrorCode::InvalidValue},
        {"big.bin", ErrorCode::InvalidValue}, // over the limit of 4096 bytes below
        {"empty.bin/inside", ErrorCode::FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Result<MappedFile> mapped = MappedFile::Map(dir.Path() / c.Name, std::string("data/") + c.Name, 4096);
        ASSERT_FALSE(mapped.Ok());
        EXPECT_EQ(mapped.GetError().Code, c.Code) << mapped.GetError().Message;
        EXPECT_NE(mapped.GetError().Message.find(std::string("data/") + c.Name), std::string::npos)
            << mapped.GetError().Message;
    }
}

} // namespace
} // namespace bw::testing

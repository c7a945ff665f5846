/*
 * Tests of TBufferStream covering its capacity, its high-byte-first writes and reads, and its
 * exact bounds. A failed write raises the overflow message, moves no position and writes no byte;
 * a failed read raises the read error and leaves the position. Skip moves the position with no
 * check. The messages follow whatever language gLanguage points to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Buffer_stream.h"
#include "Exception.h"
#include "Language.h"
#include "TestHost.h"

namespace {

// The English messages of a write past capacity and of a read past the data.
const char* kOverflow = "Buffer error: Overflow";
const char* kUnderflow = "Response error: Incorrect";

// An empty result means f raised nothing. Only Exception is caught.
std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

TEST(BufferStream, NewBufferIsEmpty) {
    TBufferStream b(256);
    EXPECT_EQ(b.Capacity, 256);
    EXPECT_EQ(b.Position, 0);
    EXPECT_EQ(b.Length, 0);
    // A negative capacity is stored as 0, so even one byte overflows.
    TBufferStream negative(-5);
    EXPECT_EQ(negative.Capacity, 0);
    EXPECT_EQ(Raised([&] { negative.PutByte(1); }), kOverflow);
}

TEST(BufferStream, WritesAreBigEndian) {
    TBufferStream b(16);
    b.PutByte(0xAB);
    // 4660 is 0x1234 and is stored as 12 34.
    b.PutWord(4660);
    b.PutDWord(0x01020304);
    const uint8_t more[] = {9, 8};
    b.PutBytes(more, 2);
    b.PutVector({7});
    const std::vector<uint8_t> expected = {0xAB, 0x12, 0x34, 1, 2, 3, 4, 9, 8, 7};
    ASSERT_EQ(b.Position, 10);
    EXPECT_EQ(std::vector<uint8_t>(b.Buffer, b.Buffer + 10), expected);
}

TEST(BufferStream, ReadsAreBigEndian) {
    TBufferStream b(8);
    b.PutBytes(std::vector<uint8_t>{0, 1, 0, 2, 0x7F}.data(), 5);
    // Reads are bounded by Length, so it is set to the bytes written and the position is rewound.
    b.Length = b.Position;
    b.Position = 0;
    // The bytes 00 01 00 02 read as 0x00010002, which is 65538.
    EXPECT_EQ(b.GetDWord(), 65538u);
    EXPECT_EQ(b.GetByte(), 0x7F);
    EXPECT_EQ(b.Position, 5);
}

// Each case: the write position before the operation and whether it fits a
// capacity of 8. The bound is exact: the last byte written lies inside.
struct WriteCase {
    const char* name;
    int32_t position;
    std::function<void(TBufferStream&)> op;
    bool fits;
};

TEST(BufferStream, WriteBounds) {
    const std::vector<uint8_t> three = {1, 2, 3};
    const uint8_t eight[8] = {};
    const std::vector<WriteCase> cases = {
        {"byte at last index", 7, [](TBufferStream& b) { b.PutByte(1); }, true},
        {"byte at capacity", 8, [](TBufferStream& b) { b.PutByte(1); }, false},
        {"word ending at capacity", 6, [](TBufferStream& b) { b.PutWord(1); }, true},
        {"word crossing capacity", 7, [](TBufferStream& b) { b.PutWord(1); }, false},
        {"dword ending at capacity", 4, [](TBufferStream& b) { b.PutDWord(1); }, true},
        {"dword crossing capacity", 5, [](TBufferStream& b) { b.PutDWord(1); }, false},
        {"block filling the buffer", 0, [&](TBufferStream& b) { b.PutBytes(eight, 8); }, true},
        {"block one too long", 1, [&](TBufferStream& b) { b.PutBytes(eight, 8); }, false},
        {"negative block", 0, [&](TBufferStream& b) { b.PutBytes(eight, -1); }, false},
        {"vector ending at capacity", 5, [&](TBufferStream& b) { b.PutVector(three); }, true},
        {"vector crossing capacity", 6, [&](TBufferStream& b) { b.PutVector(three); }, false},
        {"empty vector at capacity", 8, [](TBufferStream& b) { b.PutVector({}); }, true},
        {"byte after a skip past the end", 20, [](TBufferStream& b) { b.PutByte(1); }, false},
        {"byte at a negative position", -1, [](TBufferStream& b) { b.PutByte(1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBufferStream b(8);
        // Filling with 0xEE shows any byte that a failed write still changed.
        std::memset(b.Buffer, 0xEE, 8);
        b.Position = c.position;
        const std::string error = Raised([&] { c.op(b); });
        if (c.fits) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error, kOverflow);
            EXPECT_EQ(b.Position, c.position) << "a failed write moves nothing";
            for (int i = 0; i < 8; ++i) EXPECT_EQ(b.Buffer[i], 0xEE) << "a failed write writes nothing";
        }
    }
}

TEST(BufferStream, ReadBounds) {
    struct ReadCase {
        const char* name;
        int32_t length, position;
        bool dword;
        bool fits;
    };
    const std::vector<ReadCase> cases = {
        {"byte at last valid index", 3, 2, false, true},
        {"byte at length (stale)", 3, 3, false, false},
        {"byte past length", 3, 4, false, false},
        {"dword ending at length", 4, 0, true, true},
        {"dword crossing length", 4, 1, true, false},
        {"byte at negative position", 3, -1, false, false},
        {"length beyond capacity", 100, 8, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBufferStream b(8);
        b.Length = c.length;
        b.Position = c.position;
        // Runs exactly one of the two reads, as the case asks.
        const std::string error = Raised([&] { c.dword ? (void)b.GetDWord() : (void)b.GetByte(); });
        EXPECT_EQ(error, c.fits ? "" : kUnderflow);
        // Only a failed read is checked for an unmoved position.
        if (!c.fits) {
            EXPECT_EQ(b.Position, c.position);
        }
    }
}

TEST(BufferStream, SkipIsNotChecked) {
    TBufferStream b(4);
    b.Skip(10);
    EXPECT_EQ(b.Position, 10);
    EXPECT_EQ(Raised([&] { b.PutByte(0); }), kOverflow);
    // A negative skip moves back, here to 0, where a write fits again.
    b.Skip(-10);
    EXPECT_EQ(b.Position, 0);
    EXPECT_EQ(Raised([&] { b.PutByte(0); }), "");
}

TEST(BufferStream, CapacityOf256TakesExactly256Bytes) {
    TBufferStream b(256);
    for (int i = 0; i < 256; ++i) b.PutByte(static_cast<uint8_t>(i));
    EXPECT_EQ(Raised([&] { b.PutByte(0); }), kOverflow);
    TBufferStream c(256);
    std::vector<uint8_t> block(257, 1);
    // A block one byte too long fails as a whole, with nothing written and the position still 0.
    EXPECT_EQ(Raised([&] { c.PutBytes(block.data(), 257); }), kOverflow);
    EXPECT_EQ(c.Position, 0);
    EXPECT_EQ(Raised([&] { c.PutBytes(block.data(), 256); }), "");
}

}  // namespace

namespace {

TEST(BufferStream, MessagesFollowTheActiveLanguage) {
    TempDir dir;
    WriteTextFile(dir.file("de.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Deutsch\">"
                  "<Interface><BufferErrorText text=\"Pufferfehler\"/></Interface>"
                  "<Common><OverflowText text=\"Überlauf\"/></Common></doc>\n");
    // TLanguage looks for de.xml in the working directory, so the directory is changed before it
    // is made.
    ScopedCwd cwd(dir.path());
    TLanguage language("ulvet-dlms");
    language.Select("Deutsch", "", "");
    // gLanguage is global, so the old value is kept and restored at the end for the other tests.
    TLanguage* const old = gLanguage;
    gLanguage = &language;
    // Capacity 0 makes the first PutByte overflow at once, and with Length 0 GetByte fails too.
    TBufferStream b(0);
    EXPECT_EQ(Raised([&] { b.PutByte(1); }), "Pufferfehler: Überlauf");
    EXPECT_EQ(Raised([&] { b.GetByte(); }), kUnderflow) << "a key the file lacks keeps its English text";
    gLanguage = old;
}

}  // namespace

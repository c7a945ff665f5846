#pragma once
// The APDU buffer of the DLMS client: a fixed-capacity byte area with one
// running position. Multi-byte numbers are big-endian. The owner sets
// Position and Length directly (after writing a request: Length = Position,
// Position = 0; while receiving: Length grows with the copied bytes).
//
// Every access is bounded: a write fails when it would end past Capacity, a
// read when it would end past Length. A failed operation changes nothing and
// raises Exception ("Buffer error: Overflow" / "Response error: Incorrect").

#include <cstdint>
#include <memory>
#include <vector>

class TBufferStream {
public:
    explicit TBufferStream(int32_t capacity);
    ~TBufferStream();
    TBufferStream(const TBufferStream&) = delete;
    TBufferStream& operator=(const TBufferStream&) = delete;

    // Moves Position by n without a test; the next access checks the bounds.
    void Skip(int32_t n);

    void PutByte(uint8_t value);
    void PutWord(uint16_t value);
    void PutDWord(uint32_t value);
    void PutBytes(const uint8_t* source, int32_t n);
    void PutVector(const std::vector<uint8_t>& bytes);

    uint8_t GetByte();
    uint32_t GetDWord();

    // Usable size in bytes, fixed at construction (a negative request gives 0).
    const int32_t Capacity;
    // The data area: Capacity bytes, owned.
    uint8_t* const Buffer;
    // Index of the next byte to write or read.
    int32_t Position = 0;
    // One past the last valid byte.
    int32_t Length = 0;

private:
    // True when `width` bytes starting at Position lie inside [0, limit).
    bool Fits(int64_t width, int32_t limit) const;
    // Valid bytes for reading: Length, never beyond the data area.
    int32_t ReadLimit() const;
    [[noreturn]] static void Overflow();
    [[noreturn]] static void Underflow();

    std::unique_ptr<uint8_t[]> storage_;
};

/*
 * Implements a bounded big-endian byte stream over an owned array. Each Put checks the write end
 * against Capacity, and each Get checks the read end against the smaller of Length and Capacity.
 * Both checks go through Fits and raise before any byte or Position changes. Skip moves Position
 * with no test, so the next access is the one that rejects a bad position.
 */
#include "Buffer_stream.h"

#include <cstring>
#include <string>

#include "Dlms_text.h"

namespace {
// A zero or negative request gives 0, so a write of at least one byte then overflows at once.
int32_t ValidCapacity(int32_t capacity) { return capacity > 0 ? capacity : 0; }
}  // namespace

TBufferStream::TBufferStream(int32_t capacity)
    : Capacity(ValidCapacity(capacity)),
      Buffer(new uint8_t[static_cast<size_t>(ValidCapacity(capacity)) + 1]),
      storage_(Buffer) {}

TBufferStream::~TBufferStream() = default;

// The sum is taken in 64 bits so it cannot wrap: Position 2147483647 with width 4 gives
// 2147483651, which is above any int32 limit, so the result is false. A negative width or Position
// is also refused.
bool TBufferStream::Fits(int64_t width, int32_t limit) const {
    const int64_t pos = Position;
    return pos >= 0 && width >= 0 && pos + width <= limit;
}

// The owner sets Length directly, so it may exceed the data area; a read never goes past Capacity.
int32_t TBufferStream::ReadLimit() const { return Length < Capacity ? Length : Capacity; }

void TBufferStream::Overflow() { Raise(txt::BufferError, txt::Overflow); }

void TBufferStream::Underflow() { Raise(txt::ResponseError, txt::Incorrect); }

void TBufferStream::Skip(int32_t n) {
    // Wrap-free: Position is only checked when it is used.
    Position = static_cast<int32_t>(static_cast<int64_t>(Position) + n);
}

void TBufferStream::PutByte(uint8_t value) {
    if (!Fits(1, Capacity)) Overflow();
    Buffer[Position++] = value;
}

void TBufferStream::PutWord(uint16_t value) {
    if (!Fits(2, Capacity)) Overflow();
    Buffer[Position] = static_cast<uint8_t>(value >> 8);
    Buffer[Position + 1] = static_cast<uint8_t>(value);
    Position += 2;
}

void TBufferStream::PutDWord(uint32_t value) {
    if (!Fits(4, Capacity)) Overflow();
    // Byte i takes bits 24-8i down to 17-8i, so 0x11223344 is stored as 11 22 33 44.
    for (int i = 0; i < 4; ++i) Buffer[Position + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    Position += 4;
}

void TBufferStream::PutBytes(const uint8_t* source, int32_t n) {
    if (!Fits(n, Capacity)) Overflow();
    // The copy is skipped for zero bytes, so a null source with n 0 is never handed to memcpy; a
    // negative n already failed in Fits.
    if (n > 0) std::memcpy(Buffer + Position, source, static_cast<size_t>(n));
    Position += n;
}

void TBufferStream::PutVector(const std::vector<uint8_t>& bytes) {
    if (!Fits(static_cast<int64_t>(bytes.size()), Capacity)) Overflow();
    if (!bytes.empty()) std::memcpy(Buffer + Position, bytes.data(), bytes.size());
    Position += static_cast<int32_t>(bytes.size());
}

uint8_t TBufferStream::GetByte() {
    if (!Fits(1, ReadLimit())) Underflow();
    return Buffer[Position++];
}

uint32_t TBufferStream::GetDWord() {
    if (!Fits(4, ReadLimit())) Underflow();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Buffer[Position + i];
    Position += 4;
    return v;
}

// Bounded like a real meter: random bytes, random frames and random APDUs
// never bring it down, and it serves a proper client afterwards.

#include <gtest/gtest.h>

#include <random>

#include "Test_session.h"

using namespace simtest;

class Robustness : public Session {};

TEST_F(Robustness, RandomBytesAndFrames) {
    Start();
    std::mt19937 rng(20240315);
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    // Line noise with many flags and format bytes in it.
    for (int i = 0; i < 200; ++i) {
        Bytes noise(rng() % 64);
        for (uint8_t& b : noise) b = (rng() % 4 == 0) ? 0x7E : (rng() % 4 == 0 ? 0xA0 : byte());
        pipe->Write(noise);
    }
    // Frames with good checksums and random control bytes and information.
    for (int i = 0; i < 300; ++i) {
        Bytes info(rng() % 40);
        for (uint8_t& b : info) b = byte();
        pipe->Write(MakeFrame(Bytes{0x03}, static_cast<uint8_t>(rng() % 2 ? 1 : 16), byte(), info));
    }
    // Drain whatever the meter answered, then a new link works.
    while (!c->Reader().Next(200).empty()) {
    }
    Reconnect(1);
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8") << c->error;
}

TEST_F(Robustness, RandomApdus) {
    Start();
    std::mt19937 rng(7);
    const uint8_t tags[] = {0xC0, 0xC1, 0xC3, 0x60, 0x62, 0x05, 0x06, 0x0E, 0xD8, 0xC4};
    int answered = 0;
    for (int i = 0; i < 600; ++i) {
        Bytes apdu{tags[rng() % sizeof tags], static_cast<uint8_t>(rng() % 8)};
        size_t n = rng() % 60;
        for (size_t k = 0; k < n; ++k) {
            // Mostly plausible bytes: small numbers, type tags, lengths.
            uint32_t pick = rng() % 4;
            apdu.push_back(static_cast<uint8_t>(pick == 0 ? rng() & 0xFF : pick == 1 ? rng() % 0x1C : rng() % 8));
        }
        Bytes reply = c->Exchange(apdu);
        if (!reply.empty()) ++answered;
        if (!c->error.empty() || apdu[0] == 0x60 || apdu[0] == 0x62) {
            // Whatever happened to the link or the association, start again.
            c->error.clear();
            Reconnect(1);
        }
    }
    EXPECT_GT(answered, 300);
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8") << c->error;
}

TEST_F(Robustness, OversizedBlockTransferIsRefused) {
    meter_sim::MeterConfig cfg;
    cfg.maxTransferBytes = 1000;
    Start(cfg);
    Bytes block(500, 0x11);
    EXPECT_EQ(Ask("C1 02 81 00 01 00 00 80 00 01 FF 02 00 00 00 00 00 01 82 01 F4 " + HexOf(block)),
              "C5 02 81 00 00 00 01");
    EXPECT_EQ(Ask("C1 03 81 00 00 00 00 02 82 01 F4 " + HexOf(block)), "C5 02 81 00 00 00 02");
    EXPECT_EQ(Ask("C1 03 81 00 00 00 00 03 82 01 F4 " + HexOf(block)), "C5 03 81 11 00 00 00 03");
    // An APDU beyond the meter's max receive PDU.
    Bytes big(1100, 0x00);
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 01 FF 02 00 09 82 04 4C " + HexOf(big)), "D8 01 04");
}

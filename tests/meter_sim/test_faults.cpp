// The fault switches and the link layer's handling of bad frames: lost and
// damaged frames, wrong sequence numbers, cut connections, slow and split
// answers, a silent meter, FRMR, time-outs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Test_session.h"

using namespace simtest;

namespace {

const Bytes kServer1{0x03};
const char kGetSmall[] = "E6 E6 00 C0 01 81 00 01 00 00 80 00 00 FF 02 00";
const char kSmallAnswer[] = "E6 E7 00 C4 01 81 00 12 03 E8";

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

class Faults : public Session {
protected:
    // One I frame with the client's current sequence numbers (not advanced).
    Bytes IFrame(const std::string& info) const {
        return MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x10 | c->vs << 1), H(info));
    }
    std::optional<Frame> Next(int ms = 5000) { return ParseFrame(c->Reader().Next(ms)); }
};

TEST_F(Faults, DroppedRequestIsTakenWhenSentAgain) {
    Start();
    meter->faults().DropReceivedFrame(1);
    Bytes frame = IFrame(kGetSmall);
    pipe->Write(frame);
    EXPECT_TRUE(c->Reader().Next(300).empty());
    pipe->Write(frame);  // the same N(S): the meter never had it
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(HexOf(f->info), kSmallAnswer);
    EXPECT_EQ(f->control >> 1 & 7, c->vr);
}

TEST_F(Faults, LostAnswerIsSentAgainForTheRepeatedRequest) {
    Start();
    meter->faults().DropSentFrame(1);
    Bytes frame = IFrame(kGetSmall);
    pipe->Write(frame);
    EXPECT_TRUE(c->Reader().Next(300).empty());
    pipe->Write(frame);  // repeated with the same N(S): not executed twice, the answer comes again
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(HexOf(f->info), kSmallAnswer);
    EXPECT_EQ(f->control >> 1 & 7, c->vr);
    EXPECT_EQ(meter->stats().apdus, 2u);  // AARQ and one GET
}

TEST_F(Faults, CorruptFcsAndWrongSequenceAreRepairedByAPoll) {
    Start();
    for (int fault = 0; fault < 2; ++fault) {
        if (fault == 0) meter->faults().CorruptFcs(1);
        else meter->faults().WrongSequence(1);
        pipe->Write(IFrame(kGetSmall));
        c->vs = (c->vs + 1) & 7;
        Bytes raw = c->Reader().Next();
        std::optional<Frame> bad = ParseFrame(raw);
        if (fault == 0) {
            EXPECT_FALSE(bad) << HexOf(raw);
        } else {
            ASSERT_TRUE(bad);
            EXPECT_NE(bad->control >> 1 & 7, c->vr);
        }
        // RR with the old N(R): the answer was not received.
        pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x11), Bytes()));
        std::optional<Frame> good = Next();
        ASSERT_TRUE(good);
        EXPECT_EQ(good->control >> 1 & 7, c->vr);
        EXPECT_EQ(HexOf(good->info), kSmallAnswer);
        c->vr = (c->vr + 1) & 7;
    }
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8");
}

TEST_F(Faults, CutInTheMiddleOfAGetBlockTransfer) {
    Start(meter_sim::MeterConfig(), 1, 128, 256);
    meter->faults().CutAtBlock(2);
    Bytes first = c->Exchange(H("C0 01 81 00 01 00 00 80 00 04 FF 02 00"));
    ASSERT_GE(first.size(), 8u);
    EXPECT_EQ(HexOf(Bytes(first.begin(), first.begin() + 8)), "C4 02 81 00 00 00 00 01");
    EXPECT_TRUE(c->Exchange(H("C0 02 81 00 00 00 01")).empty());
    EXPECT_TRUE(pipe->Closed());
    EXPECT_EQ(meter->stats().cuts, 1u);
    // The meter takes the next connection as usual.
    pipe = TcpPipe(meter->StartTcp());
    Reconnect(1, 128, 256);
    EXPECT_EQ(c->Get(1, H("00 00 80 00 04 FF"), 2).size(), 1204u);
}

TEST_F(Faults, CutInTheMiddleOfASetBlockTransfer) {
    Start();
    meter->faults().CutAtBlock(2);
    EXPECT_EQ(Ask("C1 02 81 00 01 00 00 80 00 01 FF 02 00 00 00 00 00 01 03 09 05 01"), "C5 02 81 00 00 00 01");
    EXPECT_EQ(Ask("C1 03 81 01 00 00 00 02 04 02 03 04 05"), "");
    EXPECT_TRUE(pipe->Closed());
}

TEST_F(Faults, SilentMeter) {
    Start();
    meter->faults().SetSilent(true);
    pipe->Write(IFrame(kGetSmall));
    EXPECT_TRUE(c->Reader().Next(300).empty());
    meter->faults().SetSilent(false);
    pipe->Write(IFrame(kGetSmall));
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(HexOf(f->info), kSmallAnswer);
}

TEST_F(Faults, SplitFramesArriveInTwoParts) {
    Start();
    meter->faults().SetSplitFrames(true, 150);
    pipe->Write(IFrame(kGetSmall));
    Bytes part = pipe->Read(5000);
    Bytes whole =
        MakeMeterFrame(1, kServer1, static_cast<uint8_t>(((c->vs + 1) & 7) << 5 | 0x10 | c->vr << 1), H(kSmallAnswer));
    ASSERT_FALSE(part.empty());
    EXPECT_LT(part.size(), whole.size());
    while (part.size() < whole.size()) {
        Bytes more = pipe->Read(5000);
        ASSERT_FALSE(more.empty());
        part.insert(part.end(), more.begin(), more.end());
    }
    EXPECT_EQ(HexOf(part), HexOf(whole));
}

TEST_F(Faults, SlowBytesAndSlowFrames) {
    Start();
    meter->faults().SetByteDelay(10);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8");
    EXPECT_GE(ElapsedMs(t0), 21 * 10);  // every byte of the answer frame paused
    meter->faults().SetByteDelay(0);
    meter->faults().SetFrameDelay(150);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8");
    EXPECT_GE(ElapsedMs(t0), 150);
}

TEST_F(Faults, RejectedPassword) {
    Start();
    meter->faults().SetRejectPassword(true);
    Client other(*pipe, 1);
    other.Connect();
    Bytes aare = other.Associate(1, "12345678");
    ASSERT_GE(aare.size(), 25u);
    EXPECT_EQ(HexOf(Bytes(aare.begin() + 13, aare.begin() + 25)), "A2 03 02 01 01 A3 05 A1 03 02 01 0D");
    meter->faults().Clear();
    Reconnect(1);
}

TEST_F(Faults, FaultsSwitchedWhileTheMeterServes) {
    Start();
    std::atomic<bool> done{false};
    std::thread toggler([&] {
        bool on = false;
        while (!done.load()) {
            on = !on;
            meter->faults().SetSplitFrames(on, 1);
            meter->faults().SetFrameDelay(on ? 1 : 0);
            (void)meter->stats();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 40; ++i) EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8") << i << " " << c->error;
    done = true;
    toggler.join();
}

TEST_F(Faults, DamagedAndForeignFramesAreIgnored) {
    Start();
    uint64_t bad = meter->stats().badFrames;
    Bytes frame = IFrame(kGetSmall);
    Bytes damaged = frame;
    damaged[damaged.size() - 5] ^= 0x01;  // information changed: FCS wrong
    pipe->Write(damaged);
    Bytes badHcs = frame;
    badHcs[7] ^= 0xFF;  // HCS wrong
    pipe->Write(badHcs);
    pipe->Write(MakeFrame(Bytes{0x05}, 1, 0x93, Bytes()));  // for server 2
    pipe->Write(H("00 11 22 7E 7E 7E A0 05 55 7E"));         // line noise
    EXPECT_TRUE(c->Reader().Next(300).empty());
    EXPECT_GE(meter->stats().badFrames, bad + 3);
    pipe->Write(frame);
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(HexOf(f->info), kSmallAnswer);
}

TEST_F(Faults, FrameRejects) {
    Start(meter_sim::MeterConfig(), 1, 64);
    // An information field longer than negotiated: FRMR with Y.
    Bytes info(80, 0x55);
    pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x10 | c->vs << 1), info));
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x97);
    ASSERT_EQ(f->info.size(), 3u);
    EXPECT_EQ(f->info[2], 0x04);
    // Until the next SNRM every poll gets the same FRMR.
    pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x11), Bytes()));
    f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x97);
    Reconnect(1);
    // An N(R) that acknowledges nothing sent: FRMR with Z.
    pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(5 << 5 | 0x11), Bytes()));
    f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x97);
    EXPECT_EQ(f->info[2], 0x08);
    Reconnect(1);
    // A response type sent as a command (UA): FRMR with W.
    pipe->Write(MakeFrame(kServer1, 1, 0x73, Bytes()));
    f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x97);
    EXPECT_EQ(f->info[2], 0x01);
    Reconnect(1);
    // RNR: the meter answers RR and keeps its I frames back.
    pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x15), Bytes()));
    f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, static_cast<uint8_t>(c->vr << 5 | 0x11));
}

TEST_F(Faults, UnknownClientGetsDm) {
    Start();
    pipe->Write(MakeFrame(kServer1, 0x30, 0x93, Bytes()));
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x1F);
    EXPECT_EQ(f->client, 0x30);
}

TEST_F(Faults, InactivityDisconnectsTheLink) {
    meter_sim::MeterConfig cfg;
    cfg.inactivityTimeoutMs = 300;
    cfg.interCharTimeoutMs = 300;
    Start(cfg);
    // Half a frame, then silence: dropped after the inter-character time.
    Bytes frame = IFrame(kGetSmall);
    pipe->Write(Bytes(frame.begin(), frame.begin() + 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    pipe->Write(frame);
    std::optional<Frame> f = Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->control, 0x1F);  // the link timed out meanwhile: DM
    EXPECT_GE(meter->stats().badFrames, 1u);
}

TEST_F(Faults, StopWhileClientsAreConnected) {
    Start();
    auto second = TcpPipe(meter->StartTcp());
    meter->Stop();  // joins every thread; the connections are closed
    EXPECT_TRUE(pipe->Read(2000).empty());
    EXPECT_TRUE(pipe->Closed());
    meter->Stop();  // again: nothing to do
}

TEST_F(Faults, HandMadeRepliesReplaceTheMetersOwn) {
    Start();
    // The next reply: framed as any reply, the request carried out as usual.
    meter->faults().ReplaceReply(H("C5 01 81 00 00"));
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 05 FF 02 00 06 00 00 00 07"), "C5 01 81 00 00");
    EXPECT_EQ(HexOf(meter->AttributeValue(1, meter_sim::ParseObis("0-0:128.0.5.255"), 2)), "06 00 00 00 07");
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);  // one shot: then the meter's own again

    // The 2nd and the 3rd GET reply from now, counting only replies to GET.
    meter->faults().ReplaceReply(H("C4 01 81 00 FA 00"), 2, 0xC0);
    meter->faults().ReplaceReply(H("C4 01 81 01 04"), 3, 0xC0);
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 05 FF 02 00 06 00 00 00 08"), "C5 01 81 00");  // a SET does not count
    EXPECT_EQ(Ask(kGetSmall + 9), "C4 01 81 00 FA 00");
    EXPECT_EQ(Ask(kGetSmall + 9), "C4 01 81 01 04");
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);

    // A long hand-made reply is segmented by the link like the meter's own.
    Bytes longReply = H("C4 01 81 00 09 82 01 2C");
    for (int i = 0; i < 300; ++i) longReply.push_back(static_cast<uint8_t>(i));
    meter->faults().ReplaceReply(longReply);
    EXPECT_EQ(c->Exchange(H(kGetSmall + 9)), longReply);

    // Clear drops what still waits.
    meter->faults().ReplaceReply(H("C4 01 81 01 04"), 2);
    meter->faults().Clear();
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);
}

TEST_F(Faults, CountedClosingPolls) {
    Start();
    meter->faults().SetCountPolls(true);
    const auto poll = [&] { return MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x11), Bytes()); };
    const auto silence = [&] { return c->Reader().Next(300).empty(); };

    // A reply of one frame: the poll that closes it is answered with an RR
    // one above the client's V(S); the same poll again is not counted again.
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);
    for (int repeat = 0; repeat < 2; ++repeat) {
        pipe->Write(poll());
        std::optional<Frame> rr = Next();
        ASSERT_TRUE(rr);
        EXPECT_EQ(rr->control & 0x1F, 0x11);
        EXPECT_EQ(rr->control >> 5, (c->vs + 1) & 7) << repeat;
    }
    // An I frame numbered as if the poll had been an I frame of the client's
    // is dropped without a word; with its true N(S) it is answered, and the
    // meter's N(R) stays one ahead.
    const uint64_t apdus = meter->stats().apdus;
    pipe->Write(MakeFrame(kServer1, 1, static_cast<uint8_t>(c->vr << 5 | 0x10 | ((c->vs + 1) & 7) << 1), H(kGetSmall)));
    EXPECT_TRUE(silence());
    EXPECT_EQ(meter->stats().apdus, apdus);
    pipe->Write(IFrame(kGetSmall));
    c->vs = (c->vs + 1) & 7;
    std::optional<Frame> answer = Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(HexOf(answer->info), kSmallAnswer);
    EXPECT_EQ(answer->control >> 5, (c->vs + 1) & 7);
    c->vr = (c->vr + 1) & 7;
    pipe->Write(poll());
    ASSERT_TRUE(Next());  // counted: now two ahead

    // A segmented reply (400 long-unsigned in frames of 128 bytes): the
    // closing poll is answered by an I frame without information that takes
    // the next send number; N(R) now three ahead.
    const Bytes many = c->Exchange(H("C0 01 81 00 01 00 00 80 00 04 FF 02 00"));
    ASSERT_GT(many.size(), 256u) << c->error;
    pipe->Write(poll());
    std::optional<Frame> empty = Next();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->control & 0x11, 0x10);  // I, final
    EXPECT_TRUE(empty->info.empty());
    EXPECT_EQ(empty->control >> 1 & 7, c->vr);
    EXPECT_EQ(empty->control >> 5, (c->vs + 3) & 7);
    // The next I frame must acknowledge that frame too.
    pipe->Write(IFrame(kGetSmall));
    EXPECT_TRUE(silence());
    c->vr = (c->vr + 1) & 7;
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);

    // Switched off, a poll counts for nothing and numbers are checked as
    // ever again after the next SNRM.
    meter->faults().SetCountPolls(false);
    Reconnect(1);
    EXPECT_EQ(Ask(kGetSmall + 9), kSmallAnswer + 9);
    pipe->Write(poll());
    std::optional<Frame> rr = Next();
    ASSERT_TRUE(rr);
    EXPECT_EQ(rr->control >> 5, c->vs);
}

TEST_F(Faults, NoiseInPlaceOfFrames) {
    Start();
    meter->faults().SetNoise(true);
    const Bytes request = IFrame(kGetSmall);
    pipe->Write(request);
    const size_t size = MakeMeterFrame(1, kServer1, 0x10, H(kSmallAnswer)).size();
    Bytes noise;
    while (noise.size() < size) {
        Bytes more = pipe->Read(5000);
        ASSERT_FALSE(more.empty());
        noise.insert(noise.end(), more.begin(), more.end());
    }
    EXPECT_EQ(noise, Bytes(size, 0x55));
}

#pragma once
// A meter on a loopback TCP port with an associated raw test client.

#include <gtest/gtest.h>

#include <memory>

#include "Meter_sim.h"
#include "Test_client.h"

namespace simtest {

class Session : public ::testing::Test {
protected:
    // client 1 is the management association (password 12345678), 16 the public one.
    void Start(meter_sim::MeterConfig config = meter_sim::MeterConfig(), uint8_t client = 1, uint16_t maxInfo = 128,
               uint16_t maxPdu = 1024) {
        meter = std::make_unique<meter_sim::Meter>(config);
        pipe = TcpPipe(meter->StartTcp());
        Reconnect(client, maxInfo, maxPdu);
    }
    void Reconnect(uint8_t client, uint16_t maxInfo = 128, uint16_t maxPdu = 1024) {
        c = std::make_unique<Client>(*pipe, client);
        c->Connect(maxInfo);
        Bytes aare = client == 16 ? c->Associate(0, "", maxPdu) : c->Associate(1, "12345678", maxPdu);
        ASSERT_GE(aare.size(), 18u) << c->error;
        ASSERT_EQ(aare[17], 0x00) << "association refused: " << HexOf(aare);
    }
    // One request APDU, the answer APDU, as hex.
    std::string Ask(const std::string& apduHex) { return HexOf(c->Exchange(H(apduHex))); }
    std::string GetHex(uint16_t classId, const std::string& ln, uint8_t attr, const std::string& selection = "") {
        return HexOf(c->Get(classId, H(ln), attr, H(selection)));
    }

    std::unique_ptr<meter_sim::Meter> meter;
    std::unique_ptr<Pipe> pipe;
    std::unique_ptr<Client> c;
};

}  // namespace simtest

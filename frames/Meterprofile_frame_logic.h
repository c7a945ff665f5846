#pragma once
// The logic of the meter-profile page, without a window: the 22 rows that
// show, for the client (this program) and the server (the meter), what the
// meter's DLMS client and its link layer used and received last: the
// association's state, the HDLC addresses, the elements of the last
// association request and response, and the negotiated sizes.
//
// The page (TMeterProfileFrame, a TBaseFrame) repaints every 200 ms, also
// while an operation of the meter runs: each tick it calls Refresh, which
// copies the figures as the client publishes them for other threads (its
// association records, the link's addresses and sizes). The cells are then
// texts of that snapshot.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Dlms_apdu.h"

class TProfileElement;

// The row ids, 6 to 27.
constexpr int kMeterProfileFirstRow = 6;
constexpr int kMeterProfileLastRow = 27;

// What the page shows of a meter, copied on the window thread.
struct TMeterLinkSnapshot {
    bool HasClient = false;
    int Alive = -1;  // TDLMS::IsAlive
    TAssociationParams Request;   // the last AARQ
    TAssociationParams Response;  // the last AARE
    uint8_t ServerScheme = 1;
    uint16_t SentClient = 0, SentServerUpper = 0, SentServerLower = 0;
    uint16_t ReceivedClient = 0, ReceivedServerUpper = 0, ReceivedServerLower = 0;
    uint16_t ProposedMaxInfoTx = 0, ProposedMaxInfoRx = 0;  // the last SNRM
    uint16_t PeerMaxInfoTx = 0, PeerMaxInfoRx = 0;          // the last UA
};

// Copies the figures of the profile's client. Call it on the window thread
// (which alone makes and deletes the client), also while a worker uses it.
TMeterLinkSnapshot TakeLinkSnapshot(const TProfileElement& profile);

// "Lowest Security" ... "High Security ECDSA"; other values in decimal.
std::string SecurityLevelName(int32_t mechanism);

class TMeterProfileFrameLogic {
public:
    // Takes the meter shown (SetNode); null keeps the previous one. Then
    // as Refresh.
    void SetProfile(const TProfileElement* profile);
    const TProfileElement* Profile() const { return profile_; }
    // Takes a new snapshot of the meter's figures.
    void Refresh();
    const TMeterLinkSnapshot& Snapshot() const { return snapshot_; }

    // "Meter: <profile name>".
    std::string HeaderText() const;
    static std::vector<std::string> Columns();  // Parameter, Client, Server
    // The row ids in order (6..27).
    static std::vector<int> RowIds();
    static std::string RowCaption(int id);
    // Column 0 the caption, 1 the client, 2 the server; empty before the
    // meter has a client.
    std::string CellText(int id, int column) const;
    static std::string HeaderInfoHint(int column);

private:
    const TProfileElement* profile_ = nullptr;
    TMeterLinkSnapshot snapshot_;
};

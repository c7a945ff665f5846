#pragma once
// The DLMS/COSEM client of one meter (IEC 62056-5-3, logical-name
// referencing). It owns the meter's port, the HDLC link over it and two APDU
// buffers, opens and releases the association on demand and carries one APDU
// at a time: Exchange puts the LLC header in front of a request, hands it to
// the link, which sends it in I frames and collects the reply's frames, and
// dispatches on the reply tag. GET, SET and ACTION work item by item with
// block transfer (their APDUs built and parsed by Dlms_apdu.h), one reconnect
// and repeat per item where that is safe, and hand back one result vector;
// Dlms_request.h reads, writes and runs single items.
//
// Result vector of Get, Set and Action: the number of items (A-XDR length
// form), then per item in list order its entry: the value bytes (GET), the
// byte 00 (SET), the returned data or 00 (ACTION), or the error record
// FA, count, UTF-16 code units of the failure text high byte first.
//
// Threads: one worker thread uses a client at a time. From the window thread
// only SetAbort, IsAlive, AssociationRecords and AssociationSnapshot,
// Counters and ResetCounters, and, while no operation runs, Disconnect and
// RebindSettings are called. Every failure is an Exception; an empty message
// is the user's stop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dlms_apdu.h"

class Exception;
class TBufferStream;
class TDLMSObjectList;
class TDLMSReadWriteObject;
class THDLC;
struct TProfileSettings;
class TZPort;

// The association states of the client.
enum : int32_t { kNotAssociated = 1, kAssociated = 2 };

// What the meter-profile page shows of a client: its state, the last
// association request and response, and the addresses and frame sizes of
// its link.
struct TAssociationSnapshot {
    int Alive = -1;  // as IsAlive
    TAssociationParams Request;
    TAssociationParams Response;
    // Addresses of the last frame sent and received.
    uint16_t SentClient = 0, SentServerUpper = 0, SentServerLower = 0;
    uint16_t ReceivedClient = 0, ReceivedServerUpper = 0, ReceivedServerLower = 0;
    // The frame sizes the last SNRM proposed and the meter's UA answered.
    uint16_t ProposedMaxInfoTx = 0, ProposedMaxInfoRx = 0;
    uint16_t PeerMaxInfoTx = 0, PeerMaxInfoRx = 0;
};

// The counters of the main window's error panel.
struct TClientCounters {
    int32_t RetryCount = 0;   // items repeated after a reconnect ("DE:")
    bool HasLink = false;
    int32_t RepeatCount = 0;  // repeated link exchanges (" HE:")
};

class TDLMS {
public:
    explicit TDLMS(TProfileSettings* profile);
    // Frees the buffers, the link and the port, then clears the main window's
    // activity indicator. Does not release the association.
    ~TDLMS();
    TDLMS(const TDLMS&) = delete;
    TDLMS& operator=(const TDLMS&) = delete;

    // Sets or clears the stop request of the client, its link and its port.
    void SetAbort(bool flag);
    // The client and its link read their settings from profile from now on
    // (which must outlive the client). Only while no operation runs.
    void RebindSettings(TProfileSettings* profile);
    // The error panel's counters, and their reset; any thread.
    TClientCounters Counters() const;
    void ResetCounters();
    bool IsAborted() const { return AbortRequested.load(std::memory_order_acquire); }
    // Sleeps ms through the port's abortable wait; the stop request ends it
    // with the abort exception.
    void Delay(uint32_t ms);
    // -1 port closed; 1 active within the inactivity time-out; 0 idle longer.
    int IsAlive() const;
    // Opens the link (port, mode E where asked, SNRM/UA) and the association.
    void Connect();
    // Releases the association (its failures ignored) and closes the link.
    // Raises only the stop request.
    void Disconnect();
    // Sends the request in the send buffer (tags C0, C1, C3: the caller wrote
    // it from byte 4 on and passes the end position; 60 and 62 are built
    // here) and leaves the reply in the receive buffer, positioned behind the
    // reply tag.
    void Exchange(uint8_t tag, int32_t end);

    void Get(std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result);
    void Set(const std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result);
    void Action(const std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result);

    // Decodes an object_list value (array of object-list elements) at pos
    // into the list, replacing what it held; on failure the list is empty.
    static void DecodeObjectList(const std::vector<uint8_t>& bytes, size_t& pos, TDLMSObjectList& list);

    // Reads a confirmed-service-error / exception-response reply at the read
    // position and raises its text.
    [[noreturn]] void RaiseConfirmedServiceError();
    [[noreturn]] void RaiseExceptionResponse();
    // Choice 1 with code 0 passes; choice 1 with another code raises the
    // access text; any other choice raises "Response error: Incorrect".
    static void CheckDataAccessResult(uint8_t choice, uint8_t code);
    // A number in 0..bound-1 from the system's random source.
    int Random(int bound);

    // ---- state
    TProfileSettings* Profile;
    std::unique_ptr<TZPort> Port;
    std::unique_ptr<TBufferStream> ReceiveBuffer;
    std::unique_ptr<TBufferStream> SendBuffer;
    std::atomic<bool> AbortRequested{false};
    uint8_t InvokeId = 0;
    int32_t AssociationState = kNotAssociated;
    uint8_t ServerChallenge[16] = {};
    uint8_t ServerChallengeLength = 0;
    // The last association request and response. The worker that uses the
    // client writes them; other threads read the copy AssociationRecords
    // gives.
    TAssociationParams AarqInfo;
    TAssociationParams AareInfo;
    // A copy of AarqInfo and AareInfo as they stood at the end of the last
    // association or release (and while one waits for the meter); any
    // thread may take it, also while a worker runs.
    void AssociationRecords(TAssociationParams& request, TAssociationParams& response) const;
    // The records with the link's addresses and sizes; any thread.
    TAssociationSnapshot AssociationSnapshot() const;
    // The largest APDU a request may have (block transfer cuts by it).
    uint16_t MaxSendPdu = 0;
    // The largest reply accepted: CosemRxBufSize at the last request.
    int32_t ClientMaxReceivePdu = 0;
    std::unique_ptr<THDLC> HDLC;
    // Millisecond tick of the last connect or frame sent.
    std::atomic<uint32_t> LastActivity{0};
    // Items repeated after a reconnect (shown after "DE:"; the main window resets it).
    std::atomic<int32_t> RetryCount{0};
    // A block transfer is bounded: an item whose reply APDUs add up to more
    // than this ends with an error record instead of growing without limit.
    uint64_t MaxTransferSize = uint64_t{64} << 20;
    // An exchange was stopped half-way: the next operation takes the link
    // down and sets it up again before it sends anything.
    bool LinkOutOfStep() const { return linkOutOfStep_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> linkOutOfStep_{false};
    // Publishes AarqInfo and AareInfo for AssociationRecords.
    void PublishAssociation();
    void Stamp();
    void ThrowIfAborted() const;
    void Trace(const std::string& line) const;
    void ParseAare();
    uint8_t NextInvokeId();
    // Puts a request built behind its tag into the send buffer; returns its end.
    int32_t PutRequest(const std::vector<uint8_t>& body);
    // The reply in the receive buffer from its read position on.
    apdu::TBytesView Reply() const;
    // Reserves the room the head of a value in blocks (from result[start])
    // announces, at most the transfer bound.
    void ReserveAnnounced(std::vector<uint8_t>& result, size_t start) const;

    // Runs one item: attempt() appends the item's entry; a failure drops what
    // the attempt added, reconnects and repeats once where mayRepeat() allows
    // for the failures that call for it, else appends the error record.
    template <class Attempt, class MayRepeat>
    void RunItem(std::vector<uint8_t>& result, Attempt attempt, MayRepeat mayRepeat);
    // A read time-out, no association or an incorrect reply: a new
    // association may serve where this one failed.
    static bool CallsForReconnect(const Exception& e);
    void Reconnect(const std::string& message);

    void GetItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result);
    // The request side shared by SET and ACTION: builds and sends the next
    // request of the attempt; returns after the exchange.
    void SendNextBlock(uint8_t tag, const TDLMSReadWriteObject& item, apdu::TDataTransfer& s);
    void SetItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result);
    void ActionItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result, bool& mayHaveRun);

    // What the next exchange carries of a secret (the password, a secret
    // attribute's value): the request's bytes [secretBegin_, secretEnd_) in
    // the send buffer, and with replySecret_ the value in the GET reply. Its
    // traces show them masked; the exchange clears both when it ends.
    const uint8_t* secretBegin_ = nullptr;
    const uint8_t* secretEnd_ = nullptr;
    bool replySecret_ = false;
    // The request being built (kept for its room).
    std::vector<uint8_t> request_;
    mutable std::mutex recordsMutex_;
    TAssociationParams shownAarq_;
    TAssociationParams shownAare_;
};

/*
 * A TCP client port. Connect resolves the address and tries each result without blocking, within
 * ReadTimeout. One reader thread polls the socket beside its wake descriptor: it appends received
 * bytes, and it sends whatever part of a block Write could not send at once, working from SendCopy
 * with txOffset_ and txLength_ under txMutex_. Every received chunk marks the frame complete and
 * sets readSignalled_, which Read waits on, while writeSignalled_ ends WriteAndWait. PeerLost is
 * where the connection is marked lost: it also finishes a pending block as failed. Purge and
 * PeerLost take both mutexes so the reader never acts halfway through their changes.
 */
#include "Ztcpport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// EINTR is handled like a full socket: the operation is tried again on the next poll round.
bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
// MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT keeps
// Write from blocking the caller.
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
}  // namespace

TZTcpPort::TZTcpPort() : TZPort(5000, 5000, 500) {}

TZTcpPort::~TZTcpPort() { Close(); }

int32_t TZTcpPort::Configure(const std::string& text) {
    std::vector<TConfigWord> words;
    // A text of another kind returns -1 and changes nothing.
    if (!ParseConfigText(text, "tcp", false, words)) return kPortNotOpen;
    bool newReceive = false, newSend = false, badSize = false;
    for (const auto& w : words) {
        if (TakeCommonKey(w, newReceive, newSend, badSize)) continue;
        if (w.Key == "addr") {
            // The address and port are taken only while closed; on an open port they are silently
            // skipped.
            if (!IsOpen()) TakeConfigText(w, addr_);
        } else if (w.Key == "port") {
            if (!IsOpen()) TakeConfigNumber(w, port_, 16);
        }
    }
    // A new buffer size on an open port stops the reader, swaps the buffer, and restarts the
    // reader. Any failure closes the port and returns -2.
    if (IsOpen() && (newReceive || newSend)) {
        // The buffers are swapped only while the reader is stopped.
        StopReader();
        const bool ok = (!newReceive || ReplaceReceiveBuffer()) && (!newSend || ReplaceSendBuffer());
        if (!ok || !StartReader()) {
            Close();
            return kPortOpenFailed;
        }
    }
    // A refused size is reported only after every other word has been taken.
    return badSize ? kPortBadLength : kPortOk;
}

int32_t TZTcpPort::GetConfiguration(std::string& text) {
    text = "tcp addr=" + addr_ + " port=" + std::to_string(port_.load());
    AppendSizes(text);
    AppendTimes(text);
    return kPortOk;
}

int32_t TZTcpPort::OpenConnection() {
    const int32_t r = Connect();
    if (r < 0) return r;
    // The lost flag is cleared only after a successful connect, and the frame starts empty.
    disconnected_ = false;
    ReceiveLength = 0;
    return StartReader() ? kPortOk : kPortEventsFailed;
}

int32_t TZTcpPort::Connect() {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // An empty address fails without resolving; the port number is passed as decimal service text.
    if (addr_.empty() || getaddrinfo(addr_.c_str(), std::to_string(port_.load()).c_str(), &hints, &list) != 0)
        return kPortOpenFailed;

    // One deadline covers every address: with ReadTimeout 5000, all attempts together get 5 s;
    // with 0 or less, they get 1000 ms.
    const int32_t limit = ReadTimeout > 0 ? ReadTimeout.load() : 1000;
    const auto deadline = DeadlineAfter(limit);
    int connected = -1;
    for (addrinfo* ai = list; ai && connected < 0; ai = ai->ai_next) {
        // Once the deadline has passed or an abort is set, no further address is tried.
        if (AbortRequested() || TPortClock::now() >= deadline) break;
        const int s = socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0) continue;
        if (connect(s, ai->ai_addr, ai->ai_addrlen) == 0) {
            connected = s;
            break;
        }
        if (errno == EINPROGRESS) {
            // Bounded by the port's time-out and the abort flag, never by
            // the system's own minutes-long connect time-out.
            for (;;) {
                if (AbortRequested()) break;
                pollfd fds[2] = {{s, POLLOUT, 0}, {AbortFd(), POLLIN, 0}};
                // Without an abort descriptor, only the socket is polled.
                const int pr = PollUntil(fds, AbortFd() >= 0 ? 2 : 1, deadline);
                // A deadline or poll error gives up on this socket.
                if (pr <= 0) break;
                // Only the abort descriptor woke the poll. If the flag is still set, the loop's
                // first test breaks; if it was withdrawn, the descriptor is emptied and waiting
                // continues.
                if (!fds[0].revents) {
                    ClearStaleAbort();
                    continue;
                }
                int error = 0;
                socklen_t len = sizeof error;
                // Writable does not mean connected; SO_ERROR tells whether the connect succeeded.
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) connected = s;
                break;
            }
        }
        if (connected < 0) close(s);
    }
    freeaddrinfo(list);
    if (connected < 0) return kPortOpenFailed;
    const int one = 1;
    // Small blocks go out at once; a failure of this option is ignored.
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sock_.store(connected, std::memory_order_release);
    return kPortOk;
}

bool TZTcpPort::StartReader() {
    // The flags are reset before the thread starts, because it reads them on every poll round. Any
    // remainder of an earlier block is dropped.
    rxFull_ = false;
    peerClosed_ = false;
    txActive_ = false;
    reader_ = std::make_unique<ReadTcpThread>(this);
    return reader_->Start();
}

void TZTcpPort::StopReader() {
    if (reader_) reader_->Stop();
    reader_.reset();
    // A block the reader was still finishing ends as failed: SendDone drops before SendLength, as
    // the write order requires, and writeSignalled_ lets WriteAndWait return -99.
    if (txActive_.exchange(false)) {
        SendDone.store(false, std::memory_order_release);
        SendLength.store(0, std::memory_order_release);
        writeSignalled_ = true;
    }
}

int32_t TZTcpPort::Close() {
    // The lost flag is set first. The reader is stopped before the socket is closed and the
    // buffers are freed, so it never touches released memory.
    disconnected_ = true;
    StopReader();
    const int s = sock_.exchange(-1);
    if (s >= 0) {
        shutdown(s, SHUT_RDWR);
        close(s);
    }
    FreeBuffers();
    readSignalled_ = false;
    writeSignalled_ = false;
    FrameComplete = false;
    // Each wait wakes and tests its predicate again; WriteAndWait ends on the lost flag.
    NotifyWaiters();
    return kPortOk;
}

int32_t TZTcpPort::Purge() {
    if (!IsOpen()) return kPortNotOpen;
    // A lost connection cannot be purged; it reports -88 until the port is reopened.
    if (disconnected_) return kPortDisconnected;
    {
        // Both mutexes are held together so that neither a Receive append nor a SendRest step
        // falls across the reset. A partly sent block is abandoned.
        std::scoped_lock lock(txMutex_, rxMutex_);
        writeSignalled_ = false;
        SendDone.store(false, std::memory_order_release);
        SendLength.store(0, std::memory_order_release);
        txActive_ = false;
        readSignalled_ = false;
        FrameComplete.store(false, std::memory_order_release);
        ReceiveLength.store(0, std::memory_order_release);
        rxFull_ = false;
    }
    // The reader is woken to rebuild its poll set now that rxFull_ and txActive_ are cleared.
    if (reader_) reader_->Wake();
    NotifyWaiters();
    return kPortOk;
}

int32_t TZTcpPort::Write(int32_t length, const uint8_t* source) {
    const int s = sock_.load();
    if (s < 0) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    // Only one block may be in flight.
    if (SendLength.load(std::memory_order_acquire) != 0) return kPortWritePending;
    if (length < 0 || length > SendSize()) return kPortBadLength;
    // A zero length returns 0 without touching the send state.
    if (length == 0) return 0;
    uint8_t* const buffer = SendBuffer.load();
    // memmove allows a source that overlaps SendBuffer.
    if (source) std::memmove(buffer, source, static_cast<size_t>(length));
    bool handOver = false;
    bool lost = false;
    {
        std::lock_guard<std::mutex> lock(txMutex_);
        writeSignalled_ = false;
        // SendLength is raised before sending, under txMutex_, so WaitSent sees the block as
        // pending until one of the paths below finishes it.
        SendLength.store(length, std::memory_order_release);
        const ssize_t n = send(s, buffer, static_cast<size_t>(length), kSendFlags);
        if (n == length) {
            SendDone.store(true, std::memory_order_release);
            SendLength.store(0, std::memory_order_release);
            writeSignalled_ = true;
        } else if (n >= 0 || WouldBlock(errno)) {
            // The socket took part of the block: the reader sends the rest
            // from its own copy as soon as the socket can take more.
            const int32_t sent = n > 0 ? static_cast<int32_t>(n) : 0;
            std::memcpy(SendCopy(), buffer + sent, static_cast<size_t>(length - sent));
            txOffset_ = 0;
            txLength_ = length - sent;
            txActive_ = true;
            handOver = true;
        } else {
            // The connection broke: the loss is reported at once, so that
            // the caller sees it with this write.
            SendDone.store(false, std::memory_order_release);
            SendLength.store(0, std::memory_order_release);
            writeSignalled_ = true;
            lost = true;
        }
    }
    // PeerLost is called outside txMutex_ because it locks both mutexes itself.
    if (lost) {
        PeerLost();
        return kPortDisconnected;
    }
    // The wake makes the reader add POLLOUT for the handed-over rest.
    if (handOver) reader_->Wake();
    NotifyWaiters();
    // A handed-over block also returns its length; completion shows later through SendLength and
    // writeSignalled_.
    return length;
}

int32_t TZTcpPort::WriteAndWait(int32_t length, const uint8_t* source) {
    const int32_t r = Write(length, source);
    // A failed Write or a zero length is returned as it is.
    if (r != length || length == 0) return r;
    const bool signalled = WaitFor([&] { return writeSignalled_.load() || disconnected_.load(); },
                                   DeadlineAfter(WriteTimeout));
    if (!signalled) return kPortTimeout;
    if (disconnected_) return kPortDisconnected;
    // A block ended without success, such as one dropped by StopReader during a buffer change,
    // gives -99.
    return SendDone.load(std::memory_order_acquire) ? length : kPortTimeout;
}

int32_t TZTcpPort::Read(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    // readSignalled_ is set by the first chunk after a purge, and also by PeerLost, so a loss ends
    // this wait too.
    const bool signalled = WaitFor([&] { return readSignalled_.load(std::memory_order_acquire); },
                                   DeadlineAfter(ReadTimeout));
    FrameComplete.store(true, std::memory_order_release);
    if (!signalled) return kPortTimeout;
    // Because PeerLost also sets readSignalled_, the loss is told apart only after the wait.
    if (disconnected_) return kPortDisconnected;
    // Being signalled without any bytes counts as a time-out.
    if (ReceiveLength.load(std::memory_order_acquire) <= 0) return kPortTimeout;
    CopyFrame(destination);
    return kPortOk;
}

int32_t TZTcpPort::Poll(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    // Unlike Read, this returns at once when nothing has arrived.
    if (!readSignalled_.load(std::memory_order_acquire)) return kPortNoFrame;
    FrameComplete.store(true, std::memory_order_release);
    if (disconnected_) return kPortDisconnected;
    if (ReceiveLength.load(std::memory_order_acquire) <= 0) return kPortTimeout;
    CopyFrame(destination);
    return kPortOk;
}

void TZTcpPort::PeerLost() {
    {
        // The caller (through Write) and the reader (through Receive and SendRest) both call this.
        // Holding both mutexes keeps these marks consistent with an append or send in progress.
        std::scoped_lock lock(txMutex_, rxMutex_);
        disconnected_.store(true, std::memory_order_release);
        peerClosed_ = true;
        FrameComplete.store(true, std::memory_order_release);
        // Both signals are set so that Read and WriteAndWait end at once; peerClosed_ stops the
        // reader from watching the socket.
        readSignalled_.store(true, std::memory_order_release);
        // A block still on its way will never arrive: finish it as failed.
        txActive_ = false;
        SendDone.store(false, std::memory_order_release);
        SendLength.store(0, std::memory_order_release);
        writeSignalled_.store(true, std::memory_order_release);
    }
    NotifyWaiters();
}

// ==================================================================== reader

void ReadTcpThread::Execute() {
    TZTcpPort& port = *Port;
    // The socket is read once: the reader is restarted whenever the socket or buffers change.
    const int s = port.sock_.load();
    while (!Terminated()) {
        const bool gone = port.peerClosed_.load(std::memory_order_acquire);
        // While the buffer is full, POLLIN is dropped, so unread bytes wait in the socket and poll
        // does not spin on them. After a loss, only the wake descriptor is watched.
        const bool watchIn = !gone && !port.rxFull_.load(std::memory_order_acquire);
        const bool watchOut = !gone && port.txActive_.load(std::memory_order_acquire);
        pollfd fds[2] = {{WakeFd(), POLLIN, 0},
                         {s, static_cast<short>((watchIn ? POLLIN : 0) | (watchOut ? POLLOUT : 0)), 0}};
        // There is no deadline: only a wake or a socket event ends the poll.
        const int r = PollUntil(fds, (watchIn || watchOut) ? 2 : 1, TPortClock::time_point::max());
        if (Terminated()) break;
        // After a poll error, the thread pauses 50 ms (or until woken) so the loop cannot spin.
        if (r < 0) {
            pollfd idle{WakeFd(), POLLIN, 0};
            PollUntil(&idle, 1, TPortClock::now() + std::chrono::milliseconds(50));
            continue;
        }
        if (fds[0].revents) ClearWake();
        const short ev = fds[1].revents;
        // POLLHUP and POLLERR go through Receive and SendRest, where recv or send reports the
        // loss.
        if (watchIn && (ev & (POLLIN | POLLHUP | POLLERR))) Receive();
        if (watchOut && (ev & (POLLOUT | POLLHUP | POLLERR))) SendRest();
    }
}

void ReadTcpThread::Receive() {
    TZTcpPort& port = *Port;
    bool lost = false;
    {
        std::lock_guard<std::mutex> lock(port.rxMutex_);
        const int32_t length = port.ReceiveLength.load(std::memory_order_relaxed);
        const int32_t room = port.ReceiveSize() - length;
        // Example: with rbsz 256 and 256 bytes held, room is 0, so rxFull_ is set and the frame is
        // signalled as complete.
        if (room <= 0) {
            // Full: the frame ends here; further bytes wait in the socket
            // until the next purge.
            port.rxFull_ = true;
        } else {
            // recv is limited to the remaining room and writes after the current length, so chunks
            // append.
            const ssize_t n = recv(port.sock_.load(), port.ReceiveBuffer.load() + length,
                                   static_cast<size_t>(room), MSG_DONTWAIT);
            if (n > 0) {
                port.ReceiveLength.store(length + static_cast<int32_t>(n), std::memory_order_release);
            } else if (n == 0 || !WouldBlock(errno)) {
                lost = true;
            } else {
                // A wake with nothing to read signals nothing.
                return;
            }
        }
        if (!lost) {
            // Each chunk marks the frame complete at once; ByteTime plays no part here.
            port.FrameComplete.store(true, std::memory_order_release);
            port.readSignalled_.store(true, std::memory_order_release);
        }
    }
    // PeerLost runs after rxMutex_ is released, since it takes both mutexes.
    if (lost)
        port.PeerLost();
    else
        port.NotifyWaiters();
}

void ReadTcpThread::SendRest() {
    TZTcpPort& port = *Port;
    bool lost = false, finished = false;
    {
        std::lock_guard<std::mutex> lock(port.txMutex_);
        // txActive_ is false when the block was purged or dropped by StopReader meanwhile.
        if (!port.txActive_) return;  // purged meanwhile
        const int32_t offset = port.txOffset_, length = port.txLength_;
        const ssize_t n = send(port.sock_.load(), port.SendCopy() + offset, static_cast<size_t>(length - offset),
                               kSendFlags);
        if (n > 0) {
            // Example: with txLength_ 40, a send of 25 moves the offset to 25, and the remaining
            // 15 go on a later POLLOUT.
            port.txOffset_ = offset + static_cast<int32_t>(n);
            if (port.txOffset_ == length) {
                port.txActive_ = false;
                port.SendDone.store(true, std::memory_order_release);
                port.SendLength.store(0, std::memory_order_release);
                port.writeSignalled_.store(true, std::memory_order_release);
                finished = true;
            }
        } else if (n < 0 && !WouldBlock(errno)) {
            lost = true;
        }
    }
    if (lost)
        port.PeerLost();
    else if (finished)
        port.NotifyWaiters();
}

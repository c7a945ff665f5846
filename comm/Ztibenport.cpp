/*
 * Carries HDLC frames to a serial line of a network serial server over UDP, with no thread of its
 * own. OpenConnection resolves the server and sends the line settings as an "init" datagram from a
 * short-lived control socket. It then keeps one data socket bound to a local port and connected to
 * the server. Write sends each block inline as one datagram, while Poll, Read and WaitReceive
 * receive on the socket as they wait and append each datagram to the receive buffer. A frame ends
 * after kFrameEndMs of silence or when the buffer fills; Purge resets the counters between frames.
 */
#include "Ztibenport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Every datagram is followed by this pause inside SendDatagram, so the two "init" datagrams alone
// take at least 100 ms.
constexpr int32_t kDatagramPauseMs = 50;
// Poll waits only this long while nothing has arrived, so an idle poll returns quickly; once bytes
// are collected it waits kFrameEndMs instead.
constexpr int32_t kFirstDatagramWaitMs = 10;

// A UDP socket bound to the local port on every address and connected to
// the server; -1 on any failure.
int OpenUdp(uint16_t localPort, const sockaddr_in& server) {
    // SOCK_CLOEXEC keeps the descriptor from passing into a program started with exec.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(localPort);
    // Binding fixes the local port the server expects for this line; connecting lets send go to
    // the server without an address and makes the kernel drop datagrams from any other source.
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        close(s);
        return -1;
    }
    return s;
}
}  // namespace

TZTibenPort::TZTibenPort() : TZPort(5000, 5000, 500) {}

TZTibenPort::~TZTibenPort() { Close(); }

int TZTibenPort::LineNumber(const std::string& name) {
    int n = 1;
    if (name.size() > 3 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0)) {
        int32_t v = -1;
        if (ParseInt32(name.substr(3), v) && v >= 1 && v <= 255) n = v;
    }
    if (n > 32) n -= 32;
    return n;
}

TZTibenPort::TEndpoints TZTibenPort::Endpoints(int line, uint16_t serverPort, uint16_t bindBase) {
    TEndpoints e{};
    const int odd = bindBase + 2 * line - 1, even = bindBase + 2 * line - 2;
    if (serverPort != 0) {
        e.HasControl = true;
        e.ControlPort = static_cast<uint16_t>(odd);
        e.DataPort = static_cast<uint16_t>(even);
        e.RemotePort = serverPort;
    } else {
        e.HasControl = false;
        e.DataPort = static_cast<uint16_t>(odd);
        e.RemotePort = static_cast<uint16_t>(even);
    }
    return e;
}

std::string TZTibenPort::InitCommand(int32_t baud, int32_t parity, int32_t data, int32_t stop) {
    // Parity 1 gives 'o', 2 gives 'e' and any other value 'n', and the stop value is sent plus
    // one, so the defaults (2400, 2, 8, 1) make "init 2400 e 8 2".
    const char letter = parity == 1 ? 'o' : parity == 2 ? 'e' : 'n';
    return "init " + std::to_string(baud) + " " + letter + " " + std::to_string(data) + " " + std::to_string(stop + 1);
}

int32_t TZTibenPort::Configure(const std::string& text) {
    std::vector<TConfigWord> words;
    if (!ParseConfigText(text, "tiben", false, words)) return kPortNotOpen;
    bool newReceive = false, newSend = false, badSize = false;
    // The line settings before the change, used afterwards to tell whether the server must learn
    // new ones.
    const int32_t oldBaud = baud_, oldParity = parity_, oldData = data_, oldStop = stop_;
    for (const auto& w : words) {
        if (TakeCommonKey(w, newReceive, newSend, badSize)) continue;
        if (w.Key == "addr") {
            // The address and both port numbers change only while closed, because the open sockets
            // are already bound and connected with them.
            if (!IsOpen()) TakeConfigText(w, addr_);
        } else if (w.Key == "sport") {
            if (!IsOpen()) TakeConfigNumber(w, sport_, 16);
        } else if (w.Key == "bport") {
            if (!IsOpen()) TakeConfigNumber(w, bport_, 16);
        } else if (w.Key == "name") {
            TakeConfigText(w, name_);  // reaches the server with the next opening
        } else if (w.Key == "data") {
            TakeConfigNumber(w, data_, 8);
        } else if (w.Key == "parity") {
            TakeConfigNumber(w, parity_, 8);
        } else if (w.Key == "stop") {
            TakeConfigNumber(w, stop_, 8);
        } else if (w.Key == "baud") {
            TakeConfigNumber(w, baud_, 32);
        }
    }
    // No thread reads the buffers, so they can be replaced in place.
    if (IsOpen() && ((newReceive && !ReplaceReceiveBuffer()) || (newSend && !ReplaceSendBuffer())))
        return kPortOpenFailed;
    // New line settings on an open line (the baud switch of a mode E start)
    // must reach the server, which only learns them from "init".
    if (IsOpen() && openEndpoints_.HasControl &&
        InitCommand(baud_, parity_, data_, stop_) != InitCommand(oldBaud, oldParity, oldData, oldStop)) {
        // Reached only when the rendered command differs, so configuring the same settings again
        // sends nothing; a failure of the control socket is returned as it is.
        const int32_t r = SendInit(openEndpoints_);
        if (r < 0) return r;
    }
    // A bad buffer size does not stop the other keys from being taken; it is reported only at the
    // end.
    return badSize ? kPortBadLength : kPortOk;
}

int32_t TZTibenPort::GetConfiguration(std::string& text) {
    text = "tiben addr=" + addr_ + " sport=" + std::to_string(sport_.load()) + " bport=" +
           std::to_string(bport_.load()) + " name=" + name_;
    const auto add = [&](const char* key, int32_t v) { text += std::string(" ") + key + "=" + std::to_string(v); };
    add("data", data_);
    add("parity", parity_);
    add("stop", stop_);
    add("baud", baud_);
    AppendSizes(text);
    AppendTimes(text);
    return kPortOk;
}

int32_t TZTibenPort::OpenConnection() {
    // The line number is derived from the port name here, so a name change takes effect at the
    // next opening.
    const TEndpoints ep = Endpoints(LineNumber(name_), static_cast<uint16_t>(sport_.load()),
                                    static_cast<uint16_t>(bport_.load()));

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    // Only the first IPv4 address found for the name is used; an empty address fails before any
    // lookup.
    if (addr_.empty() || getaddrinfo(addr_.c_str(), nullptr, &hints, &list) != 0 || !list) return kPortOpenFailed;
    std::memcpy(&server_, list->ai_addr, sizeof server_);
    freeaddrinfo(list);
    server_.sin_port = htons(ep.RemotePort);

    // Clears the frame state left by the previous connection before any datagram can arrive.
    SendDone = false;
    SendLength = 0;
    FrameComplete = false;
    ReceiveLength = 0;

    // The settings go out before the data socket exists, so the server knows the line's format
    // before the first frame; a server port of 0 skips them.
    if (ep.HasControl && SendInit(ep) < 0) return kPortSettingsReadFailed;
    disconnected_ = false;
    // Kept so Configure can resend "init" from the same control port while the line is open.
    openEndpoints_ = ep;

    const int data = OpenUdp(ep.DataPort, server_);
    if (data < 0) return kPortSettingsReadFailed;
    // Storing the descriptor is what makes IsOpen true; the release store pairs with the acquire
    // load in IsOpen.
    sock_.store(data, std::memory_order_release);
    return kPortOk;
}

int32_t TZTibenPort::SendInit(const TEndpoints& ep) {
    // The control socket lives only for one command; closing it frees the control port for the
    // next one.
    const int control = OpenUdp(ep.ControlPort, server_);
    if (control < 0) return kPortSettingsReadFailed;
    const std::string command = InitCommand(baud_, parity_, data_, stop_);
    for (int i = 0; i < 2; ++i)
        SendDatagram(control, reinterpret_cast<const uint8_t*>(command.data()), static_cast<int32_t>(command.size()));
    shutdown(control, SHUT_RDWR);
    close(control);
    SleepAbortable(10);
    return kPortOk;
}

int32_t TZTibenPort::Close() {
    disconnected_ = true;
    // The exchange hands the descriptor to exactly one caller, so a second Close finds -1 and only
    // frees the buffers again.
    const int s = sock_.exchange(-1);
    if (s >= 0) {
        shutdown(s, SHUT_RDWR);
        close(s);
        SleepAbortable(10);
    }
    FreeBuffers();
    FrameComplete = false;
    return kPortOk;
}

int32_t TZTibenPort::Purge() {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    // Only the counters are reset; a datagram already queued on the socket stays there and is
    // collected by the next Poll or WaitReceive.
    SendDone = false;
    SendLength = 0;
    FrameComplete = false;
    ReceiveLength = 0;
    return kPortOk;
}

int32_t TZTibenPort::SendDatagram(int s, const uint8_t* data, int32_t length) {
    pollfd f{s, POLLOUT, 0};
    // A socket that is not writable by the deadline yields kPortWritePending without sending.
    // MSG_NOSIGNAL makes a send on a broken socket fail with an error instead of raising SIGPIPE.
    if (PollUntil(&f, 1, DeadlineAfter(WriteTimeout)) <= 0 || !(f.revents & POLLOUT)) return kPortWritePending;
    const ssize_t n = send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    SleepAbortable(kDatagramPauseMs);
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t TZTibenPort::Write(int32_t length, const uint8_t* source) {
    const int s = sock_.load();
    if (s < 0) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    if (length < 0 || length > SendSize()) return kPortBadLength;
    if (length == 0) return 0;
    uint8_t* const buffer = SendBuffer.load();
    // memmove allows the source to lie inside the send buffer; with a null source, the bytes
    // already in the buffer are sent.
    if (source) std::memmove(buffer, source, static_cast<size_t>(length));
    SendLength = length;
    const int32_t n = SendDatagram(s, buffer, length);
    if (n == kPortWritePending) return n;
    // SendDone is true only when send reported the full length.
    SendDone = n == length;
    SendLength = 0;
    return n;
}

// Sending is finished inside Write, so there is nothing more to wait for.
int32_t TZTibenPort::WriteAndWait(int32_t length, const uint8_t* source) { return Write(length, source); }

int32_t TZTibenPort::ReceiveDatagram() {
    const int32_t length = ReceiveLength.load();
    const int32_t room = ReceiveSize() - length;
    // A full buffer reads nothing and leaves the datagram queued on the socket.
    if (room <= 0) return 0;
    // On a datagram socket each recv takes one datagram; a datagram longer than the room is cut to
    // the room and the rest of it is lost.
    const ssize_t n = recv(sock_.load(), ReceiveBuffer.load() + length, static_cast<size_t>(room), MSG_DONTWAIT);
    // No datagram waiting, or an interrupted call, counts as 0 bytes; only other errors count as
    // failures.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    // The time of the last datagram starts the frame-end silence that WaitReceive measures.
    lastDatagram_ = TPortClock::now();
    ReceiveLength = length + static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

int32_t TZTibenPort::Poll(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    // A full buffer skips the wait and completes the frame with what it holds.
    if (!BufferFull()) {
        const int32_t wait = ReceiveLength == 0 ? kFirstDatagramWaitMs : kFrameEndMs;
        pollfd fds[2] = {{sock_.load(), POLLIN, 0}, {AbortFd(), POLLIN, 0}};
        const int r = PollUntil(fds, AbortFd() >= 0 ? 2 : 1, DeadlineAfter(wait));
        if (r < 0) return kPortNotOpen;
        // A received datagram never completes the frame at once. Example: 30 bytes arrive during
        // the 10 ms wait and Poll returns kPortNoFrame; the next Poll waits 200 ms, nothing comes,
        // and the 30 bytes become the frame.
        if (fds[0].revents) return ReceiveDatagram() < 0 ? kPortNotOpen : kPortNoFrame;
        if (r > 0) {  // woken by the abort flag
            ClearStaleAbort();
            return kPortNoFrame;
        }
    }
    if (ReceiveLength == 0) return kPortNoFrame;
    FrameComplete = true;
    CopyFrame(destination);
    return kPortOk;
}

int32_t TZTibenPort::Read(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    const auto deadline = DeadlineAfter(ReadTimeout);
    for (;;) {
        // Loops on Poll until a frame completes; a Poll error, an abort or passing ReadTimeout all
        // give kPortDisconnected.
        const int32_t r = Poll(destination);
        if (r == kPortOk) return ReceiveLength > 0 ? kPortOk : kPortTimeout;
        if (r != kPortNoFrame || AbortRequested() || TPortClock::now() > deadline) return kPortDisconnected;
    }
}

int32_t TZTibenPort::WaitReceive(int32_t knownLength, bool knownComplete, int32_t timeoutMs) {
    if (!IsOpen()) return kPortNotOpen;
    if (disconnected_) return kPortDisconnected;
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        // Returns as soon as the caller's view is out of date, whether through a new byte or
        // through the frame's completion.
        if (ReceiveLength != knownLength || FrameComplete != knownComplete) return kPortOk;
        if (AbortRequested()) return kPortTimeout;
        // Collecting means bytes have arrived and the frame is still open; only then does the
        // frame-end timer run.
        const bool collecting = ReceiveLength > 0 && !FrameComplete;
        if (collecting && BufferFull()) {
            FrameComplete = true;
            continue;
        }
        const auto frameEnd =
            collecting ? lastDatagram_ + std::chrono::milliseconds(kFrameEndMs) : TPortClock::time_point::max();
        pollfd fds[2] = {{sock_.load(), POLLIN, 0}, {AbortFd(), POLLIN, 0}};
        const int r = PollUntil(fds, AbortFd() >= 0 ? 2 : 1, std::min(deadline, frameEnd));
        if (r < 0) return kPortNotOpen;
        if (fds[0].revents) {
            if (ReceiveDatagram() < 0) return kPortNotOpen;
            continue;
        }
        if (r > 0) ClearStaleAbort();
        const auto now = TPortClock::now();
        // Example: called with 20 bytes known and nothing more arriving, FrameComplete turns true
        // 200 ms after the last datagram, and the next pass returns kPortOk.
        if (collecting && now >= frameEnd) {
            FrameComplete = true;
            continue;
        }
        if (now >= deadline) return kPortTimeout;
    }
}

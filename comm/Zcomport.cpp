/*
 * Drives a local serial line as a TZPort. A COMn or /dev name is resolved to a terminal device,
 * which is opened for exclusive use and set up through termios. From then on a reader thread and a
 * writer thread do all device I/O. The reader appends bytes to ReceiveBuffer and completes a frame
 * once the line has been quiet for ByteTime ms. The writer sends a private copy of each block that
 * Write hands over. txMutex_, rxMutex_ and txGeneration_ let Purge cancel work in flight.
 */
#include "Zcomport.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "Host.h"
#include "Serial_speed.h"

namespace {

// ---------------------------------------------------------------- names

// "COMn" (any case of the letters, n 1..255) -> n; 0 for any other name.
int ComNumber(const std::string& name) {
    // Only one to three digits may follow the prefix: "COM12" gives 12, while "COM0", "COM256" and
    // "COM1A" all give 0.
    if (name.size() < 4 || name.size() > 6) return 0;
    if (strncasecmp(name.c_str(), "COM", 3) != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= 255 ? n : 0;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A character device of the tty layer: a pseudo-terminal slave (majors
// 136..143) or a device the kernel files under the tty class.
bool IsPseudoTerminalSlave(dev_t rdev) {
    const unsigned maj = major(rdev);
    return maj >= 136 && maj <= 143;
}

bool IsTerminalDevice(dev_t rdev) {
    const unsigned maj = major(rdev);
    if (IsPseudoTerminalSlave(rdev)) return true;
    // A character device's sysfs entry is a link into the device tree, and the target of a tty
    // class device contains "/tty/".
    const std::string link = "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(minor(rdev));
    char target[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strstr(target, "/tty/") != nullptr;
}

// ---------------------------------------------------------------- line settings

speed_t SpeedConstant(int32_t baud) {
    static const std::map<int32_t, speed_t> table = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000}};
    const auto it = table.find(baud);
    return it == table.end() ? B0 : it->second;
}

void SetModemLine(int fd, int line, bool on) {
    // Pseudo-terminals and some adapters have no modem lines; that is no error.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// Bytes still in the driver's output queue (0 when it cannot tell).
int OutputQueue(int fd) {
    int n = 0;
    // A failed query and a negative count both read as an empty queue, which SendBlock takes as
    // fully sent.
    if (ioctl(fd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return n;
}

// The parts of the line settings read back after setting them. A
// pseudo-terminal carries bytes without a character frame: it always reports
// 8 data bits without parity, so only the rest is checked there.
tcflag_t CheckedFlags(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && IsPseudoTerminalSlave(st.st_rdev)) return CSTOPB | CRTSCTS;
    return CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
}

}  // namespace

// ==================================================================== TZComPort

TZComPort::TZComPort() : TZPort(2000, 2000, 50) {}

TZComPort::~TZComPort() { Close(); }

std::string TZComPort::DevicePathOf(const std::string& name) {
    std::string path;
    // COMn goes through the host's port table, other names are accepted only as /dev paths, and
    // anything else yields an empty result that OpenConnection reports as kPortOpenFailed.
    if (const int n = ComNumber(name)) {
        path = Host().SerialDevicePath(n);
    } else if (StartsWith(name, "/dev/")) {
        path = name;
    }
    if (!StartsWith(path, "/dev/")) return std::string();
    char resolved[PATH_MAX];
    // Links such as those under /dev/serial are resolved. The target must again lie in /dev and be
    // a character device of the tty layer.
    if (!realpath(path.c_str(), resolved)) return std::string();
    const std::string real = resolved;
    if (!StartsWith(real, "/dev/")) return std::string();
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || !IsTerminalDevice(st.st_rdev))
        return std::string();
    return real;
}

int32_t TZComPort::Configure(const std::string& text) {
    std::vector<TConfigWord> words;
    if (!ParseConfigText(text, "com", true, words)) return kPortNotOpen;
    bool newReceive = false, newSend = false, badSize = false, line = false, timeouts = false;
    for (const auto& w : words) {
        if (TakeCommonKey(w, newReceive, newSend, badSize)) continue;
        if (w.Key == "name") {
            if (!IsOpen()) TakeConfigText(w, name_);
        } else if (w.Key == "data") {
            line |= TakeConfigNumber(w, data_, 8);
        } else if (w.Key == "parity") {
            line |= TakeConfigNumber(w, parity_, 8);
        } else if (w.Key == "stop") {
            line |= TakeConfigNumber(w, stop_, 8);
        } else if (w.Key == "baud") {
            line |= TakeConfigNumber(w, baud_, 32);
        } else if (w.Key == "dtrc") {
            line |= TakeConfigNumber(w, dtrc_, 32);
        } else if (w.Key == "rtsc") {
            line |= TakeConfigNumber(w, rtsc_, 32);
        } else if (w.Key == "dsrf") {
            line |= TakeConfigNumber(w, dsrf_, 32);
        } else if (w.Key == "ctsf") {
            line |= TakeConfigNumber(w, ctsf_, 32);
        } else if (w.Key == "ritime") {
            timeouts |= TakeConfigNumber(w, ritime_, 32);
        } else if (w.Key == "rtimem") {
            timeouts |= TakeConfigNumber(w, rtimem_, 32);
        } else if (w.Key == "rtimec") {
            timeouts |= TakeConfigNumber(w, rtimec_, 32);
        } else if (w.Key == "wtimem") {
            timeouts |= TakeConfigNumber(w, wtimem_, 32);
        } else if (w.Key == "wtimec") {
            timeouts |= TakeConfigNumber(w, wtimec_, 32);
        }
    }
    // On a closed port the values are only stored, and OpenConnection applies them when it runs.
    if (IsOpen()) {
        if (newReceive || newSend) {
            // The buffers are swapped only while no thread of the port runs.
            StopThreads();
            // If either buffer cannot be replaced or the threads do not start again, the port is
            // closed.
            const bool ok = (!newReceive || ReplaceReceiveBuffer()) && (!newSend || ReplaceSendBuffer());
            if (!ok || !StartThreads()) {
                Close();
                return kPortOpenFailed;
            }
        }
        if (line) {
            const int32_t r = ApplyLineSettings();
            if (r < 0) return r;
        }
        if (timeouts) {
            const int32_t r = ApplyTimeouts();
            if (r < 0) return r;
        }
    }
    // A bad buffer size is reported only after every other key has been taken and applied.
    return badSize ? kPortBadLength : kPortOk;
}

int32_t TZComPort::GetConfiguration(std::string& text) {
    text = "com name=" + name_;
    // Each value is appended as " key=value", e.g. " baud=19200", using the keys Configure
    // accepts.
    const auto add = [&](const char* key, int32_t v) { text += std::string(" ") + key + "=" + std::to_string(v); };
    add("data", data_);
    add("parity", parity_);
    add("stop", stop_);
    add("baud", baud_);
    AppendSizes(text);
    add("dtrc", dtrc_);
    add("rtsc", rtsc_);
    add("dsrf", dsrf_);
    add("ctsf", ctsf_);
    add("ritime", ritime_);
    add("rtimem", rtimem_);
    add("rtimec", rtimec_);
    add("wtimem", wtimem_);
    add("wtimec", wtimec_);
    AppendTimes(text);
    return kPortOk;
}

int32_t TZComPort::OpenConnection() {
    const std::string path = DevicePathOf(name_);
    if (path.empty()) return kPortOpenFailed;
    // The descriptor is non-blocking, so the threads never stall in read or write and wait in poll
    // instead. O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kPortOpenFailed;
    // Exclusive use, as a serial line serves one program: a second opening
    // through this program fails on the lock, other programs on TIOCEXCL.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return kPortOpenFailed;
    }
    ioctl(fd, TIOCEXCL);
    // The descriptor is published before the settings are applied, because ApplyLineSettings reads
    // it from fd_.
    fd_.store(fd, std::memory_order_release);

    int32_t r = ApplyLineSettings();
    if (r >= 0) r = ApplyTimeouts();
    if (r < 0) return r;
    ReceiveLength = 0;
    SendLength = 0;
    return StartThreads() ? kPortOk : kPortOpenFailed;
}

bool TZComPort::StartThreads() {
    // Resets the shared state the threads start from: no block in flight, no frame being timed,
    // and the device watched. Each open or buffer swap creates new thread objects.
    txActive_ = false;
    readerWait_ = -1;
    deviceIdle_ = false;
    reader_ = std::make_unique<ReadComThread>(this);
    writer_ = std::make_unique<WriteComThread>(this);
    return reader_->Start() && writer_->Start();
}

void TZComPort::StopThreads() {
    if (writer_) writer_->Stop();
    if (reader_) reader_->Stop();
    writer_.reset();
    reader_.reset();
    // A block the writer had not finished is over now.
    if (txActive_.exchange(false)) {
        SendDone.store(false, std::memory_order_release);
        SendLength.store(0, std::memory_order_release);
    }
}

int32_t TZComPort::Close() {
    StopThreads();
    const int fd = fd_.exchange(-1);
    if (fd >= 0) {
        // Drop what is still queued, so that closing never waits for a
        // stalled line to drain.
        tcflush(fd, TCIOFLUSH);
        ioctl(fd, TIOCNXCL);
        close(fd);
    }
    FreeBuffers();
    FrameComplete = false;
    NotifyWaiters();
    return kPortOk;
}

int32_t TZComPort::ApplyLineSettings() {
    const int fd = fd_.load();
    if (fd < 0) return kPortNotOpen;
    struct termios t;
    std::memset(&t, 0, sizeof t);
    if (tcgetattr(fd, &t) != 0) return kPortSettingsReadFailed;

    const int32_t baud = baud_, data = data_, parity = parity_, stop = stop_;
    // The values are checked before the line is touched, so a bad value such as data 9 or parity 5
    // leaves the current settings in place.
    if (baud <= 0 || data < 5 || data > 8 || parity > 4 || stop > 2) return kPortSettingsRejected;

    // Raw mode disables echo, line editing, character translation and signal characters, so every
    // byte passes unchanged.
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    // All frame and flow bits are cleared first, so no earlier size, parity or handshake flag
    // survives.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= data == 5 ? CS5 : data == 6 ? CS6 : data == 7 ? CS7 : CS8;
    switch (parity) {
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;  // mark
        case 4: t.c_cflag |= PARENB | CMSPAR; break;           // space
        default: break;
    }
    if (parity != 0) t.c_iflag |= INPCK;
    // One and a half stop bits: a 16550-type UART sends 1.5 with 5 data bits
    // and 2 otherwise; a receiver that expects 1.5 takes 2.
    if (stop != 0) t.c_cflag |= CSTOPB;
    if (ctsf_ & 1) t.c_cflag |= CRTSCTS;
    // With VMIN and VTIME at 0, read returns at once with whatever is queued; the reader reads
    // only after poll and FIONREAD.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    const speed_t speed = SpeedConstant(baud);
    const bool custom = speed == B0;
    // A rate with no constant passes tcsetattr with B38400 as a placeholder. SetCustomBaud then
    // replaces only the speed, e.g. for 250000 baud.
    cfsetispeed(&t, custom ? B38400 : speed);
    cfsetospeed(&t, custom ? B38400 : speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return kPortSettingsRejected;
    if (custom && !SetCustomBaud(fd, baud)) return kPortSettingsRejected;

    // tcsetattr succeeds when any part was taken: check the parts that matter.
    struct termios back;
    if (tcgetattr(fd, &back) != 0) return kPortSettingsReadFailed;
    const tcflag_t checked = CheckedFlags(fd);
    if ((back.c_cflag & checked) != (t.c_cflag & checked)) return kPortSettingsRejected;
    if (!custom && cfgetospeed(&back) != speed) return kPortSettingsRejected;

    // DTR: off when disabled, else on (a DTR handshake has no termios form).
    SetModemLine(fd, TIOCM_DTR, (dtrc_ & 3) != 0);
    // RTS: off when disabled; with toggle off while idle (the writer raises
    // it around each block); on otherwise.
    const int rts = rtsc_ & 3;
    SetModemLine(fd, TIOCM_RTS, rts == 1 || rts == 2);
    return kPortOk;
}

// Only reports whether the port is open; the writer reads wtimec_ and wtimem_ afresh for each
// block.
int32_t TZComPort::ApplyTimeouts() { return IsOpen() ? kPortOk : kPortNotOpen; }

int64_t TZComPort::CharacterMicroseconds() const {
    const int32_t baud = baud_ > 0 ? baud_.load() : 300;
    // Counts the start bit, data bits, parity bit and stop bits, with 1.5 stop bits counted as 2.
    // For example, 8N1 at 9600 baud is 10 bits: 10000000 / 9600 = 1041, plus 1 gives 1042 µs. A
    // rate of 0 or less is timed as 300 baud.
    const int bits = 1 + data_ + (parity_ != 0 ? 1 : 0) + (stop_ != 0 ? 2 : 1);
    return static_cast<int64_t>(bits) * 1000000 / baud + 1;
}

int32_t TZComPort::GetLineTime(int32_t bytes) const {
    const int64_t us = static_cast<int64_t>(std::max(bytes, 0)) * CharacterMicroseconds();
    // The result is rounded up to whole ms and capped at INT32_MAX: 100 bytes at 1042 µs are
    // 104200 µs, which gives 105 ms.
    return static_cast<int32_t>(std::min<int64_t>((us + 999) / 1000, INT32_MAX));
}

int32_t TZComPort::Purge() {
    const int fd = fd_.load();
    if (fd < 0) return kPortNotOpen;
    {
        // Both locks are taken together, so neither thread is mid-write or mid-frame while the
        // queues are flushed and the state is reset.
        std::scoped_lock lock(txMutex_, rxMutex_);
        if (tcflush(fd, TCIOFLUSH) != 0) return kPortPurgeFailed;
        txActive_ = false;
        // A new generation tells a running SendBlock that its block was dropped, so it returns
        // without storing a result.
        ++txGeneration_;
        SendDone.store(false, std::memory_order_release);
        SendLength.store(0, std::memory_order_release);
        FrameComplete.store(false, std::memory_order_release);
        ReceiveLength.store(0, std::memory_order_release);
        // This cancels a pending frame timer. The reader checks readerWait_ again under rxMutex_,
        // so a time-out that raced the purge completes no frame.
        readerWait_ = -1;
        deviceIdle_ = false;
    }
    // Both threads are woken to recompute their waits, and the reader resumes watching a device it
    // had stopped watching.
    if (reader_) reader_->Wake();
    if (writer_) writer_->Wake();
    NotifyWaiters();
    return kPortOk;
}

int32_t TZComPort::Break(int32_t ms) {
    if (ms <= 0) return kPortOk;
    const int fd = fd_.load();
    if (fd < 0) return kPortNotOpen;
    // Holds the line in break for ms, then releases it and pauses 10 ms before anything is sent
    // again.
    ioctl(fd, TIOCSBRK);
    SleepAbortable(ms);
    ioctl(fd, TIOCCBRK);
    SleepAbortable(10);
    return kPortOk;
}

int32_t TZComPort::Write(int32_t length, const uint8_t* source) {
    const int fd = fd_.load();
    if (fd < 0) return kPortNotOpen;
    // Only one block may be pending at a time: SendLength stays non-zero until the writer settles
    // the block or a purge or stop clears it.
    if (SendLength.load(std::memory_order_acquire) != 0) return kPortWritePending;
    // Output still queued from an earlier block is dropped, and this happens before the new length
    // is checked.
    if (tcflush(fd, TCOFLUSH) != 0) return kPortPurgeFailed;
    if (length < 0 || length > SendSize()) return kPortBadLength;
    if (length == 0) return 0;
    uint8_t* const buffer = SendBuffer.load();
    // Without a source the caller has already filled SendBuffer; memmove also allows a source that
    // lies inside that buffer.
    if (source) std::memmove(buffer, source, static_cast<size_t>(length));
    {
        std::lock_guard<std::mutex> lock(txMutex_);
        // The writer sends from this copy, so the caller may refill SendBuffer as soon as Write
        // returns. The copy, length and generation change together under txMutex_.
        std::memcpy(SendCopy(), buffer, static_cast<size_t>(length));
        txLength_ = length;
        ++txGeneration_;
        txActive_ = true;
        SendLength.store(length, std::memory_order_release);
    }
    writer_->Wake();
    return length;
}

int32_t TZComPort::WriteAndWait(int32_t length, const uint8_t* source) {
    const int32_t r = Write(length, source);
    if (r != length || length == 0) return r;
    if (WaitSent(WriteTimeout) != kPortOk) return kPortTimeout;
    // The writer stores SendDone false after a write error or its own write time-out, and that
    // case is also reported as kPortTimeout.
    return SendDone.load(std::memory_order_acquire) ? length : kPortTimeout;
}

int32_t TZComPort::Read(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (!WaitFor([&] { return FrameComplete.load(std::memory_order_acquire); }, DeadlineAfter(ReadTimeout)))
        return kPortTimeout;
    // A completed frame with no bytes counts as a time-out. This happens when the first burst
    // alone does not fit the buffer.
    if (ReceiveLength.load(std::memory_order_acquire) <= 0) return kPortTimeout;
    CopyFrame(destination);
    return kPortOk;
}

int32_t TZComPort::Poll(uint8_t* destination) {
    if (!IsOpen()) return kPortNotOpen;
    if (!FrameComplete.load(std::memory_order_acquire)) return kPortNoFrame;
    CopyFrame(destination);
    return kPortOk;
}

// ==================================================================== reader

void ReadComThread::Execute() {
    TZComPort& port = *Port;
    // The descriptor is read once: the thread runs only between StartThreads and StopThreads, and
    // fd_ does not change in that span.
    const int fd = port.fd_.load();
    TPortClock::time_point lastReception = TPortClock::now();
    while (!Terminated()) {
        // A hung-up or failed device is left out of the poll set, so only the wake event can end
        // the wait.
        const bool watchDevice = !port.deviceIdle_.load(std::memory_order_acquire);
        const int32_t wait = port.readerWait_.load(std::memory_order_acquire);
        // readerWait_ is -1 until a byte arrives, which makes the wait unbounded. After that the
        // frame ends ByteTime ms after the last reception; e.g. ByteTime 20 with a byte at t gives
        // a deadline of t + 20 ms.
        const auto deadline =
            wait < 0 ? TPortClock::time_point::max() : lastReception + std::chrono::milliseconds(wait);
        pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int r = PollUntil(fds, watchDevice ? 2 : 1, deadline);
        if (Terminated()) break;
        if (r < 0) {
            // Only a broken descriptor makes poll fail; do not spin on it.
            pollfd idle{WakeFd(), POLLIN, 0};
            PollUntil(&idle, 1, TPortClock::now() + std::chrono::milliseconds(50));
            continue;
        }
        if (fds[0].revents) ClearWake();

        bool changed = false;
        if (watchDevice && fds[1].revents) {
            std::lock_guard<std::mutex> lock(port.rxMutex_);
            int queued = 0;
            // FIONREAD gives the number of bytes waiting in the driver, and exactly that many are
            // requested.
            if (ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
            if (queued <= 0) {
                // Readable without bytes: the line hung up (or an error).
                // Stop watching it until the next purge instead of spinning.
                if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) port.deviceIdle_ = true;
            } else {
                lastReception = TPortClock::now();
                port.readerWait_.store(port.ByteTime.load(), std::memory_order_release);
                const int32_t length = port.ReceiveLength.load(std::memory_order_relaxed);
                // Bytes are read only when they fit with room to spare. With ReceiveSize 256 and
                // 200 bytes collected, up to 55 queued bytes are read, while 56 end the frame at
                // 200.
                if (static_cast<int64_t>(length) + queued < port.ReceiveSize()) {
                    const ssize_t got = read(fd, port.ReceiveBuffer.load() + length, static_cast<size_t>(queued));
                    if (got > 0) {
                        port.ReceiveLength.store(length + static_cast<int32_t>(got), std::memory_order_release);
                        changed = true;
                    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                        port.deviceIdle_ = true;
                    }
                } else {
                    // The frame would not fit: it ends with what has been
                    // collected; the rest stays queued until the next purge.
                    port.FrameComplete.store(true, std::memory_order_release);
                    port.readerWait_ = -1;
                    port.deviceIdle_ = true;
                    changed = true;
                }
            }
        } else if (r == 0 && wait >= 0) {
            // The deadline passed with no new bytes: the line has been quiet for ByteTime ms since
            // the last reception, so the frame is complete.
            std::lock_guard<std::mutex> lock(port.rxMutex_);
            if (port.readerWait_.load() >= 0) {  // not purged meanwhile
                port.FrameComplete.store(true, std::memory_order_release);
                port.readerWait_ = -1;
                changed = true;
            }
        }
        if (changed) port.NotifyWaiters();
    }
}

// ==================================================================== writer

void WriteComThread::Execute() {
    TZComPort& port = *Port;
    while (!Terminated()) {
        uint64_t generation = 0;
        int32_t length = 0;
        {
            std::lock_guard<std::mutex> lock(port.txMutex_);
            if (port.txActive_) {
                generation = port.txGeneration_;
                length = port.txLength_;
            }
        }
        if (length > 0) {
            SendBlock(generation, length);
            continue;
        }
        pollfd f{WakeFd(), POLLIN, 0};
        // With nothing to send, the writer sleeps until Write, Purge or Stop signals the wake
        // event.
        PollUntil(&f, 1, TPortClock::time_point::max());
        ClearWake();
    }
}

void WriteComThread::SendBlock(uint64_t generation, int32_t length) {
    TZComPort& port = *Port;
    const int fd = port.fd_.load();
    const auto start = TPortClock::now();
    // The time-out is wtimec_ plus wtimem_ per byte: 100 and 2 with a 50-byte block give 200 ms,
    // and both at 0 mean no time-out.
    const int64_t totalMs = static_cast<int64_t>(port.wtimec_) + static_cast<int64_t>(port.wtimem_) * length;
    const auto deadline = (port.wtimec_ != 0 || port.wtimem_ != 0)
                              ? start + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0)
                              : TPortClock::time_point::max();
    // RTS control 3 is the toggle mode: RTS is raised for the block and lowered once the block has
    // left the line.
    const bool toggleRts = (port.rtsc_ & 3) == 3;
    if (toggleRts) SetModemLine(fd, TIOCM_RTS, true);

    int32_t offset = 0;
    bool ok = false;
    for (;;) {
        if (Terminated()) return;  // Close settles the block
        bool failed = false;
        {
            std::lock_guard<std::mutex> lock(port.txMutex_);
            // Writing under txMutex_ keeps a purge from flushing the queue between the generation
            // check and the write.
            if (!port.txActive_ || port.txGeneration_ != generation) {  // purged
                if (toggleRts) SetModemLine(fd, TIOCM_RTS, false);
                return;
            }
            if (offset < length) {
                // A short write moves offset on; EAGAIN and EINTR wait for the driver, while any
                // other error ends the block as failed.
                const ssize_t n = write(fd, port.SendCopy() + offset, static_cast<size_t>(length - offset));
                if (n > 0)
                    offset += static_cast<int32_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    failed = true;
            }
        }
        if (failed) break;
        pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {fd, POLLOUT, 0}};
        if (offset < length) {
            // Wait until the driver takes more.
            const int r = PollUntil(fds, 2, deadline);
            if (fds[0].revents) ClearWake();
            if (r == 0) break;  // write time-out
            continue;
        }
        // Everything is with the driver: wait until it has left the queue.
        const int queued = OutputQueue(fd);
        if (queued == 0) {
            if (toggleRts) {
                // The last character is still in the shift register.
                const auto tail = TPortClock::now() + std::chrono::microseconds(2 * port.CharacterMicroseconds());
                PollUntil(fds, 1, tail);
            }
            ok = true;
            break;
        }
        if (TPortClock::now() >= deadline) break;
        // Sleeps for about the time the queued bytes need, at most 200 ms and never past the
        // deadline. For example, 500 bytes at 1042 µs would be 521 ms, which is capped at 200 ms.
        const auto estimate = std::chrono::microseconds(std::min<int64_t>(queued * port.CharacterMicroseconds(), 200000));
        const int r = PollUntil(fds, 1, std::min(deadline, TPortClock::now() + estimate));
        if (r > 0) ClearWake();
    }
    // Unsent or undrained bytes of a failed or timed-out block are dropped, so they do not reach
    // the line later.
    if (!ok) tcflush(fd, TCOFLUSH);
    if (toggleRts) SetModemLine(fd, TIOCM_RTS, false);
    {
        std::lock_guard<std::mutex> lock(port.txMutex_);
        // A purge or a newer block during the wait means this result belongs to no current block,
        // so it is not stored.
        if (!port.txActive_ || port.txGeneration_ != generation) return;
        port.txActive_ = false;
        port.SendDone.store(ok, std::memory_order_release);
        port.SendLength.store(0, std::memory_order_release);
    }
    port.NotifyWaiters();
}

// ==================================================================== enumeration

namespace {

// "ttyUSB10" sorts after "ttyUSB9": the name's letters, then its number.
bool NaturalLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
        // The trailing digits are split off as a number. A name without digits gets -1 and sorts
        // before the same letters with a number, e.g. ttyS before ttyS0.
        const long n = i < s.size() ? std::strtol(s.c_str() + i, nullptr, 10) : -1;
        return std::make_pair(s.substr(0, i), n);
    };
    return split(a) < split(b);
}

// A serial device: backed by hardware (a "device" link) and, where the
// driver tells the UART type, not a placeholder of an absent UART (type 0).
bool IsSerialEntry(const std::string& folder) {
    struct stat st;
    // Entries without a device link are not backed by hardware and are left out.
    if (stat((folder + "/device").c_str(), &st) != 0) return false;
    std::ifstream type(folder + "/type");
    int value = -1;
    if (type >> value) return value != 0;
    return true;
}

}  // namespace

bool EnumComPorts(std::vector<std::string>& list, const std::string& ttyClassFolder) {
    list.clear();
    DIR* dir = opendir(ttyClassFolder.c_str());
    if (!dir) return false;
    std::set<std::string> present;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (IsSerialEntry(ttyClassFolder + "/" + name)) present.insert("/dev/" + name);
    }
    closedir(dir);

    std::vector<std::string> others(present.begin(), present.end());
    // COM names come first, in number order, for each present device the host table maps. A device
    // named by several numbers is listed once, under the lowest.
    for (int n = 1; n <= 255; ++n) {
        // The table may name a device through a link (/dev/serial/by-id/...).
        std::string path = Host().SerialDevicePath(n);
        char resolved[PATH_MAX];
        // Table paths are resolved so they compare equal to the plain /dev names gathered above.
        if (!path.empty() && realpath(path.c_str(), resolved)) path = resolved;
        const auto it = std::find(others.begin(), others.end(), path);
        if (it == others.end()) continue;
        list.push_back("COM" + std::to_string(n));
        others.erase(it);
    }
    std::sort(others.begin(), others.end(), NaturalLess);
    list.insert(list.end(), others.begin(), others.end());
    return true;
}

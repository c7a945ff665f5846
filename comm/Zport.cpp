/*
 * Holds the part every port kind shares: it turns the one-line configuration text into words and
 * takes them into atomic settings, owns the receive and send buffers, and provides the caller-side
 * waits. Open allocates the buffers, then runs the kind's OpenConnection, then Purge, and closes
 * again if any step fails. WaitReceive, WaitSent and SleepAbortable all go through WaitFor on one
 * condition variable. NotifyWaiters and SetAbort wake that variable, so a thread that changes a
 * shared field must call one of them or a waiter sleeps until its deadline.
 */
#include "Zport.h"

#include <cstring>
#include <new>

#include "Text_codec.h"

namespace {

// Sentinel of the serial port's number conversion: it stands for "not a number".
constexpr int32_t kComNotANumber = 998877665;

}  // namespace

// Digits are summed in 64 bits, and the loop stops as soon as the sum passes 2147483648, so it
// cannot overflow. That bound still admits "-2147483648", which is negated and then passes the
// final check, while "2147483648" passes the loop but fails that check. An empty text or a lone
// sign returns false.
bool ParseInt32(const std::string& s, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseConfigText(const std::string& text, const std::string& kind, bool comConversion,
                     std::vector<TConfigWord>& words) {
    words.clear();
    // A blank is appended so that the loop also cuts the last word.
    const std::string body = std::string(textcodec::Trim(text)) + " ";

    // Words are cut at every blank; two blanks make an empty word.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == ' ') {
            parts.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    // The kind word must match exactly; otherwise `words` stays empty.
    if (parts.empty() || parts[0] != kind) return false;

    for (size_t p = 1; p < parts.size(); ++p) {
        const std::string& part = parts[p];
        TConfigWord w;
        // Only the first '=' splits, so "a=b=c" gives key "a" and text "b=c".
        const size_t eq = part.find('=');
        std::string value;
        if (eq == std::string::npos) {
            w.Key = part;
        } else {
            w.Key = part.substr(0, eq);
            value = part.substr(eq + 1);
        }
        // A bare key or "key=" counts as the number 0, so "dtrc" alone sets that field to 0.
        if (value.empty()) {
            w.IsNumber = true;
            w.Number = 0;
        } else {
            int32_t n = 0;
            const bool ok = ParseInt32(value, n);
            if (ok && !(comConversion && n == kComNotANumber)) {
                w.IsNumber = true;
                w.Number = n;
            } else {
                w.Text = value;
            }
        }
        words.push_back(std::move(w));
    }
    return true;
}

bool TakeConfigNumber(const TConfigWord& word, std::atomic<int32_t>& field, int bits) {
    if (!word.IsNumber) return false;
    int32_t v = word.Number;
    // The value is cut, not range-checked: "port=70000" with 16 bits becomes 4464, and -1 with 8
    // bits becomes 255.
    if (bits == 8) v = static_cast<uint8_t>(v);
    if (bits == 16) v = static_cast<uint16_t>(v);
    // It returns false on an unchanged value so callers can tell whether a change needs applying.
    if (v == field.load()) return false;
    field.store(v);
    return true;
}

bool TakeConfigText(const TConfigWord& word, std::string& field) {
    // A value made only of digits, or an empty value, is parsed as a number, so it is never taken
    // into a text field.
    if (word.IsNumber || word.Text == field) return false;
    field = word.Text;
    return true;
}

TZPort::TZPort(int32_t writeTimeout, int32_t readTimeout, int32_t byteTime)
    : WriteTimeout(writeTimeout), ReadTimeout(readTimeout), ByteTime(byteTime) {}

TZPort::~TZPort() = default;

int32_t TZPort::Open() {
    // An open port is only purged; its connection and buffers stay.
    if (IsOpen()) return Purge();
    // The buffers come first because OpenConnection starts threads that use them. On failure,
    // Close releases whatever was set up.
    int32_t r = AllocateBuffers() ? OpenConnection() : kPortOpenFailed;
    if (r >= 0) r = Purge();
    if (r < 0) Close();
    return r;
}

int32_t TZPort::Break(int32_t ms) {
    // The base kind has no line to hold, so it only waits; an abort ends the wait early.
    SleepAbortable(ms);
    return kPortOk;
}

int32_t TZPort::WaitReceive(int32_t knownLength, bool knownComplete, int32_t timeoutMs) {
    if (!IsOpen()) return kPortNotOpen;
    // The caller passes its own snapshot, so a change made between its last read and this call
    // still ends the wait at once.
    const auto changed = [&] {
        return ReceiveLength.load(std::memory_order_acquire) != knownLength ||
               FrameComplete.load(std::memory_order_acquire) != knownComplete;
    };
    WaitFor([&] { return changed() || LinkLost(); }, DeadlineAfter(timeoutMs));
    // The change is tested first, so a frame that arrived together with the loss is reported as
    // data. WaitFor returns false on abort too, so the states are tested again here. A timeout of
    // 0 makes the deadline now, so this only tests.
    if (changed()) return kPortOk;
    if (LinkLost()) return kPortDisconnected;
    return kPortTimeout;
}

int32_t TZPort::WaitSent(int32_t timeoutMs) {
    if (!IsOpen()) return kPortNotOpen;
    const auto finished = [&] { return SendLength.load(std::memory_order_acquire) == 0; };
    WaitFor([&] { return finished() || LinkLost(); }, DeadlineAfter(timeoutMs));
    if (finished()) return kPortOk;
    if (LinkLost()) return kPortDisconnected;
    return kPortTimeout;
}

void TZPort::ClearStaleAbort() {
    // The event is emptied only when the flag is clear; a live request must stay readable for the
    // other polls.
    if (!AbortRequested()) abortEvent_.Clear();
}

void TZPort::SetAbort(bool on) {
    // The flag is stored before the event and the notify, so any waiter that wakes sees it set.
    abort_.store(on, std::memory_order_release);
    if (on)
        abortEvent_.Signal();
    else
        abortEvent_.Clear();
    NotifyWaiters();
}

bool TZPort::TakeCommonKey(const TConfigWord& word, bool& newReceive, bool& newSend, bool& badSize) {
    const auto takeSize = [&](std::atomic<int32_t>& field, bool& changed) {
        // An unchanged size is not reported as a change. A text value is ignored, but the key
        // still counts as handled.
        if (!word.IsNumber || word.Number == field.load()) return;
        // An out-of-range size leaves the field as it was and only sets badSize.
        if (word.Number < kPortMinBufferSize || word.Number > kPortMaxBufferSize) {
            badSize = true;
            return;
        }
        field.store(word.Number);
        changed = true;
    };
    if (word.Key == "rbsz") {
        takeSize(rbsz_, newReceive);
    } else if (word.Key == "wbsz") {
        takeSize(wbsz_, newSend);
    } else if (word.Key == "wtime") {
        // The time-outs take any 32-bit value; DeadlineAfter treats a negative one as 0.
        TakeConfigNumber(word, WriteTimeout, 32);
    } else if (word.Key == "rtime") {
        TakeConfigNumber(word, ReadTimeout, 32);
    } else if (word.Key == "btime") {
        TakeConfigNumber(word, ByteTime, 32);
    } else {
        return false;
    }
    return true;
}

void TZPort::AppendSizes(std::string& text) const {
    text += " rbsz=" + std::to_string(rbsz_.load()) + " wbsz=" + std::to_string(wbsz_.load());
}

void TZPort::AppendTimes(std::string& text) const {
    text += " wtime=" + std::to_string(WriteTimeout.load()) + " rtime=" + std::to_string(ReadTimeout.load()) +
            " btime=" + std::to_string(ByteTime.load());
}

namespace {
bool ValidSize(int32_t n) { return n >= kPortMinBufferSize && n <= kPortMaxBufferSize; }

std::unique_ptr<uint8_t[]> NewBytes(int32_t n) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
}
}  // namespace

bool TZPort::AllocateBuffers() {
    FreeBuffers();
    return ReplaceReceiveBuffer() && ReplaceSendBuffer();
}

void TZPort::FreeBuffers() {
    // The pointers and sizes are cleared before the storage is released.
    ReceiveBuffer.store(nullptr);
    SendBuffer.store(nullptr);
    receiveSize_.store(0);
    sendSize_.store(0);
    receiveStore_.reset();
    sendStore_.reset();
    sendCopy_.reset();
}

bool TZPort::ReplaceReceiveBuffer() {
    const int32_t n = rbsz_.load();
    if (!ValidSize(n)) return false;
    auto store = NewBytes(n);
    // If allocation fails, the old buffer and its length stay in place.
    if (!store) return false;
    // Received bytes do not move to the new store, so the length starts again at 0.
    ReceiveLength.store(0);
    ReceiveBuffer.store(store.get());
    receiveStore_ = std::move(store);
    receiveSize_.store(n);
    return true;
}

bool TZPort::ReplaceSendBuffer() {
    const int32_t n = wbsz_.load();
    if (!ValidSize(n)) return false;
    auto store = NewBytes(n);
    auto copy = NewBytes(n);
    // Both stores are allocated before anything changes, because a thread sends whole blocks from
    // the copy, which must be as large as the send buffer.
    if (!store || !copy) return false;
    SendLength.store(0);
    SendBuffer.store(store.get());
    sendStore_ = std::move(store);
    sendCopy_ = std::move(copy);
    sendSize_.store(n);
    return true;
}

void TZPort::CopyFrame(uint8_t* destination) const {
    const int32_t n = ReceiveLength.load(std::memory_order_acquire);
    // The destination must hold ReceiveLength bytes, at most ReceiveSize.
    if (destination && n > 0) std::memcpy(destination, ReceiveBuffer.load(), static_cast<size_t>(n));
}

void TZPort::NotifyWaiters() {
    { std::lock_guard<std::mutex> lock(waitMutex_); }
    waitCv_.notify_all();
}

TPortClock::time_point TZPort::DeadlineAfter(int32_t ms) {
    // A time of 0 or below gives a deadline of now.
    return TPortClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
}

void TZPort::SleepAbortable(int32_t ms) {
    if (ms <= 0) return;
    // The predicate is never true, so this returns only at the deadline or on abort.
    WaitFor([] { return false; }, DeadlineAfter(ms));
}

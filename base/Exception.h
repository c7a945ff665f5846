#pragma once
// The one exception class of the program: a kind, a message and a
// help-context number. The code decides by the kind (what to repeat, when to
// reconnect); the message is for the user, in the user's language. An empty
// message means the user stopped the operation (it is logged as the break
// text, never as an error): its kind is always Stop.

#include <cstdint>
#include <stdexcept>
#include <string>

enum class TErrorKind : uint8_t {
    Failure,         // any failure of no kind below
    Stop,            // the user stopped the operation
    Timeout,         // no answer in time, or a connection that answers no more
    NoAssociation,   // no association is open with the meter
    IncorrectReply,  // the meter's answer is malformed or out of sequence
};

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, int helpContext = 0)
        : Exception(TErrorKind::Failure, message, helpContext) {}
    Exception(TErrorKind kind, const std::string& message, int helpContext = 0)
        : std::runtime_error(message), kind_(message.empty() ? TErrorKind::Stop : kind), helpContext_(helpContext) {}

    std::string Message() const { return what(); }
    int HelpContext() const { return helpContext_; }
    TErrorKind Kind() const { return kind_; }
    // True when the exception stands for the user's stop request.
    bool IsAbort() const { return kind_ == TErrorKind::Stop; }

    // The exception raised when the user stopped the operation.
    static Exception Abort() { return Exception(TErrorKind::Stop, std::string()); }

private:
    TErrorKind kind_;
    int helpContext_;
};

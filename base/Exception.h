#pragma once
// The one exception class of the program: a message and a help-context number.
// An empty message means the user stopped the operation (it is logged as the
// break text, never as an error).

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, int helpContext = 0)
        : std::runtime_error(message), helpContext_(helpContext) {}

    std::string Message() const { return what(); }
    int HelpContext() const { return helpContext_; }
    // True when the exception stands for the user's stop request.
    bool IsAbort() const { return what()[0] == '\0'; }

    // The exception raised when the user stopped the operation.
    static Exception Abort() { return Exception(std::string()); }

private:
    int helpContext_;
};

// The helpers every page worker shares (see the header).

#include "Page_run.h"

#include <exception>

#include "Dlms.h"
#include "Host.h"
#include "Language.h"
#include "Profile.h"
#include "Text_codec.h"

// The translated error word is decoded from UTF-8 before UpperCase and encoded back afterwards,
// then set between dashes ahead of the message.
std::string WorkerErrorLine(const std::string& message) {
    return "-" + textcodec::EncodeUtf8(textcodec::UpperCase(textcodec::DecodeUtf8(Translate("Common/ErrorText")))) +
           "- " + message;
}

// The caught exception is stored in a local exception_ptr captured by reference, which works
// because Synchronize returns only after the step has run, so the pointer is set before it is
// tested.
void TPageRun::Sync(const std::function<void()>& step) {
    std::exception_ptr error;
    control_.Synchronize([&] {
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error) std::rethrow_exception(error);
}

TDLMS& PageClient(TProfileElement& profile) {
    if (!profile.DLMS) profile.DLMS.reset(new TDLMS(&profile));
    return *profile.DLMS;
}

TDLMS* TPageRun::Client(TProfileElement* profile) {
    TDLMS* client = nullptr;
    Sync([&] {
        // PageClient runs inside Sync because making a client touches the meter's profile on the
        // window thread. A null profile leaves client null, and that becomes "No meter" on the
        // worker's side.
        if (profile) client = &PageClient(*profile);
    });
    if (!client) throw Exception("No meter");
    return client;
}

void TPageRun::LogEnd(const TRunEnd& end) {
    if (end.Stopped)
        Host().ReportMessage(Translate("Common/BreakText"), clBlack, kLogKindNormal);
    else
        Host().ReportMessage(WorkerErrorLine(end.Message), clError, kLogKindNormal);
}

std::string TPageRun::UndefinedExceptionText() { return Translate("Common/UndefinedExceptionText"); }

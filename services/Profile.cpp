#include "Profile.h"

#include <atomic>

#include "Host.h"

namespace {
std::atomic<TDLMSReleaseFunction> gDLMSRelease{nullptr};
}  // namespace

TDLMSReleaseFunction SetDLMSRelease(TDLMSReleaseFunction release) {
    return gDLMSRelease.exchange(release, std::memory_order_acq_rel);
}

void TDLMSRelease::operator()(TDLMS* client) const noexcept {
    if (!client) return;
    if (TDLMSReleaseFunction release = gDLMSRelease.load(std::memory_order_acquire)) {
        release(client);
        return;
    }
    // Only the client module makes clients, and it installs the release
    // function; without it the client cannot be freed here.
    Host().ReportMessage("Meter client left open: no release function installed", clError, kLogKindNormal);
}

TParamElement::TParamElement() = default;
TParamElement::~TParamElement() = default;

TFrameElement::TFrameElement() = default;
TFrameElement::~TFrameElement() = default;

TParamElement* TFrameElement::AddUserParam(std::unique_ptr<TParamElement> param) {
    NoUserParams = false;
    return Params.Add(std::move(param));
}

TProfileElement::TProfileElement() = default;

TProfileElement::~TProfileElement() {
    // The link is disconnected before anything else goes away.
    DLMS.reset();
    ObjectList.Clear();
    Frames.Clear();
}

TProfileElement& TProfileElement::Assign(const TProfileElement& source) {
    if (this == &source) return *this;
    static_cast<TProfileSettings&>(*this) = static_cast<const TProfileSettings&>(source);
    FileName.clear();
    AppContext = kContextLogicalName;
    DLMS.reset();
    return *this;
}

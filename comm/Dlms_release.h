#pragma once
// How the owner of a meter's client (the meter profile) ends it.

class TDLMS;

// Ends and frees a meter's client: clears the abort flag of its link layer,
// disconnects the link and deletes the client. The client module installs
// the function that does this (SetDLMSRelease); without one the client is
// reported and left alone.
struct TDLMSRelease {
    void operator()(TDLMS* client) const noexcept;
};
using TDLMSReleaseFunction = void (*)(TDLMS* client) noexcept;
// Installs the release function; returns the one installed before.
TDLMSReleaseFunction SetDLMSRelease(TDLMSReleaseFunction release);

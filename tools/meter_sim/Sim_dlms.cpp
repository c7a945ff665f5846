#include "Sim_dlms.h"

#include <algorithm>

namespace meter_sim {

namespace {

// APDU tags.
enum : uint8_t {
    kAarq = 0x60,
    kAare = 0x61,
    kRlrq = 0x62,
    kRlre = 0x63,
    kReadRequest = 0x05,
    kWriteRequest = 0x06,
    kConfirmedServiceError = 0x0E,
    kGetRequest = 0xC0,
    kSetRequest = 0xC1,
    kActionRequest = 0xC3,
    kGetResponse = 0xC4,
    kSetResponse = 0xC5,
    kActionResponse = 0xC7,
    kExceptionResponse = 0xD8,
};

// Exception-response: state-error and service-error.
enum : uint8_t { kServiceNotAllowed = 1, kServiceUnknown = 2 };
enum : uint8_t { kOperationNotPossible = 1, kServiceNotSupported = 2, kOtherServiceReason = 3, kPduTooLong = 4 };

// ACSE result-source-diagnostic (acse-service-user).
enum : uint8_t {
    kDiagNull = 0,
    kDiagNoReason = 1,
    kDiagContextNotSupported = 2,
    kDiagMechanismNotRecognised = 11,
    kDiagMechanismRequired = 12,
    kDiagAuthenticationFailure = 13,
};

// xDLMS initiate errors (ServiceError initiate).
enum : uint8_t { kInitVersionTooLow = 1, kInitIncompatibleConformance = 2, kInitPduTooShort = 3 };

Bytes Exception(uint8_t state, uint8_t service) { return Bytes{kExceptionResponse, state, service}; }

void PutU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void PutU32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// BER length: short form or 0x81/0x82 long form.
size_t BerLength(Reader& r) {
    uint8_t b = r.U8();
    if (b < 0x80) return b;
    if (b == 0x81) return r.U8();
    if (b == 0x82) return r.U16();
    throw DecodeError("BER length");
}

// A value that fills `raw` exactly: the standard form (the Data alone) or,
// as some clients send method parameters in blocks, with the presence byte 01
// in front; a lone 00 means no parameter.
std::optional<Value> DecodeWhole(const Bytes& raw, bool allowPresenceByte) {
    try {
        Reader r(raw);
        Value v = Decode(r);
        if (r.AtEnd()) return v;
    } catch (const DecodeError&) {
    }
    if (allowPresenceByte && !raw.empty()) {
        if (raw.size() == 1 && raw[0] == 0) return Value::Null();
        if (raw[0] == 1) {
            try {
                Reader r(raw.data() + 1, raw.size() - 1);
                Value v = Decode(r);
                if (r.AtEnd()) return v;
            } catch (const DecodeError&) {
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string Hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        if (i) s.push_back(' ');
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 15]);
    }
    return s;
}

void DlmsServer::Release() {
    assoc_ = AssociationInfo();
    reply_ = LongReply();
    request_ = LongRequest();
}

CallContext DlmsServer::Context() { return CallContext{core_.model, assoc_}; }

Bytes DlmsServer::Handle(const Bytes& apdu, uint8_t client) {
    if (apdu.empty()) return {};
    core_.counters.apdus++;
    std::lock_guard<std::mutex> lock(core_.model.Mutex());
    Reader r(apdu);
    uint8_t tag = r.U8();
    try {
        switch (tag) {
        case kAarq:
            return Aarq(r, client);
        case kRlrq:
            return Rlrq();
        case kReadRequest:
        case kWriteRequest:
            // Short-name services are not offered by a logical-name meter.
            return Bytes{kConfirmedServiceError, tag, 3, 2};  // service - service-unsupported
        case kGetRequest:
        case kSetRequest:
        case kActionRequest: {
            if (!assoc_.established) return Exception(kServiceNotAllowed, kOperationNotPossible);
            if (apdu.size() > core_.config.maxReceivePdu) return Exception(kServiceNotAllowed, kPduTooLong);
            uint32_t needed = tag == kGetRequest ? kConfGet : tag == kSetRequest ? kConfSet : kConfAction;
            if (!Has(needed)) return Exception(kServiceNotAllowed, kServiceNotSupported);
            if (tag == kGetRequest) return Get(r);
            if (tag == kSetRequest) return Set(r);
            return Action(r);
        }
        default:
            return Exception(kServiceUnknown, kServiceNotSupported);
        }
    } catch (const DecodeError&) {
        // A request that cannot be read: the meter says so and forgets any
        // transfer in progress.
        reply_ = LongReply();
        request_ = LongRequest();
        if (tag == kAarq) return {};
        return Exception(kServiceUnknown, kOtherServiceReason);
    }
}

// ---------------------------------------------------------------- association

Bytes DlmsServer::Aarq(Reader& r, uint8_t client) {
    Release();
    size_t length = BerLength(r);
    if (length > r.Left()) throw DecodeError("AARQ length");
    Reader body(r.Here(), length);

    int context = -1;
    int mechanism = 0;
    bool passwordGiven = false;
    Bytes password;
    bool haveInitiate = false;
    uint8_t initiateError = 0;
    uint32_t proposedConformance = 0;
    uint32_t clientPdu = 0;
    while (!body.AtEnd()) {
        uint8_t tag = body.U8();
        size_t len = BerLength(body);
        if (len > body.Left()) throw DecodeError("AARQ element");
        Reader e(body.Here(), len);
        body.Skip(len);
        switch (tag) {
        case 0xA1:  // application-context-name
            if (len == 9 && e.U8() == 0x06 && e.U8() == 0x07) {
                Bytes oid = e.Take(7);
                if (oid[0] == 0x60 && oid[1] == 0x85 && oid[2] == 0x74 && oid[3] == 0x05 && oid[4] == 0x08 &&
                    oid[5] == 0x01)
                    context = oid[6];
            }
            break;
        case 0x8B:  // mechanism-name
            if (len == 7) {
                Bytes oid = e.Take(7);
                mechanism = (oid[0] == 0x60 && oid[1] == 0x85 && oid[2] == 0x74 && oid[3] == 0x05 && oid[4] == 0x08 &&
                             oid[5] == 0x02)
                                ? oid[6]
                                : 0xFF;
            } else {
                mechanism = 0xFF;
            }
            break;
        case 0xAC:  // calling-authentication-value: charstring [0]
            if (len >= 2 && e.U8() == 0x80) {
                size_t n = BerLength(e);
                password = e.Take(n);
                passwordGiven = true;
            }
            break;
        case 0xBE: {  // user-information: an octet string holding the InitiateRequest
            if (e.U8() != 0x04) throw DecodeError("user-information");
            size_t n = BerLength(e);
            Reader ir(e.Here(), std::min(n, e.Left()));
            if (ir.U8() != 0x01) throw DecodeError("not an InitiateRequest");
            if (ir.U8()) ir.Skip(ir.Length());  // dedicated-key: not used without ciphering
            if (ir.U8()) ir.U8();               // response-allowed
            if (ir.U8()) ir.U8();               // proposed-quality-of-service
            uint8_t version = ir.U8();
            if (ir.U8() != 0x5F || ir.U8() != 0x1F || ir.U8() != 0x04) throw DecodeError("conformance");
            ir.U8();  // unused bits of the bit string
            proposedConformance = static_cast<uint32_t>(ir.U8()) << 16;
            proposedConformance |= static_cast<uint32_t>(ir.U8()) << 8;
            proposedConformance |= ir.U8();
            clientPdu = ir.U16();
            haveInitiate = true;
            if (version < 6) {
                initiateError = kInitVersionTooLow;
            } else if ((proposedConformance & core_.config.conformance) == 0) {
                initiateError = kInitIncompatibleConformance;
            } else if (clientPdu != 0 && clientPdu < 12) {
                initiateError = kInitPduTooShort;
            }
            break;
        }
        default:
            break;  // titles, qualifiers, protocol version, acse requirements: not needed
        }
    }

    uint8_t diagnostic = kDiagNull;
    ClientAccount* account = core_.model.Account(client);
    if (context != 1) {
        diagnostic = kDiagContextNotSupported;  // short names and ciphering are not offered
    } else if (!account) {
        diagnostic = kDiagNoReason;
    } else if (account->mechanism == 0) {
        if (mechanism != 0) diagnostic = kDiagMechanismNotRecognised;
    } else if (mechanism == 0) {
        diagnostic = kDiagMechanismRequired;
    } else if (mechanism != 1) {
        diagnostic = kDiagMechanismNotRecognised;
    } else if (!passwordGiven || core_.faults.RejectPassword() ||
               std::string(password.begin(), password.end()) != account->password) {
        diagnostic = kDiagAuthenticationFailure;
    }
    if (!haveInitiate && diagnostic == kDiagNull) diagnostic = kDiagNoReason;
    bool accepted = diagnostic == kDiagNull && initiateError == 0;
    uint32_t negotiated = proposedConformance & core_.config.conformance;

    Bytes body2;
    // application-context-name: the one asked for
    body2.insert(body2.end(), {0xA1, 0x09, 0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01,
                               static_cast<uint8_t>(context < 0 ? 1 : context)});
    body2.insert(body2.end(), {0xA2, 0x03, 0x02, 0x01, static_cast<uint8_t>(accepted ? 0 : 1)});  // result
    uint8_t diag = accepted ? 0 : (diagnostic != kDiagNull ? diagnostic : static_cast<uint8_t>(kDiagNoReason));
    body2.insert(body2.end(), {0xA3, 0x05, 0xA1, 0x03, 0x02, 0x01, diag});  // acse-service-user
    if (initiateError) {
        // ConfirmedServiceError: initiateError, ServiceError initiate
        body2.insert(body2.end(), {0xBE, 0x06, 0x04, 0x04, kConfirmedServiceError, 0x01, 0x06, initiateError});
    } else if (haveInitiate) {
        body2.insert(body2.end(), {0xBE, 0x10, 0x04, 0x0E, 0x08, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00,
                                   static_cast<uint8_t>(negotiated >> 16), static_cast<uint8_t>(negotiated >> 8),
                                   static_cast<uint8_t>(negotiated)});
        PutU16(body2, core_.config.maxReceivePdu);
        body2.insert(body2.end(), {0x00, 0x07});  // VAA name of logical-name referencing
    }
    Bytes aare{kAare, static_cast<uint8_t>(body2.size())};
    aare.insert(aare.end(), body2.begin(), body2.end());

    if (accepted) {
        assoc_.established = true;
        assoc_.clientAddress = client;
        assoc_.mechanism = mechanism;
        assoc_.management = account->management;
        assoc_.conformance = negotiated;
        assoc_.clientMaxPdu = static_cast<uint16_t>(clientPdu == 0 ? 0xFFFF : clientPdu);
        core_.counters.associations++;
    } else {
        core_.counters.rejectedAssociations++;
    }
    return aare;
}

Bytes DlmsServer::Rlrq() {
    Release();
    return Bytes{kRlre, 0x03, 0x80, 0x01, 0x00};  // reason: normal
}

// ---------------------------------------------------------------- common

DlmsServer::Descriptor DlmsServer::ReadDescriptor(Reader& r, bool withSelection) {
    Descriptor d;
    d.classId = r.U16();
    Bytes ln = r.Take(6);
    std::copy(ln.begin(), ln.end(), d.ln.begin());
    d.attribute = static_cast<int8_t>(r.U8());
    if (withSelection) {
        uint8_t flag = r.U8();
        if (flag > 1) throw DecodeError("access selection flag");
        if (flag) {
            d.hasSelection = true;
            d.selection.selector = r.U8();
            d.selection.parameter = Decode(r);
        }
    }
    return d;
}

uint8_t DlmsServer::Lookup(const Descriptor& d, CosemObject*& o) {
    o = core_.model.Find(d.ln);
    if (!o) return kObjectUndefined;
    if (o->ClassId() != d.classId) return kObjectClassInconsistent;
    return kSuccess;
}

uint8_t DlmsServer::GetAttribute(const Descriptor& d, Source& out) {
    CosemObject* o;
    if (uint8_t r = Lookup(d, o)) return r;
    if (d.attribute < 1 || d.attribute > o->AttributeCount()) return kObjectUndefined;
    uint8_t access = o->AttributeAccessFor(d.attribute, assoc_.management);
    if (!(access & kRead)) return kReadWriteDenied;
    if (d.hasSelection) {
        std::vector<int> sel = o->Selectors(d.attribute);
        if (!Has(kConfSelectiveAccess) || std::find(sel.begin(), sel.end(), d.selection.selector) == sel.end())
            return kOtherReason;
    }
    CallContext ctx = Context();
    ctx.surplusRow = core_.faults.SurplusRow();
    return o->Get(d.attribute, d.hasSelection ? &d.selection : nullptr, ctx, out);
}

uint8_t DlmsServer::CheckWrite(const Descriptor& d, CosemObject*& o) {
    if (uint8_t r = Lookup(d, o)) return r;
    if (d.attribute < 1 || d.attribute > o->AttributeCount()) return kObjectUndefined;
    uint8_t access = o->AttributeAccessFor(d.attribute, assoc_.management);
    if (!(access & kWrite)) return kReadWriteDenied;
    if (d.hasSelection) return kOtherReason;
    return kSuccess;
}

uint8_t DlmsServer::SetAttribute(const Descriptor& d, const Value& v) {
    CosemObject* o;
    if (uint8_t r = CheckWrite(d, o)) return r;
    CallContext ctx = Context();
    return o->Set(d.attribute, v, ctx);
}

uint8_t DlmsServer::CheckMethod(const Descriptor& d, CosemObject*& o) {
    if (uint8_t r = Lookup(d, o)) return r;
    if (d.attribute < 1 || d.attribute > o->MethodCount()) return kObjectUndefined;
    if (!assoc_.management || !(o->MethodAccess(d.attribute) & 1)) return kReadWriteDenied;
    return kSuccess;
}

uint8_t DlmsServer::InvokeMethod(const Descriptor& d, const Value& param, std::optional<Value>& result) {
    CosemObject* o;
    if (uint8_t r = CheckMethod(d, o)) return r;
    CallContext ctx = Context();
    return o->Invoke(d.attribute, param, ctx, result);
}

// Reply blocks: GET uses get-response-with-datablock (C4 02), ACTION
// action-response-with-pblock (C7 02); both carry last-block, the block
// number and the raw data, GET with a result choice 00 in front of the data.
Bytes DlmsServer::StartLongReply(uint8_t service, uint8_t invoke, Source source) {
    reply_ = LongReply();
    reply_.active = true;
    reply_.service = service;
    reply_.invoke = invoke;
    reply_.source = std::move(source);
    return NextReplyBlock();
}

Bytes DlmsServer::NextReplyBlock() {
    uint32_t block = reply_.block + 1;
    if (core_.faults.TakeCutAtBlock(block)) {
        cut_ = true;
        reply_ = LongReply();
        return {};
    }
    size_t pdu = assoc_.clientMaxPdu;
    size_t overhead = reply_.service == kGetResponse ? 9 : 8;  // tag, choice, invoke, last, number (4), [result]
    size_t left = reply_.source->Size() - reply_.offset;
    size_t n = pdu > overhead + 1 ? pdu - overhead - 1 : 1;
    while (n > 1 && overhead + LengthSize(n) + n > pdu) --n;
    n = std::min(n, left);
    bool last = reply_.offset + n == reply_.source->Size();
    Bytes apdu{reply_.service, 0x02, reply_.invoke, static_cast<uint8_t>(last ? 1 : 0)};
    PutU32(apdu, block);
    if (reply_.service == kGetResponse) apdu.push_back(0x00);  // raw-data
    PutLength(apdu, n);
    reply_.source->Read(reply_.offset, n, apdu);
    reply_.offset += n;
    reply_.block = block;
    reply_.lastApdu = apdu;
    if (last) reply_.active = false;
    return apdu;
}

// The client asks for the block after `block`.
Bytes DlmsServer::ReplyBlockRequested(uint8_t service, uint8_t invoke, uint32_t block) {
    auto refuse = [&](uint8_t code) {
        if (service == kGetResponse) {
            Bytes b{kGetResponse, 0x02, invoke, 0x01};
            PutU32(b, block);
            b.push_back(0x01);  // data-access-result
            b.push_back(code);
            return b;
        }
        return Bytes{kActionResponse, 0x01, invoke, code, 0x00};
    };
    if (reply_.service != service || (!reply_.active && reply_.lastApdu.empty()))
        return refuse(service == kGetResponse ? kNoLongGetInProgress : kOtherReason);
    if (reply_.active && block == reply_.block) return NextReplyBlock();
    if (block + 1 == reply_.block && !reply_.lastApdu.empty()) return reply_.lastApdu;  // the last one was lost
    if (!reply_.active) return refuse(service == kGetResponse ? kNoLongGetInProgress : kOtherReason);
    reply_ = LongReply();
    return refuse(kDataBlockNumberInvalid);
}

// ---------------------------------------------------------------- GET

Bytes DlmsServer::Get(Reader& r) {
    uint8_t type = r.U8();
    uint8_t invoke = r.U8();
    switch (type) {
    case 1: {  // get-request-normal
        Descriptor d = ReadDescriptor(r, true);
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        reply_ = LongReply();
        Source source;
        uint8_t result = GetAttribute(d, source);
        if (result != kSuccess) return Bytes{kGetResponse, 0x01, invoke, 0x01, result};
        if (4 + source->Size() <= assoc_.clientMaxPdu) {
            Bytes apdu{kGetResponse, 0x01, invoke, 0x00};
            source->Read(0, source->Size(), apdu);
            return apdu;
        }
        if (!Has(kConfBlockTransferGet)) return Bytes{kGetResponse, 0x01, invoke, 0x01, kOtherReason};
        return StartLongReply(kGetResponse, invoke, std::move(source));
    }
    case 2: {  // get-request-next
        uint32_t block = r.U32();
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        return ReplyBlockRequested(kGetResponse, invoke, block);
    }
    case 3: {  // get-request-with-list
        if (!Has(kConfMultipleReferences)) return Exception(kServiceNotAllowed, kServiceNotSupported);
        size_t count = r.Length();
        if (count > r.Left() / 10) throw DecodeError("list count");
        std::vector<Descriptor> list;
        for (size_t i = 0; i < count; ++i) list.push_back(ReadDescriptor(r, true));
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        reply_ = LongReply();
        Bytes head;
        PutLength(head, count);
        std::vector<Source> parts{MemorySource(head)};
        for (const Descriptor& d : list) {
            Source s;
            uint8_t result = GetAttribute(d, s);
            if (result != kSuccess) {
                parts.push_back(MemorySource(Bytes{0x01, result}));
            } else {
                parts.push_back(MemorySource(Bytes{0x00}));
                parts.push_back(s);
            }
        }
        Source all = ConcatSource(std::move(parts));
        if (3 + all->Size() <= assoc_.clientMaxPdu) {
            Bytes apdu{kGetResponse, 0x03, invoke};
            all->Read(0, all->Size(), apdu);
            return apdu;
        }
        if (!Has(kConfBlockTransferGet)) return Exception(kServiceNotAllowed, kPduTooLong);
        return StartLongReply(kGetResponse, invoke, std::move(all));
    }
    default:
        return Exception(kServiceUnknown, kServiceNotSupported);
    }
}

// ---------------------------------------------------------------- SET

Bytes DlmsServer::Set(Reader& r) {
    uint8_t type = r.U8();
    uint8_t invoke = r.U8();
    // set-response-last-datablock(-with-list) carrying a refusal
    auto lastBlockReply = [&](uint8_t result, uint32_t block) {
        Bytes b{kSetResponse, 0x03, invoke, result};
        PutU32(b, block);
        return b;
    };
    auto readBlock = [&](uint8_t& last, uint32_t& block, Bytes& raw) {
        last = r.U8();
        block = r.U32();
        size_t n = r.Length();
        raw = r.Take(n);
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
    };
    switch (type) {
    case 1: {  // set-request-normal
        request_ = LongRequest();
        Descriptor d = ReadDescriptor(r, true);
        std::optional<Value> v = DecodeWhole(r.Take(r.Left()), false);
        uint8_t result = v ? SetAttribute(d, *v) : static_cast<uint8_t>(kTypeUnmatched);
        if (!v) {
            CosemObject* o;
            if (uint8_t denied = CheckWrite(d, o)) result = denied;
        }
        return Bytes{kSetResponse, 0x01, invoke, result};
    }
    case 2:    // set-request-with-first-datablock
    case 5: {  // set-request-with-list-and-first-datablock
        request_ = LongRequest();
        if (!Has(kConfBlockTransferSet)) return Exception(kServiceNotAllowed, kServiceNotSupported);
        std::vector<Descriptor> list;
        if (type == 5) {
            if (!Has(kConfMultipleReferences)) return Exception(kServiceNotAllowed, kServiceNotSupported);
            size_t count = r.Length();
            if (count == 0 || count > r.Left() / 10) throw DecodeError("list count");
            for (size_t i = 0; i < count; ++i) list.push_back(ReadDescriptor(r, true));
        } else {
            list.push_back(ReadDescriptor(r, true));
        }
        uint8_t last;
        uint32_t block;
        Bytes raw;
        readBlock(last, block, raw);
        if (type == 2) {
            // A meter refuses at once what it would refuse at the end.
            CosemObject* o;
            if (uint8_t denied = CheckWrite(list[0], o)) return lastBlockReply(denied, block);
        }
        if (block != 1) return lastBlockReply(kDataBlockNumberInvalid, block);
        if (core_.faults.TakeCutAtBlock(block)) {
            cut_ = true;
            return {};
        }
        request_.active = true;
        request_.service = kSetRequest;
        request_.invoke = invoke;
        request_.withList = type == 5;
        request_.descriptors = std::move(list);
        request_.block = block;
        request_.data = std::move(raw);
        if (last) return FinishSet();
        Bytes b{kSetResponse, 0x02, invoke};
        PutU32(b, block);
        return b;
    }
    case 3: {  // set-request-with-datablock
        uint8_t last;
        uint32_t block;
        Bytes raw;
        readBlock(last, block, raw);
        if (!request_.active || request_.service != kSetRequest) {
            request_ = LongRequest();
            return lastBlockReply(kNoLongSetInProgress, block);
        }
        if (block != request_.block + 1) {
            request_ = LongRequest();
            return lastBlockReply(kDataBlockNumberInvalid, block);
        }
        if (core_.faults.TakeCutAtBlock(block)) {
            cut_ = true;
            request_ = LongRequest();
            return {};
        }
        if (request_.data.size() + raw.size() > core_.config.maxTransferBytes) {
            request_ = LongRequest();
            return lastBlockReply(kLongSetAborted, block);
        }
        request_.data.insert(request_.data.end(), raw.begin(), raw.end());
        request_.block = block;
        if (last) return FinishSet();
        Bytes b{kSetResponse, 0x02, invoke};
        PutU32(b, block);
        return b;
    }
    case 4: {  // set-request-with-list
        request_ = LongRequest();
        if (!Has(kConfMultipleReferences)) return Exception(kServiceNotAllowed, kServiceNotSupported);
        size_t count = r.Length();
        if (count > r.Left() / 10) throw DecodeError("list count");
        std::vector<Descriptor> list;
        for (size_t i = 0; i < count; ++i) list.push_back(ReadDescriptor(r, true));
        if (r.Length() != count) throw DecodeError("value count");
        Bytes b{kSetResponse, 0x05, invoke};
        PutLength(b, count);
        std::vector<Value> values;
        for (size_t i = 0; i < count; ++i) values.push_back(Decode(r));
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        for (size_t i = 0; i < count; ++i) b.push_back(SetAttribute(list[i], values[i]));
        return b;
    }
    default:
        return Exception(kServiceUnknown, kServiceNotSupported);
    }
}

Bytes DlmsServer::FinishSet() {
    LongRequest req = std::move(request_);
    request_ = LongRequest();
    Bytes b{kSetResponse, static_cast<uint8_t>(req.withList ? 0x04 : 0x03), req.invoke};
    if (!req.withList) {
        std::optional<Value> v = DecodeWhole(req.data, false);
        b.push_back(v ? SetAttribute(req.descriptors[0], *v) : static_cast<uint8_t>(kTypeUnmatched));
    } else {
        std::vector<uint8_t> results(req.descriptors.size(), kTypeUnmatched);
        try {
            Reader r(req.data);
            if (r.Length() == req.descriptors.size()) {
                std::vector<Value> values;
                for (size_t i = 0; i < req.descriptors.size(); ++i) values.push_back(Decode(r));
                if (r.AtEnd())
                    for (size_t i = 0; i < values.size(); ++i) results[i] = SetAttribute(req.descriptors[i], values[i]);
            }
        } catch (const DecodeError&) {
        }
        PutLength(b, results.size());
        b.insert(b.end(), results.begin(), results.end());
    }
    PutU32(b, req.block);
    return b;
}

// ---------------------------------------------------------------- ACTION

Bytes DlmsServer::ActionReply(uint8_t invoke, uint8_t result, const std::optional<Value>& value) {
    if (result != kSuccess || !value) return Bytes{kActionResponse, 0x01, invoke, result, 0x00};
    Bytes data = Encode(*value);
    if (6 + data.size() <= assoc_.clientMaxPdu) {
        Bytes b{kActionResponse, 0x01, invoke, 0x00, 0x01, 0x00};  // return-parameters: data
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
    if (!Has(kConfBlockTransferAction)) return Bytes{kActionResponse, 0x01, invoke, kOtherReason, 0x00};
    return StartLongReply(kActionResponse, invoke, MemorySource(std::move(data)));
}

Bytes DlmsServer::Action(Reader& r) {
    uint8_t type = r.U8();
    uint8_t invoke = r.U8();
    switch (type) {
    case 1: {  // action-request-normal
        request_ = LongRequest();
        reply_ = LongReply();
        Descriptor d = ReadDescriptor(r, false);
        uint8_t flag = r.U8();
        Value param;
        if (flag == 1) {
            param = Decode(r);
        } else if (flag != 0) {
            throw DecodeError("parameter flag");
        }
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        std::optional<Value> result;
        uint8_t code = InvokeMethod(d, param, result);
        return ActionReply(invoke, code, result);
    }
    case 2: {  // action-request-next-pblock
        uint32_t block = r.U32();
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        return ReplyBlockRequested(kActionResponse, invoke, block);
    }
    case 3: {  // action-request-with-list
        request_ = LongRequest();
        reply_ = LongReply();
        if (!Has(kConfMultipleReferences)) return Exception(kServiceNotAllowed, kServiceNotSupported);
        size_t count = r.Length();
        if (count > r.Left() / 9) throw DecodeError("list count");
        std::vector<Descriptor> list;
        for (size_t i = 0; i < count; ++i) list.push_back(ReadDescriptor(r, false));
        if (r.Length() != count) throw DecodeError("parameter count");
        std::vector<Value> params;
        for (size_t i = 0; i < count; ++i) params.push_back(Decode(r));
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        Bytes b{kActionResponse, 0x03, invoke};
        PutLength(b, count);
        for (size_t i = 0; i < count; ++i) {
            std::optional<Value> result;
            uint8_t code = InvokeMethod(list[i], params[i], result);
            b.push_back(code);
            if (code == kSuccess && result) {
                b.push_back(0x01);
                b.push_back(0x00);
                Encode(*result, b);
            } else {
                b.push_back(0x00);
            }
        }
        if (b.size() > assoc_.clientMaxPdu) return Exception(kServiceNotAllowed, kPduTooLong);
        return b;
    }
    case 4:    // action-request-with-first-pblock
    case 6: {  // action-request-with-pblock
        if (!Has(kConfBlockTransferAction)) return Exception(kServiceNotAllowed, kServiceNotSupported);
        Descriptor d;
        if (type == 4) {
            request_ = LongRequest();
            reply_ = LongReply();
            d = ReadDescriptor(r, false);
        }
        uint8_t last = r.U8();
        uint32_t block = r.U32();
        Bytes raw = r.Take(r.Length());
        if (!r.AtEnd()) throw DecodeError("trailing bytes");
        if (type == 4) {
            CosemObject* o;
            if (uint8_t denied = CheckMethod(d, o)) return Bytes{kActionResponse, 0x01, invoke, denied, 0x00};
            if (block != 1) return Bytes{kActionResponse, 0x01, invoke, kDataBlockNumberInvalid, 0x00};
            request_.active = true;
            request_.service = kActionRequest;
            request_.invoke = invoke;
            request_.descriptors = {d};
            request_.block = 0;
        } else if (!request_.active || request_.service != kActionRequest) {
            request_ = LongRequest();
            return Bytes{kActionResponse, 0x01, invoke, kOtherReason, 0x00};
        } else if (block != request_.block + 1) {
            request_ = LongRequest();
            return Bytes{kActionResponse, 0x01, invoke, kDataBlockNumberInvalid, 0x00};
        }
        if (core_.faults.TakeCutAtBlock(block)) {
            cut_ = true;
            request_ = LongRequest();
            return {};
        }
        if (request_.data.size() + raw.size() > core_.config.maxTransferBytes) {
            request_ = LongRequest();
            return Bytes{kActionResponse, 0x01, invoke, kLongSetAborted, 0x00};
        }
        request_.data.insert(request_.data.end(), raw.begin(), raw.end());
        request_.block = block;
        if (last) return FinishAction();
        Bytes b{kActionResponse, 0x04, invoke};  // action-response-next-pblock
        PutU32(b, block);
        return b;
    }
    default:
        return Exception(kServiceNotAllowed, kServiceNotSupported);
    }
}

Bytes DlmsServer::FinishAction() {
    LongRequest req = std::move(request_);
    request_ = LongRequest();
    std::optional<Value> param = DecodeWhole(req.data, true);
    std::optional<Value> result;
    uint8_t code = param ? InvokeMethod(req.descriptors[0], *param, result) : static_cast<uint8_t>(kTypeUnmatched);
    if (code != kSuccess || core_.config.actionBlockReplyNormal) return ActionReply(req.invoke, code, result);
    // Answered in parameter blocks as well: the returned value as raw data.
    return StartLongReply(kActionResponse, req.invoke, MemorySource(result ? Encode(*result) : Bytes()));
}

}  // namespace meter_sim

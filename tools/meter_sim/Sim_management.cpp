// The association, disconnect control, security setup and optical port of the test meter.

#include "Sim_families.h"

namespace meter_sim {

namespace {

// ---------------------------------------------------------------- association LN

// The object-list entries of the extra data objects (class 1, version 0,
// both attributes read only, no method), encoded as they are read.
class ExtraEntries : public ByteSource {
public:
    explicit ExtraEntries(uint32_t count) : count_(count) {}
    // Entries are 35 bytes each, so the total size is known without building any of them.
    size_t Size() const override { return size_t{count_} * kEntrySize; }
    // Serves any byte range by rebuilding only the entries it touches. E.g. offset 40 and count 10
    // fall in entry 1 at byte 5, so bytes 5..14 of that entry are copied; a range crossing an
    // entry boundary continues in the next one.
    void Read(size_t offset, size_t count, Bytes& out) const override {
        while (count > 0) {
            const uint32_t n = static_cast<uint32_t>(offset / kEntrySize);
            const size_t within = offset % kEntrySize;
            // Entries differ only in the logical name that ExtraObjectLn gives for their index.
            const Obis ln = ExtraObjectLn(n);
            const uint8_t entry[kEntrySize] = {
                kStructure, 4, kLongUnsigned, 0, 1, kUnsigned, 0, kOctetString, 6, ln[0], ln[1], ln[2], ln[3], ln[4],
                ln[5], kStructure, 2, kArray, 2, kStructure, 3, kInteger, 1, kEnum, 1, kNull, kStructure, 3, kInteger,
                2, kEnum, 1, kNull, kArray, 0};
            const size_t take = std::min(count, kEntrySize - within);
            out.insert(out.end(), entry + within, entry + within + take);
            offset += take;
            count -= take;
        }
    }

private:
    static constexpr size_t kEntrySize = 35;
    uint32_t count_;
};

class AssociationLN : public CosemObject {
public:
    explicit AssociationLN(const Obis& ln) : CosemObject(15, 1, ln) {
        AddAttr(kRead, Value());   // 2 object_list
        AddAttr(kRead, Value());   // 3 associated_partners_id
        AddAttr(kRead, Value::Octets(Bytes{0x60, 0x85, 0x74, 0x05, 0x08, 0x01, 0x01}));  // 4 application_context_name
        AddAttr(kRead, Value());   // 5 xDLMS_context_info
        AddAttr(kRead, Value());   // 6 authentication_mechanism_name
        AddAttr(kWrite, Value::Octets(Bytes()), TOctets(0, 64));  // 7 secret (LLS password)
        AddAttr(kRead, Value::Enum(2));   // 8 association_status: associated
        AddAttr(kRead, LnValue(kSecuritySetupLn));  // 9 security_setup_reference
        // reply_to_HLS_authentication, change_HLS_secret, add_object, remove_object: no HLS here
        for (int m = 1; m <= 4; ++m) AddMethod(0);
    }

    // Only an unselected read of the object list with extra objects takes this path. The own list
    // is encoded in full, its array tag and length bytes are cut off, and a header with the
    // combined count goes in front, so the extra entries are streamed rather than held in memory.
    uint8_t Get(int attr, const Selection* selection, CallContext& ctx, Source& out) override {
        const uint32_t extra = ctx.model.Config().extraObjects;
        if (attr != 2 || selection || extra == 0) return CosemObject::Get(attr, selection, ctx, out);
        // The meter's own entries, then the extra objects' entries made as
        // they are sent: one array of both.
        const Bytes own = Encode(ObjectList(ctx));
        // Must equal the number of entries ObjectList builds, one per model object.
        const size_t ownCount = ctx.model.Objects().size();
        Bytes header{kArray};
        PutLength(header, ownCount + extra);
        const size_t ownHeader = 1 + LengthSize(ownCount);
        out = ConcatSource({MemorySource(std::move(header)),
                            MemorySource(Bytes(own.begin() + static_cast<std::ptrdiff_t>(ownHeader), own.end())),
                            std::make_shared<ExtraEntries>(extra)});
        return kSuccess;
    }

protected:
    Value Read(int attr, CallContext& ctx) override {
        const AssociationInfo& a = ctx.association;
        switch (attr) {
        case 2: return ObjectList(ctx);
        // Pairs the client address with the server's logical address.
        case 3: return Value::Struct({Value::I8(static_cast<int8_t>(a.clientAddress)),
                                      Value::U16(ctx.model.Config().logicalAddress)});
        // The 24-bit conformance goes out as three bytes, high first, followed by the meter's and
        // then the client's PDU size.
        case 5: {
            Bytes conformance{static_cast<uint8_t>(a.conformance >> 16), static_cast<uint8_t>(a.conformance >> 8),
                              static_cast<uint8_t>(a.conformance)};
            return Value::Struct({Value::BitString(conformance, 24), Value::U16(ctx.model.Config().maxReceivePdu),
                                  Value::U16(a.clientMaxPdu), Value::U8(6), Value::I8(0), Value::Octets(Bytes())});
        }
        // The last byte of the name is the association's mechanism number.
        case 6: return Value::Octets(Bytes{0x60, 0x85, 0x74, 0x05, 0x08, 0x02, static_cast<uint8_t>(a.mechanism)});
        default: return Attr(attr);
        }
    }

    // Only the secret can be written, and only by a client whose account uses mechanism 1. The
    // bytes replace that account's password; the attribute's stored value stays unchanged.
    uint8_t Write(int attr, const Value& v, CallContext& ctx) override {
        if (attr != 7) return kReadWriteDenied;
        ClientAccount* account = ctx.model.Account(ctx.association.clientAddress);
        if (!account || account->mechanism != 1) return kReadWriteDenied;
        account->password.assign(v.bytes.begin(), v.bytes.end());
        return kSuccess;
    }

private:
    // Attribute access comes from AttributeAccessFor with the management flag, and method access
    // reads 0 outside a management association. Attributes without selectors get a null value, not
    // an empty array.
    static Value ObjectList(CallContext& ctx) {
        bool management = ctx.association.management;
        std::vector<Value> list;
        for (const auto& o : ctx.model.Objects()) {
            std::vector<Value> attrs, methods;
            for (int a = 1; a <= o->AttributeCount(); ++a) {
                uint8_t access = o->AttributeAccessFor(a, management);
                std::vector<int> sel = o->Selectors(a);
                Value selectors;
                if (!sel.empty()) {
                    std::vector<Value> s;
                    for (int x : sel) s.push_back(Value::I8(static_cast<int8_t>(x)));
                    selectors = Value::Array(std::move(s));
                }
                attrs.push_back(Value::Struct({Value::I8(static_cast<int8_t>(a)), Value::Enum(access), selectors}));
            }
            for (int m = 1; m <= o->MethodCount(); ++m) {
                uint8_t access = management ? o->MethodAccess(m) : 0;
                methods.push_back(Value::Struct({Value::I8(static_cast<int8_t>(m)), Value::Enum(access)}));
            }
            list.push_back(Value::Struct({Value::U16(o->ClassId()), Value::U8(o->Version()), LnValue(o->Ln()),
                                          Value::Struct({Value::Array(std::move(attrs)), Value::Array(std::move(methods))})}));
        }
        return Value::Array(std::move(list));
    }
};

// ---------------------------------------------------------------- disconnect control

class DisconnectControl : public CosemObject {
public:
    explicit DisconnectControl(const Obis& ln) : CosemObject(70, 0, ln) {
        AddAttr(kRead, Value::Bool(true));   // 2 output_state
        AddAttr(kRead, Value::Enum(1));      // 3 control_state: connected
        AddAttr(kReadWrite, Value::Enum(2), TScalar(kEnum));  // 4 control_mode
        AddMethod(1, TAny());  // remote_disconnect
        AddMethod(1, TAny());  // remote_reconnect
    }

protected:
    // Values above 6 are refused; any other value replaces the attribute as given.
    uint8_t Write(int attr, const Value& v, CallContext&) override {
        if (v.num > 6) return kOtherReason;
        Attr(attr) = v;
        return kSuccess;
    }

    // Method 1 disconnects. Method 2 reconnects only from control_state 0 and otherwise changes
    // nothing but still succeeds. Control mode 0 refuses both; modes other than 2 and 4 leave the
    // output off with control_state 2.
    uint8_t Run(int method, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        int64_t mode = Attr(4).num;
        if (mode == 0) return kTemporaryFailure;  // the disconnector is not in use
        if (method == 1) {
            Attr(2) = Value::Bool(false);
            Attr(3) = Value::Enum(0);
        } else if (Attr(3).num == 0) {
            // Modes 2 and 4 reconnect at once; the others wait for the customer.
            bool direct = mode == 2 || mode == 4;
            Attr(2) = Value::Bool(direct);
            Attr(3) = Value::Enum(direct ? 1 : 2);
        }
        return kSuccess;
    }
};

// ---------------------------------------------------------------- security setup

// Only export_certificate is served: it returns a long octet string, the one
// method result here that needs blocks.
class SecuritySetup : public CosemObject {
public:
    // The server system title is three fixed bytes, then the first five characters of the serial
    // number padded with '0': serial "123" gives 12300 after the fixed bytes.
    SecuritySetup(const Obis& ln, const std::string& serial) : CosemObject(64, 1, ln) {
        Bytes title{'U', 'L', 'V'};
        for (size_t i = 0; i < 5; ++i) title.push_back(static_cast<uint8_t>(i < serial.size() ? serial[i] : '0'));
        AddAttr(kRead, Value::Enum(0));               // 2 security_policy (enum, a bit map from version 1)
        AddAttr(kRead, Value::Enum(0));               // 3 security_suite
        AddAttr(kRead, Value::Octets(Bytes()));       // 4 client_system_title
        AddAttr(kRead, Value::Octets(title));         // 5 server_system_title
        AddAttr(kRead, Value::Array({}));             // 6 certificates
        for (int m = 1; m <= 6; ++m) AddMethod(0);
        AddMethod(1, TAny());                         // 7 export_certificate
        AddMethod(0);                                 // 8 remove_certificate
    }

protected:
    // The length comes from the configuration and byte i is i * 7 + 3 kept to eight bits: 3, 10,
    // 17, ..., byte 36 is 255 and byte 37 wraps to 6. Methods other than 7 are denied.
    uint8_t Run(int method, const Value&, CallContext& ctx, std::optional<Value>& result) override {
        if (method != 7) return kReadWriteDenied;
        Bytes cert(ctx.model.Config().certificateBytes);
        for (size_t i = 0; i < cert.size(); ++i) cert[i] = static_cast<uint8_t>(i * 7 + 3);
        result = Value::Octets(std::move(cert));
        return kSuccess;
    }
};

// ---------------------------------------------------------------- IEC local port setup

// The optical port's IEC 62056-21 parameters with its passwords P1, P2 and
// W5: secret attributes that the management association reads and writes.
class LocalPortSetup : public CosemObject {
public:
    LocalPortSetup(const Obis& ln, const MeterConfig& config) : CosemObject(19, 1, ln) {
        AddAttr(kReadWrite, Value::Enum(1), TScalar(kEnum));  // 2 default_mode: HDLC
        AddAttr(kReadWrite, Value::Enum(0), TScalar(kEnum));  // 3 default_baud: 300
        // The mode E baud character as a number, e.g. '5' gives 5.
        AddAttr(kReadWrite, Value::Enum(static_cast<uint8_t>(config.modeEBaud - '0')), TScalar(kEnum));  // 4 prop_baud
        AddAttr(kReadWrite, Value::Enum(0), TScalar(kEnum));  // 5 response_time: 20 ms
        AddAttr(kReadWrite, Value::Octets(config.serialNumber), TOctets(0, 32));  // 6 device_addr
        AddSecretAttr(kReadWrite, Value::Octets("P1-40711"), TOctets(0, 64));     // 7 pass_p1
        AddSecretAttr(kReadWrite, Value::Octets("P2-61522"), TOctets(0, 64));     // 8 pass_p2
        AddSecretAttr(kReadWrite, Value::Octets("W5-83933"), TOctets(0, 64));     // 9 pass_w5
    }

protected:
    uint8_t Write(int attr, const Value& v, CallContext&) override {
        // Indexed by attribute - 2, so only attributes 2..5 have an upper bound; e.g. default_baud
        // 9 is accepted and 10 refused.
        static constexpr int64_t kLargest[] = {2, 9, 9, 1};  // mode, baud rates 300..115200, 20 or 200 ms
        if (attr <= 5 && v.num > kLargest[attr - 2]) return kOtherReason;
        Attr(attr) = v;
        return kSuccess;
    }
};

}  // namespace

// Each factory hands its new object to the caller through a unique_ptr.
std::unique_ptr<CosemObject> MakeAssociationLN(const Obis& ln) { return std::make_unique<AssociationLN>(ln); }

std::unique_ptr<CosemObject> MakeDisconnectControl(const Obis& ln) { return std::make_unique<DisconnectControl>(ln); }

std::unique_ptr<CosemObject> MakeSecuritySetup(const Obis& ln, const std::string& serial) {
    return std::make_unique<SecuritySetup>(ln, serial);
}

std::unique_ptr<CosemObject> MakeLocalPortSetup(const Obis& ln, const MeterConfig& config) {
    return std::make_unique<LocalPortSetup>(ln, config);
}

}  // namespace meter_sim

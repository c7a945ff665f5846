#pragma once
// The meter's COSEM objects (IEC 62056-6-2 interface classes) and the model
// that holds them: attribute values with access rights and type templates,
// methods, the clock, and the load profile whose rows are computed.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Meter_sim.h"
#include "Sim_axdr.h"

namespace meter_sim {

// Attribute access modes (as in object_list) and method access.
enum : uint8_t { kNoAccess = 0, kRead = 1, kWrite = 2, kReadWrite = 3 };

// Data-Access-Result codes.
enum Dar : uint8_t {
    kSuccess = 0,
    kHardwareFault = 1,
    kTemporaryFailure = 2,
    kReadWriteDenied = 3,
    kObjectUndefined = 4,
    kObjectClassInconsistent = 9,
    kObjectUnavailable = 11,
    kTypeUnmatched = 12,
    kScopeOfAccessViolated = 13,
    kDataBlockUnavailable = 14,
    kLongGetAborted = 15,
    kNoLongGetInProgress = 16,
    kLongSetAborted = 17,
    kNoLongSetInProgress = 18,
    kDataBlockNumberInvalid = 19,
    kOtherReason = 250,
};

// Encoded bytes produced on demand: a large load profile is never held whole.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t Size() const = 0;
    // Appends bytes [offset, offset + count) to out; offset + count <= Size().
    virtual void Read(size_t offset, size_t count, Bytes& out) const = 0;
};
using Source = std::shared_ptr<const ByteSource>;
Source MemorySource(Bytes bytes);
// The pieces one after the other.
Source ConcatSource(std::vector<Source> parts);
Bytes ReadAll(const ByteSource& source);

// What the association negotiated; objects read it (association LN).
struct AssociationInfo {
    bool established = false;
    uint8_t clientAddress = 0;
    int mechanism = 0;
    bool management = false;
    uint32_t conformance = 0;
    uint16_t clientMaxPdu = 0;
};

class Model;

struct CallContext {
    Model& model;
    const AssociationInfo& association;
    // The surplus-row fault: a selective read of a profile answers one row
    // more than its array declares.
    bool surplusRow = false;
};

// Selective access as requested: the selector and its parameter.
struct Selection {
    uint8_t selector = 0;
    Value parameter;
};

// Type templates for written values: the tag must match; kDontCare matches
// anything; an array template holds one element template (none: any
// elements) and in `num` the largest count (0: any); a structure template
// holds the element templates; a string template holds in `num` the exact
// length and in `bits` the largest length (0: any).
Value TAny();
Value TScalar(uint8_t tag);
Value TOctets(size_t exact = 0, size_t max = 0);
Value TArray(Value element, size_t maxCount = 0);
Value TStruct(std::vector<Value> elements);
bool Matches(const Value& v, const Value& tmpl);

class CosemObject {
public:
    CosemObject(uint16_t classId, uint8_t version, const Obis& ln);
    virtual ~CosemObject() = default;

    uint16_t ClassId() const { return classId_; }
    uint8_t Version() const { return version_; }
    const Obis& Ln() const { return ln_; }
    int AttributeCount() const { return static_cast<int>(attrs_.size()) + 1; }
    int MethodCount() const { return static_cast<int>(methods_.size()); }
    // Full (management) rights; 0 for attributes and methods that do not exist.
    uint8_t AttributeAccess(int attr) const;
    // The rights of an association: the full rights for management, else
    // reading only, and nothing of a secret attribute.
    uint8_t AttributeAccessFor(int attr, bool management) const;
    uint8_t MethodAccess(int method) const;
    // Selectors of selective access the attribute supports.
    virtual std::vector<int> Selectors(int /*attr*/) const { return {}; }

    // Access rights are checked by the caller; these check types and ranges.
    virtual uint8_t Get(int attr, const Selection* selection, CallContext& ctx, Source& out);
    uint8_t Set(int attr, const Value& v, CallContext& ctx);
    uint8_t Invoke(int method, const Value& param, CallContext& ctx, std::optional<Value>& result);

protected:
    void AddAttr(uint8_t access, Value initial, Value tmpl = TAny());
    // A password or key: only the management association reads or sees it.
    void AddSecretAttr(uint8_t access, Value initial, Value tmpl = TAny());
    void AddMethod(uint8_t access, Value paramTemplate = TAny());
    Value& Attr(int attr) { return attrs_.at(static_cast<size_t>(attr - 2)).value; }
    const Value& Attr(int attr) const { return attrs_.at(static_cast<size_t>(attr - 2)).value; }
    // The value of an attribute (from 2); dynamic attributes override.
    virtual Value Read(int attr, CallContext& ctx);
    // Stores a value that matched the template; may refuse with a result code.
    virtual uint8_t Write(int attr, const Value& v, CallContext& ctx);
    virtual uint8_t Run(int method, const Value& param, CallContext& ctx, std::optional<Value>& result);

private:
    struct Slot {
        uint8_t access;
        Value value;
        Value tmpl;
        bool secret = false;
    };
    struct MethodSlot {
        uint8_t access;
        Value tmpl;
    };
    uint16_t classId_;
    uint8_t version_;
    Obis ln_;
    std::vector<Slot> attrs_;
    std::vector<MethodSlot> methods_;
};

// Capture object definition of a profile column.
struct CaptureObject {
    uint16_t classId = 0;
    Obis ln{};
    int8_t attribute = 0;
    uint16_t dataIndex = 0;
};

class Model {
public:
    explicit Model(const MeterConfig& config);
    ~Model();

    const MeterConfig& Config() const { return config_; }
    CosemObject* Find(const Obis& ln);
    // The meter's own objects; the object list adds Config().extraObjects
    // data objects after them (ExtraObjectLn), made when first reached.
    const std::vector<std::unique_ptr<CosemObject>>& Objects() const { return objects_; }

    // Meter clock, local seconds.
    int64_t Now() const;
    void SetNow(int64_t local);
    int16_t TimeZone() const { return timeZone_; }
    void SetTimeZone(int16_t minutes) { timeZone_ = minutes; }
    int16_t Deviation() const { return static_cast<int16_t>(-timeZone_); }

    // Accounts (the secret of the association can change a password).
    ClientAccount* Account(uint8_t address);

    // The whole model is guarded by one lock that the server holds while it
    // serves a request.
    std::mutex& Mutex() { return mutex_; }

    // Helpers for objects.
    ProfileRow Row(uint32_t index) const { return LoadProfileRow(config_, index); }
    uint32_t LatestRowIndex() const;  // the energy registers show this row
    void SetLatestRowSource(std::function<uint32_t()> f) { latestRow_ = std::move(f); }

private:
    MeterConfig config_;
    std::vector<std::unique_ptr<CosemObject>> objects_;
    std::vector<ClientAccount> accounts_;
    int64_t clockBase_ = 0;        // local seconds at clockSteady_
    int64_t clockSteady_ = 0;      // steady clock, ms
    int16_t timeZone_ = 0;
    std::function<uint32_t()> latestRow_;
    std::map<uint32_t, std::unique_ptr<CosemObject>> extras_;
    std::mutex mutex_;
};

// The logical name of extra object n (0-0:129.D.E*F, n = D.E.F in three
// bytes), and the number of a logical name of that form (nullopt: none).
Obis ExtraObjectLn(uint32_t n);
std::optional<uint32_t> ExtraObjectNumber(const Obis& ln);

}  // namespace meter_sim

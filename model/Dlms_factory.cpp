/*
 * Keeps a table from class id to constructor function, guarded by one mutex, that
 * RegisterDLMSClass fills and the lookups read. CreateDLMSObject builds through it and falls back
 * to TDLMSUndefined. Clone builds through the same table, then copies the logical name, each
 * attribute and each method parameter.
 */
#include "Dlms_factory.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<uint16_t, TDLMSObjectConstructor> constructors;
};

// Built on first use, so registrars in other translation units may run in any order.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

TDLMSObjectConstructor Find(int16_t classId) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Keys are unsigned, so a negative id such as -1 looks up 65535, the same key a registration
    // with that 16-bit value uses.
    auto it = r.constructors.find(static_cast<uint16_t>(classId));
    return it == r.constructors.end() ? nullptr : it->second;
}

}  // namespace

void RegisterDLMSClass(uint16_t classId, TDLMSObjectConstructor create) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (create)
        r.constructors[classId] = create;
    else
        r.constructors.erase(classId);
}

bool IsDLMSClassRegistered(int16_t classId) { return Find(classId) != nullptr; }

std::unique_ptr<TDLMSObject> CreateDLMSObject(int16_t classId) {
    if (TDLMSObjectConstructor create = Find(classId)) {
        // A registered constructor that returns null also falls back to TDLMSUndefined.
        if (auto object = create()) return object;
    }
    return std::make_unique<TDLMSUndefined>();
}

// The object base clones through the factory, which makes the object of the
// right class.
std::unique_ptr<TDLMSObject> TDLMSObject::Clone() const {
    std::unique_ptr<TDLMSObject> copy = CreateDLMSObject(classId_);
    // Throws when the new object's class or member counts differ, as when an unregistered id gives
    // a TDLMSUndefined.
    if (!copy || copy->classId_ != classId_ || copy->attributeCount_ != attributeCount_ ||
        copy->methodCount_ != methodCount_)
        throw Exception("Clone Error: DLMSObject");
    copy->logicalName_ = logicalName_;
    for (int i = 1; i <= attributeCount_; ++i) copy->AssignAttribute(*this, i);
    for (int i = 1; i <= methodCount_; ++i) copy->AssignMethodParameter(*this, i);
    return copy;
}

#pragma once
// The object factory: a new interface-class object for a class id. The
// interface classes register their constructors here; every id without a
// registered class gives a TDLMSUndefined (whose own class id is -1).
//
// Registration is a run-time table, filled before the first object of a
// class is made (for example from one registration function of the
// interface-class layer that the program calls at start-up, or from static
// TDLMSClassRegistrar objects). A registrar in a translation unit that
// nothing else references is dropped by the linker when the code lives in a
// static library, so keep registrars next to code the program uses.

#include <cstdint>
#include <memory>

#include "Dlmsobject.h"

// The object for class ids the program does not model: class id -1, no
// attributes, no methods.
class TDLMSUndefined : public TDLMSObject {
public:
    TDLMSUndefined() : TDLMSObject(-1, nullptr, 0, nullptr, 0) {}
};

using TDLMSObjectConstructor = std::unique_ptr<TDLMSObject> (*)();

// Adds or replaces the constructor of a class id (read as unsigned 16-bit).
// nullptr removes it. Thread-safe.
void RegisterDLMSClass(uint16_t classId, TDLMSObjectConstructor create);
bool IsDLMSClassRegistered(int16_t classId);

// A new object of the class registered for the id (read as unsigned 16-bit),
// or a TDLMSUndefined. Its logical name is 0.0.0.0.0.0 and every attribute is
// unread; the caller sets the logical name next.
std::unique_ptr<TDLMSObject> CreateDLMSObject(int16_t classId);

// Registers T for a class id when constructed (as a static object).
template <class T>
class TDLMSClassRegistrar {
public:
    explicit TDLMSClassRegistrar(uint16_t classId) {
        RegisterDLMSClass(classId, []() -> std::unique_ptr<TDLMSObject> { return std::make_unique<T>(); });
    }
};

#pragma once
// The registry of the interface classes: one row (TClassDef) per class that
// the factory creates. Adding a class is adding its row to the list in
// Dlms_class_registry.cpp; RegisterInterfaceClasses hands every row to the
// object factory of the data model.

#include <cstdint>
#include <span>

#include "Dlms_interface_class.h"

// Every registered class, in class_id order.
std::span<const TClassDef* const> InterfaceClasses();

// The row of a class_id; null for a class_id without a class.
const TClassDef* FindInterfaceClass(std::int16_t classId);

// Whether attribute index of a class_id holds a secret (a password, a PIN, a
// key): the object pages show it, as reading and writing meter parameters is
// the workbench's job, but no log line or trace may carry its value. False
// for a class_id without a class and for an index outside its table.
bool IsSecretAttribute(std::int16_t classId, int index);

// Registers the constructor of every class with the object factory
// (CreateDLMSObject). The program calls it once at start-up, before the first
// object is made; calling it again changes nothing.
void RegisterInterfaceClasses();

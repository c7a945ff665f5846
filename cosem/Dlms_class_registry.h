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

// Which attributes hold a secret the class descriptions of the data model
// say: IsSecretAttribute (Dlms_names.h, included here through the engine).

// Registers the constructor of every class with the object factory
// (CreateDLMSObject). The program calls it once at start-up, before the first
// object is made; calling it again changes nothing.
void RegisterInterfaceClasses();

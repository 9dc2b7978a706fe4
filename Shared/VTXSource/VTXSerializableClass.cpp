/*
 * Gives each record its own dictionary, built fresh when the record is constructed and again when
 * one is copied, and hands it out as a shared pointer.
 */
#include "VTXSerializableClass.h"

#include "VTXDictionary.h"

namespace Veltrix {

CVTXSerializableClass::CVTXSerializableClass() : m_dictionary(new CVTXDictionary()) {}

CVTXSerializableClass::CVTXSerializableClass(const CVTXSerializableClass&) : m_dictionary(new CVTXDictionary()) {}

CVTXSerializableClass::~CVTXSerializableClass() = default;

void CVTXSerializableClass::declareAttributes() {}

boost::shared_ptr<CVTXDictionary> CVTXSerializableClass::getDictionary() const { return m_dictionary; }

}  // namespace Veltrix

#pragma once

#include <boost/shared_ptr.hpp>

#include "VTXTypes.h"

namespace Veltrix {

class CVTXDictionary;

// Base of every stored or transported record. The dictionary binds keys to the
// members; a record never shares its dictionary with another record.
class CVTXSerializableClass {
public:
    CVTXSerializableClass();
    // A copy gets a fresh, empty dictionary: nothing is declared, so it writes an
    // empty dict unless the derived class declares its attributes again.
    CVTXSerializableClass(const CVTXSerializableClass& other);
    // Assignment copies members only; each record keeps its own dictionary.
    CVTXSerializableClass& operator=(const CVTXSerializableClass&) { return *this; }
    virtual ~CVTXSerializableClass();

    virtual void resetToUnset() = 0;
    virtual void declareAttributes();
    // A new, unset record of the same class (null where a class has none); lets
    // a text be checked on a scratch record before it touches a live one.
    virtual CVTXSerializableClass* Clone() const { return nullptr; }
    virtual void setDefaults() = 0;
    virtual int mergeFrom(const CVTXSerializableClass* other) = 0;
    virtual int copyFrom(const CVTXSerializableClass* other) = 0;
    virtual boost::shared_ptr<CVTXDictionary> getDictionary() const;

protected:
    boost::shared_ptr<CVTXDictionary> m_dictionary;
};

using CVTXSerializablePtr = boost::shared_ptr<CVTXSerializableClass>;
using VTXCreator = CVTXSerializableClass* (*)();

// Common glue for a record class `Derived`: the static creator and the class
// checks of mergeFrom/copyFrom. Derived supplies operator= (what copyFrom does)
// and mergeMembers(const Derived&) (what mergeFrom does).
template <class Derived, class Base = CVTXSerializableClass>
class CVTXRecord : public Base {
public:
    static CVTXSerializableClass* create() { return new Derived(); }
    CVTXSerializableClass* Clone() const override { return new Derived(); }

    int mergeFrom(const CVTXSerializableClass* other) override
    {
        const Derived* o = dynamic_cast<const Derived*>(other);
        if (!o)
            return 1;
        if (o != static_cast<const Derived*>(this))
            static_cast<Derived*>(this)->mergeMembers(*o);
        return 0;
    }

    int copyFrom(const CVTXSerializableClass* other) override
    {
        const Derived* o = dynamic_cast<const Derived*>(other);
        if (!o)
            return 1;
        if (o != static_cast<const Derived*>(this))
            static_cast<Derived&>(*this) = *o;
        return 0;
    }
};

}  // namespace Veltrix

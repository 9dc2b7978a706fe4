#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXAttribute.h"
#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrona {

using Veltrix::CVTXSerializableClass;
using Veltrix::CVTXSerializablePtr;
using Veltrix::VTXLong;
using Veltrix::VTXObjectList;

// Device records copy themselves in Clone (the core records hand out an unset one).
template <class Derived, class Base = CVTXSerializableClass>
class CVTDRecord : public Veltrix::CVTXRecord<Derived, Base> {
public:
    CVTXSerializableClass* Clone() const override
    {
        Derived* copy = new Derived();
        *copy = static_cast<const Derived&>(*this);
        return copy;
    }
};

// A record of one value under the key Derived::kKey; unset and default are
// empty, and merging takes the other's value when it is not empty.
template <class Derived, class T>
class CVTDValueRecord : public CVTDRecord<Derived> {
public:
    CVTDValueRecord()
    {
        resetToUnset();
        declareAttributes();
    }
    CVTDValueRecord(const CVTDValueRecord&) = delete;
    CVTDValueRecord& operator=(const CVTDValueRecord& o)
    {
        value = o.value;
        return *this;
    }
    void mergeMembers(const Derived& o)
    {
        if (!o.value.empty())
            value = o.value;
    }

    void resetToUnset() override { value.clear(); }
    void declareAttributes() override
    {
        this->m_dictionary->AddAttribute(new Veltrix::CVTXAttribute<T>(Derived::kKey, &value));
    }
    void setDefaults() override { value.clear(); }

    T value;
};

// One text, "XML": the one-line plist text of another record.
class CVTDConfigurationCfg : public CVTDValueRecord<CVTDConfigurationCfg, std::string> {
public:
    static constexpr const char* kKey = "XML";
    bool operator==(const CVTDConfigurationCfg& o) const { return value == o.value; }
    bool operator!=(const CVTDConfigurationCfg& o) const { return !(*this == o); }
};

class CVTDParameterCfg : public CVTDRecord<CVTDParameterCfg> {
public:
    CVTDParameterCfg();
    CVTDParameterCfg(VTXLong id, const std::string& name, VTXLong locked, VTXLong readOnly, VTXLong messageType,
                     VTXLong valueKind);
    CVTDParameterCfg(VTXLong id, const std::string& name, VTXLong locked, VTXLong readOnly, VTXLong messageType,
                     VTXLong valueKind, VTXLong minValue, VTXLong maxValue);
    CVTDParameterCfg(const CVTDParameterCfg&) = delete;
    // Every member but the value kind; the object value and the component list
    // become copies of their own.
    CVTDParameterCfg& operator=(const CVTDParameterCfg& o);
    void mergeMembers(const CVTDParameterCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    void SetStringValue(const std::string& value) { textValue = value; }
    void SetFloatValue(float value) { floatValue = value; }
    void SetDoubleValue(double value) { doubleValue = value; }
    void SetLongValue(VTXLong value) { longValue = value; }
    void SetObjectValue(const CVTXSerializablePtr& value) { objectValue = value; }
    void SetBoolValue(bool value) { boolValue = value ? 1 : 0; }

    // Value kind, object value and component list are not compared.
    bool operator==(const CVTDParameterCfg& o) const;
    bool operator!=(const CVTDParameterCfg& o) const { return !(*this == o); }

    VTXLong id;
    VTXLong locked;
    std::string name;
    VTXLong readOnly;
    VTXLong messageType;
    VTXLong valueKind;
    std::string textValue;
    float floatValue;
    double doubleValue;
    VTXLong longValue;
    VTXLong boolValue;
    VTXLong maxValue;
    VTXLong minValue;
    CVTXSerializablePtr objectValue;
    VTXObjectList componentList;
};

// Kinds of component value a parameter can carry.
template <class T>
struct SComponentValueTraits;

template <>
struct SComponentValueTraits<float> {
    static float Unset() { return 0.0f; }
    static bool IsSet(float v) { return v != 0.0f; }
};
template <>
struct SComponentValueTraits<double> {
    static double Unset() { return 0.0; }
    static bool IsSet(double v) { return v != 0.0; }
};
template <>
struct SComponentValueTraits<std::string> {
    static std::string Unset() { return std::string(); }
    static bool IsSet(const std::string& v) { return !v.empty(); }
};
template <>
struct SComponentValueTraits<CVTXSerializablePtr> {
    static CVTXSerializablePtr Unset() { return CVTXSerializablePtr(); }
    static bool IsSet(const CVTXSerializablePtr& v) { return bool(v); }
};

// A parameter with one more value of type T. As constructed it reads and
// writes the parameter's keys only.
template <class T>
class CVTDComponentParameterCfg : public CVTDParameterCfg {
public:
    CVTDComponentParameterCfg() : componentValue(SComponentValueTraits<T>::Unset()) {}
    CVTDComponentParameterCfg(const CVTDComponentParameterCfg&) = delete;
    // Message type, ID, flags, name and the component value (a record is shared).
    CVTDComponentParameterCfg& operator=(const CVTDComponentParameterCfg& o)
    {
        messageType = o.messageType;
        id = o.id;
        locked = o.locked;
        name = o.name;
        readOnly = o.readOnly;
        componentValue = o.componentValue;
        return *this;
    }

    // A plain parameter, without the component value.
    CVTXSerializableClass* Clone() const override
    {
        CVTDParameterCfg* copy = new CVTDParameterCfg();
        *copy = static_cast<const CVTDParameterCfg&>(*this);
        return copy;
    }

    int mergeFrom(const CVTXSerializableClass* other) override
    {
        const auto* o = dynamic_cast<const CVTDComponentParameterCfg*>(other);
        if (!o)
            return 1;
        if (o == this)
            return 0;
        Veltrix::MergeMember(messageType, o->messageType);
        Veltrix::MergeMember(valueKind, o->valueKind);
        Veltrix::MergeMember(id, o->id);
        Veltrix::MergeMember(locked, o->locked);
        Veltrix::MergeMember(readOnly, o->readOnly);
        Veltrix::MergeMember(name, o->name);
        if (SComponentValueTraits<T>::IsSet(o->componentValue))
            componentValue = o->componentValue;
        return 0;
    }

    int copyFrom(const CVTXSerializableClass* other) override
    {
        const auto* o = dynamic_cast<const CVTDComponentParameterCfg*>(other);
        if (!o)
            return 1;
        if (o != this)
            *this = *o;
        return 0;
    }

    T componentValue;
};

// One component of a node: ID, version and its parameter table.
class CVTDHostComponentCfg : public CVTDRecord<CVTDHostComponentCfg> {
public:
    using ParameterPtr = boost::shared_ptr<CVTDParameterCfg>;

    CVTDHostComponentCfg();
    CVTDHostComponentCfg(const CVTDHostComponentCfg&) = delete;
    // The parameters become plain copies; the second record list is not copied.
    CVTDHostComponentCfg& operator=(const CVTDHostComponentCfg& o);
    void mergeMembers(const CVTDHostComponentCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // ID, component text, version and the number of parameters.
    virtual bool operator==(const CVTDHostComponentCfg& o) const;
    virtual bool operator!=(const CVTDHostComponentCfg& o) const { return !(*this == o); }

    // The first parameter with this ID, or empty.
    ParameterPtr FindParameter(VTXLong parameterId) const;

    VTXLong id;
    std::string componentText;
    std::vector<ParameterPtr> parameters;
    std::string version;
    VTXObjectList records;
};

// The card of a node: address, host name and device type.
class CVTDNetworkDeviceCfg : public CVTDRecord<CVTDNetworkDeviceCfg> {
public:
    CVTDNetworkDeviceCfg();
    CVTDNetworkDeviceCfg(const CVTDNetworkDeviceCfg&) = delete;
    CVTDNetworkDeviceCfg& operator=(const CVTDNetworkDeviceCfg& o);
    void mergeMembers(const CVTDNetworkDeviceCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTDNetworkDeviceCfg& o) const;
    bool operator!=(const CVTDNetworkDeviceCfg& o) const { return !(*this == o); }

    std::string ipAddress;
    VTXLong id;
    std::string hostName;
};

// A list of integers under "Address"; two address records are always equal.
class CVTDAddressCfg : public CVTDValueRecord<CVTDAddressCfg, std::vector<VTXLong>> {
public:
    static constexpr const char* kKey = "Address";
    bool operator==(const CVTDAddressCfg&) const { return true; }
    bool operator!=(const CVTDAddressCfg& o) const { return !(*this == o); }
};

// Integers mapped to integers under "Channels mapping".
class CVTDChannelsMapping : public CVTDValueRecord<CVTDChannelsMapping, std::map<VTXLong, VTXLong>> {
public:
    static constexpr const char* kKey = "Channels mapping";
    // Only the number of pairs is compared.
    bool operator==(const CVTDChannelsMapping& o) const { return value.size() == o.value.size(); }
    bool operator!=(const CVTDChannelsMapping& o) const { return !(*this == o); }
};

}  // namespace Veltrona

/*
 * Defines the configuration records for parameters, host components and network devices; each
 * binds its fields to dictionary keys in declareAttributes and offers copy, merge, reset and
 * defaults. Copies are deep: nested configuration and component records are cloned, and component
 * parameters get new objects. Merging goes through MergeMember for scalar fields, while nested
 * records and lists are replaced only when the other side has some. A component's parameter list
 * uses its own attribute, which reads an array of dicts into parameters.
 */
#include "VTDDeviceRecords.h"

#include <string>

#include "VTXAttribute.h"
#include "VTXDictionary.h"

namespace Veltrona {

using Veltrix::CVTXAttribute;
using Veltrix::kVTXUnsetDouble;
using Veltrix::kVTXUnsetFloat;
using Veltrix::kVTXUnsetLong;
using Veltrix::MergeMember;

namespace {

// "Parameters": an array of parameter dicts, each read into a new plain parameter.
class CVTDParameterListAttribute : public Veltrix::IVTXAttribute {
public:
    // Keeps a pointer into the owning record's vector, so the record must outlive the attribute.
    CVTDParameterListAttribute(const std::string& key, std::vector<CVTDHostComponentCfg::ParameterPtr>* member)
        : m_key(key), m_member(member)
    {
    }
    std::string GetName() const override { return m_key; }
    TiXmlElement* Write(TiXmlElement* parentDict) const override
    {
        // The shared writer takes a VTXObjectList, so the parameters are copied into a list of
        // base pointers first.
        return Veltrix::WriteObjectArrayEntry(m_key, VTXObjectList(m_member->begin(), m_member->end()), parentDict);
    }
    int Read(const TiXmlElement* keyElement) override
    {
        // The member is replaced only when the read succeeds (0); a failed read leaves the earlier
        // list as it was.
        VTXObjectList read(m_member->begin(), m_member->end());
        const int result = Veltrix::ReadObjectArrayEntry(m_key, keyElement, read, &CVTDParameterCfg::create);
        if (result == 0) {
            m_member->clear();
            // Each element is either an earlier parameter or one made by CVTDParameterCfg::create,
            // which is what makes the static cast hold.
            for (const CVTXSerializablePtr& p : read)
                m_member->push_back(boost::static_pointer_cast<CVTDParameterCfg>(p));
        }
        return result;
    }
    void* GetMember() const override { return m_member; }

private:
    std::string m_key;
    std::vector<CVTDHostComponentCfg::ParameterPtr>* m_member;
};

// Clones through CloneChild with the configuration factory, so the copy has its keys declared.
CVTXSerializablePtr CopyOfConfiguration(const CVTXSerializablePtr& source)
{
    return Veltrix::CloneChild(source, &CVTDConfigurationCfg::create);
}

// Clones each component in order; the output has the same length as the input.
VTXObjectList CopyOfComponents(const VTXObjectList& source)
{
    VTXObjectList out;
    out.reserve(source.size());
    for (const CVTXSerializablePtr& c : source)
        out.push_back(Veltrix::CloneChild(c, &CVTDHostComponentCfg::create));
    return out;
}

// A new parameter of the same kind as `source`, carrying only the parameter's own fields.
CVTDHostComponentCfg::ParameterPtr NewParameterLike(const CVTDParameterCfg& source)
{
    // Tests the templated kinds in turn and falls back to a plain parameter when none matches.
    CVTDHostComponentCfg::ParameterPtr made;
    if (dynamic_cast<const CVTDComponentParameterCfg<CVTXSerializablePtr>*>(&source))
        made.reset(new CVTDComponentParameterCfg<CVTXSerializablePtr>());
    else if (dynamic_cast<const CVTDComponentParameterCfg<std::string>*>(&source))
        made.reset(new CVTDComponentParameterCfg<std::string>());
    else if (dynamic_cast<const CVTDComponentParameterCfg<float>*>(&source))
        made.reset(new CVTDComponentParameterCfg<float>());
    else if (dynamic_cast<const CVTDComponentParameterCfg<double>*>(&source))
        made.reset(new CVTDComponentParameterCfg<double>());
    else
        made.reset(new CVTDParameterCfg());
    // Assigning through the base reference copies only the CVTDParameterCfg fields, nested copies
    // included; the subclass's own members keep their constructor values.
    static_cast<CVTDParameterCfg&>(*made) = source;
    return made;
}

}  // namespace

// ---- CVTDParameterCfg ----

CVTDParameterCfg::CVTDParameterCfg() : valueKind(kVTXUnsetLong)
{
    // Reset fills every field before declareAttributes binds keys to them; valueKind is set in the
    // initializer and reset never touches it.
    resetToUnset();
    declareAttributes();
}

CVTDParameterCfg::CVTDParameterCfg(VTXLong id_, const std::string& name_, VTXLong locked_, VTXLong readOnly_,
                                   VTXLong messageType_, VTXLong valueKind_)
    : CVTDParameterCfg()
{
    id = id_;
    name = name_;
    locked = locked_;
    readOnly = readOnly_;
    messageType = messageType_;
    valueKind = valueKind_;
    // valueKind 3 starts the boolean at 0 instead of unset.
    if (valueKind == 3)
        boolValue = 0;
}

// Even with valueKind 3 this form leaves the boolean unset, because it overrides what the
// delegated constructor set.
CVTDParameterCfg::CVTDParameterCfg(VTXLong id_, const std::string& name_, VTXLong locked_, VTXLong readOnly_,
                                   VTXLong messageType_, VTXLong valueKind_, VTXLong minValue_, VTXLong maxValue_)
    : CVTDParameterCfg(id_, name_, locked_, readOnly_, messageType_, valueKind_)
{
    // This form has no rule for the boolean value.
    boolValue = kVTXUnsetLong;
    minValue = minValue_;
    maxValue = maxValue_;
}

CVTDParameterCfg& CVTDParameterCfg::operator=(const CVTDParameterCfg& o)
{
    // The guard matters because objectValue and componentList are rebuilt from the source;
    // valueKind is not among the copied fields, so the target keeps its own.
    if (&o == this)
        return *this;
    id = o.id;
    locked = o.locked;
    name = o.name;
    readOnly = o.readOnly;
    messageType = o.messageType;
    textValue = o.textValue;
    floatValue = o.floatValue;
    doubleValue = o.doubleValue;
    longValue = o.longValue;
    boolValue = o.boolValue;
    maxValue = o.maxValue;
    minValue = o.minValue;
    // A new configuration record with its keys declared, so that the copy writes
    // what the original holds.
    objectValue = CopyOfConfiguration(o.objectValue);
    componentList = CopyOfComponents(o.componentList);
    return *this;
}

void CVTDParameterCfg::mergeMembers(const CVTDParameterCfg& o)
{
    MergeMember(messageType, o.messageType);
    MergeMember(id, o.id);
    MergeMember(locked, o.locked);
    MergeMember(readOnly, o.readOnly);
    MergeMember(longValue, o.longValue);
    MergeMember(boolValue, o.boolValue);
    MergeMember(maxValue, o.maxValue);
    MergeMember(minValue, o.minValue);
    MergeMember(name, o.name);
    MergeMember(textValue, o.textValue);
    MergeMember(floatValue, o.floatValue);
    MergeMember(doubleValue, o.doubleValue);
    // A null object or an empty list on the other side never clears this record's own.
    if (o.objectValue)
        objectValue = CopyOfConfiguration(o.objectValue);
    if (!o.componentList.empty())
        componentList = CopyOfComponents(o.componentList);
}

// locked becomes 0 rather than unset, unlike the other numbers.
void CVTDParameterCfg::resetToUnset()
{
    messageType = kVTXUnsetLong;
    id = kVTXUnsetLong;
    readOnly = kVTXUnsetLong;
    longValue = kVTXUnsetLong;
    boolValue = kVTXUnsetLong;
    maxValue = kVTXUnsetLong;
    minValue = kVTXUnsetLong;
    locked = 0;
    name.clear();
    textValue.clear();
    floatValue = kVTXUnsetFloat;
    doubleValue = kVTXUnsetDouble;
    objectValue.reset();
    componentList.clear();
}

void CVTDParameterCfg::declareAttributes()
{
    // "Value" six times: a dict's n-th "Value" key goes to the n-th of them.
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Message Type", &messageType));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("ID", &id));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Locked", &locked));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Read Only", &readOnly));
    // Reordering these declarations changes which field each stored "Value" lands in, so existing
    // files would read into different fields.
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Value", &textValue));
    m_dictionary->AddAttribute(new CVTXAttribute<float>("Value", &floatValue));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Value", &longValue));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Value", &doubleValue));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Max Value", &maxValue));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Min Value", &minValue));
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Value", &objectValue, &CVTDConfigurationCfg::create));
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXObjectList>("Value", &componentList, &CVTDHostComponentCfg::create));
}

// messageType survives the reset; id becomes -1 and locked turns unset instead of the 0 that reset
// gives.
void CVTDParameterCfg::setDefaults()
{
    const VTXLong keptMessageType = messageType;
    resetToUnset();
    messageType = keptMessageType;
    id = -1;
    locked = kVTXUnsetLong;
}

// Only scalar fields take part: objectValue, componentList and valueKind do not, so parameters
// with different nested records compare equal.
bool CVTDParameterCfg::operator==(const CVTDParameterCfg& o) const
{
    return messageType == o.messageType && id == o.id && locked == o.locked && name == o.name &&
           readOnly == o.readOnly && textValue == o.textValue && floatValue == o.floatValue &&
           doubleValue == o.doubleValue && longValue == o.longValue && boolValue == o.boolValue &&
           minValue == o.minValue && maxValue == o.maxValue;
}

// ---- CVTDHostComponentCfg ----

CVTDHostComponentCfg::CVTDHostComponentCfg()
{
    // setDefaults overrides reset's 0xffff, so a new component's id ends up kVTXUnsetLong; the
    // parameter list is still empty, so its loop does nothing.
    resetToUnset();
    setDefaults();
    declareAttributes();
}

CVTDHostComponentCfg& CVTDHostComponentCfg::operator=(const CVTDHostComponentCfg& o)
{
    if (&o == this)
        return *this;
    id = o.id;
    componentText = o.componentText;
    version = o.version;
    parameters.clear();
    // Each copy is a plain CVTDParameterCfg, so templated kinds become plain; a null entry becomes
    // a default parameter rather than null. records is not copied.
    for (const ParameterPtr& p : o.parameters) {
        ParameterPtr copy(new CVTDParameterCfg());
        if (p)
            *copy = *p;
        parameters.push_back(copy);
    }
    return *this;
}

void CVTDHostComponentCfg::mergeMembers(const CVTDHostComponentCfg& o)
{
    MergeMember(id, o.id);
    // The list is replaced as a whole when the other side has any, and NewParameterLike keeps each
    // parameter's kind; componentText is not merged.
    if (!o.parameters.empty()) {
        parameters.clear();
        for (const ParameterPtr& p : o.parameters)
            parameters.push_back(p ? NewParameterLike(*p) : ParameterPtr(new CVTDParameterCfg()));
    }
    MergeMember(version, o.version);
}

void CVTDHostComponentCfg::resetToUnset()
{
    // The constructor's setDefaults replaces this id afterwards.
    id = 0xffff;
    componentText.clear();
    version.clear();
    parameters.clear();
    records.clear();
}

void CVTDHostComponentCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("ID", &id));
    // componentText has no key here, so it is never written or read.
    m_dictionary->AddAttribute(new CVTDParameterListAttribute("Parameters", &parameters));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Version", &version));
}

void CVTDHostComponentCfg::setDefaults()
{
    id = kVTXUnsetLong;
    componentText.clear();
    version.clear();
    // Parameters stay in the list, each reset to its own defaults.
    for (const ParameterPtr& p : parameters)
        if (p)
            p->setDefaults();
}

bool CVTDHostComponentCfg::operator==(const CVTDHostComponentCfg& o) const
{
    // Parameters are compared by count only, not by content.
    return id == o.id && componentText == o.componentText && version == o.version &&
           parameters.size() == o.parameters.size();
}

// Returns the first parameter with the given id, skipping null entries; null when none matches.
CVTDHostComponentCfg::ParameterPtr CVTDHostComponentCfg::FindParameter(VTXLong parameterId) const
{
    for (const ParameterPtr& p : parameters)
        if (p && p->id == parameterId)
            return p;
    return ParameterPtr();
}

// ---- CVTDNetworkDeviceCfg ----

namespace {
// The address that merging treats as not set.
const char* const kDefaultDeviceAddress = "127.0.0.1";
}

CVTDNetworkDeviceCfg::CVTDNetworkDeviceCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTDNetworkDeviceCfg& CVTDNetworkDeviceCfg::operator=(const CVTDNetworkDeviceCfg& o)
{
    ipAddress = o.ipAddress;
    id = o.id;
    hostName = o.hostName;
    return *this;
}

void CVTDNetworkDeviceCfg::mergeMembers(const CVTDNetworkDeviceCfg& o)
{
    MergeMember(id, o.id);
    if (o.ipAddress != kDefaultDeviceAddress)
        ipAddress = o.ipAddress;
    MergeMember(hostName, o.hostName);
}

void CVTDNetworkDeviceCfg::resetToUnset()
{
    ipAddress = kDefaultDeviceAddress;
    id = kVTXUnsetLong;
    hostName.clear();
}

void CVTDNetworkDeviceCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("IPAddress", &ipAddress));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("HostName", &hostName));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("ID", &id));
}

// Defaults are the same as the unset state.
void CVTDNetworkDeviceCfg::setDefaults() { resetToUnset(); }

// All three declared fields take part in the comparison.
bool CVTDNetworkDeviceCfg::operator==(const CVTDNetworkDeviceCfg& o) const
{
    return id == o.id && ipAddress == o.ipAddress && hostName == o.hostName;
}

}  // namespace Veltrona

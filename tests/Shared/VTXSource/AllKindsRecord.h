/*
 * Test records for the VTX record framework: a small child with a name and a number, and a record
 * of eighteen members covering scalars, a tribool, a child pointer, lists and maps, plus helpers
 * that build a child and render a record as text. Each constructor first resets the members to
 * their unset values and then registers each member by address under a key in the dictionary it
 * inherits. From then on that dictionary reads and writes the members in place. Members that hold
 * children are registered and copied with TestChild::create as the factory.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// A child record for the tests.
class TestChild : public CVTXRecord<TestChild> {
public:
    // Members are set to their unset values first, then each one is registered with the base's
    // dictionary by address under its key, so the dictionary works on these two fields directly.
    TestChild() { resetToUnset(); declareAttributes(); }
    TestChild(const TestChild&) = delete;
    // Copies only the two values and leaves this object's dictionary and attributes as they are;
    // copy construction is deleted, so each TestChild registers its own fields through the
    // constructor.
    TestChild& operator=(const TestChild& o)
    {
        name = o.name;
        value = o.value;
        return *this;
    }
    void resetToUnset() override
    {
        name.clear();
        value = kVTXUnsetLong;
    }
    void declareAttributes() override
    {
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Value", &value));
    }
    // Only the value gets a default, 0; the name is left as it is.
    void setDefaults() override { value = 0; }
    void mergeMembers(const TestChild& o)
    {
        MergeMember(name, o.name);
        MergeMember(value, o.value);
    }

    std::string name;
    VTXLong value;
};

// One member of every value kind, in the order of the kinds table.
class AllKindsRecord : public CVTXRecord<AllKindsRecord> {
public:
    AllKindsRecord() { resetToUnset(); declareAttributes(); }
    // Members copied, children shared, no attributes: the base copy behaviour.
    AllKindsRecord(const AllKindsRecord&) = default;
    // Scalars, strings and plain containers are copied by value, while the child and each entry of
    // the three object containers go through AssignChild or CloneChild with TestChild::create
    // instead of copying the pointers; the object containers are cleared first so no entry of this
    // record survives.
    AllKindsRecord& operator=(const AllKindsRecord& o)
    {
        i = o.i; f = o.f; d = o.d; s = o.s; t = o.t;
        AssignChild(child, o.child, &TestChild::create);
        bytes = o.bytes; longs = o.longs; floats = o.floats; doubles = o.doubles; strings = o.strings;
        objects.clear();
        for (const auto& c : o.objects)
            objects.push_back(CloneChild(c, &TestChild::create));
        tribools = o.tribools; longToLong = o.longToLong; longToString = o.longToString;
        numbered.clear();
        for (const auto& c : o.numbered)
            numbered[c.first] = CloneChild(c.second, &TestChild::create);
        stringToLong = o.stringToLong;
        stringToObject.clear();
        for (const auto& c : o.stringToObject)
            stringToObject[c.first] = CloneChild(c.second, &TestChild::create);
        return *this;
    }
    void resetToUnset() override
    {
        // Each scalar gets its kind's unset marker, the tribool becomes indeterminate, the child
        // pointer is released and every container is emptied.
        i = kVTXUnsetLong; f = kVTXUnsetFloat; d = kVTXUnsetDouble; s.clear(); t = boost::logic::indeterminate;
        child.reset(); bytes.clear(); longs.clear(); floats.clear(); doubles.clear(); strings.clear();
        objects.clear(); tribools.clear(); longToLong.clear(); longToString.clear(); numbered.clear();
        stringToLong.clear(); stringToObject.clear();
    }
    void declareAttributes() override
    {
        // Keys are registered in the order the members are declared; the child, the list and the
        // two maps of objects are also given TestChild::create as the factory for their children.
        auto& dict = *m_dictionary;
        dict.AddAttribute(new CVTXAttribute<VTXLong>("Integer", &i));
        dict.AddAttribute(new CVTXAttribute<float>("Float", &f));
        dict.AddAttribute(new CVTXAttribute<double>("Double", &d));
        dict.AddAttribute(new CVTXAttribute<std::string>("String", &s));
        dict.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Tribool", &t));
        dict.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Child", &child, &TestChild::create));
        dict.AddAttribute(new CVTXAttribute<std::vector<char>>("Bytes", &bytes));
        dict.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Longs", &longs));
        dict.AddAttribute(new CVTXAttribute<std::vector<float>>("Floats", &floats));
        dict.AddAttribute(new CVTXAttribute<std::vector<double>>("Doubles", &doubles));
        dict.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Strings", &strings));
        dict.AddAttribute(new CVTXAttribute<VTXObjectList>("Objects", &objects, &TestChild::create));
        dict.AddAttribute(new CVTXAttribute<std::vector<boost::logic::tribool>>("Tribools", &tribools));
        dict.AddAttribute(new CVTXAttribute<std::map<VTXLong, VTXLong>>("LongToLong", &longToLong));
        dict.AddAttribute(new CVTXAttribute<std::map<VTXLong, std::string>>("LongToString", &longToString));
        dict.AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Numbered", &numbered, &TestChild::create));
        dict.AddAttribute(new CVTXAttribute<std::map<std::string, VTXLong>>("StringToLong", &stringToLong));
        dict.AddAttribute(new CVTXAttribute<VTXStringToObjectMap>("StringToObject", &stringToObject, &TestChild::create));
    }
    void setDefaults() override {}
    void mergeMembers(const AllKindsRecord& o)
    {
        MergeMember(i, o.i); MergeMember(f, o.f); MergeMember(d, o.d); MergeMember(s, o.s); MergeMember(t, o.t);
        MergeChild(child, o.child);
        MergeMember(bytes, o.bytes); MergeMember(longs, o.longs);
    }

    VTXLong i;
    float f;
    double d;
    std::string s;
    boost::logic::tribool t;
    CVTXSerializablePtr child;
    std::vector<char> bytes;
    std::vector<VTXLong> longs;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    VTXObjectList objects;
    std::vector<boost::logic::tribool> tribools;
    std::map<VTXLong, VTXLong> longToLong;
    std::map<VTXLong, std::string> longToString;
    VTXLongToObjectMap numbered;
    std::map<std::string, VTXLong> stringToLong;
    VTXStringToObjectMap stringToObject;
};

// Builds a child with both fields set and returns it as the shared pointer type that the record's
// child, list and maps hold.
inline CVTXSerializablePtr MakeChild(const std::string& name, VTXLong value)
{
    auto c = boost::shared_ptr<TestChild>(new TestChild());
    c->name = name;
    c->value = value;
    return c;
}

inline std::string ToLine(CVTXSerializableClass& r)
{
    std::string out;
    // Only attributes registered in the record's dictionary appear in the text.
    r.getDictionary()->SaveToString(out);
    return out;
}

}  // namespace Veltrix

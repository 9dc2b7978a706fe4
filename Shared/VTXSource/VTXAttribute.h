#pragma once

#include <cstdint>
#include <string>

#include "VTXPlistEncoding.h"

namespace Veltrix {

// Binds one key to one member of a record.
class IVTXAttribute {
public:
    virtual std::string GetName() const = 0;
    // Appends the entry to the parent dict (nothing when the member is unset);
    // returns the last element appended, or null.
    virtual TiXmlElement* Write(TiXmlElement* parentDict) const = 0;
    // 0 when the key element is this attribute's key and its value was taken;
    // kVTXKeyWithoutValue when it is the key but the value is of another kind.
    virtual int Read(const TiXmlElement* keyElement) = 0;
    virtual void* GetMember() const = 0;
    virtual ~IVTXAttribute() = default;
};

// Identifies the ReadDict call in progress on this thread (see CVTXDictionary).
std::uint64_t CurrentReadPass();

template <class T>
class CVTXAttribute : public IVTXAttribute {
public:
    CVTXAttribute(const std::string& key, T* member, VTXCreator creator = nullptr)
        : m_key(key), m_member(member), m_creator(creator)
    {
    }

    std::string GetName() const override { return m_key; }
    const std::string& Key() const { return m_key; }
    TiXmlElement* Write(TiXmlElement* parentDict) const override { return WriteEntry(m_key, *m_member, parentDict); }
    int Read(const TiXmlElement* keyElement) override { return ReadEntry(m_key, keyElement, *m_member, m_creator); }
    void* GetMember() const override { return m_member; }
    T* GetTypedMember() const { return m_member; }
    VTXCreator GetCreator() const { return m_creator; }

private:
    std::string m_key;
    T* m_member;
    VTXCreator m_creator;
    std::uint64_t m_lastPass = 0;  // used by numbered children only
};

// Numbered children never consume a key and are offered every key of their dict;
// the map is rebuilt once per dict (the result is the same as rebuilding on every
// offer, without the quadratic cost).
template <>
inline int CVTXAttribute<VTXLongToObjectMap>::Read(const TiXmlElement* keyElement)
{
    const std::uint64_t pass = CurrentReadPass();
    if (pass != 0 && pass == m_lastPass)
        return 1;
    m_lastPass = pass;
    return ReadEntry(m_key, keyElement, *m_member, m_creator);
}

}  // namespace Veltrix

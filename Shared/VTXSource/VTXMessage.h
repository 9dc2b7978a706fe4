#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXEventTypes.h"
#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"
#include "VTXTypes.h"

class TiXmlElement;

namespace Veltrix {

// Interface of every message. The operations keep this order: plug-ins built
// apart from the host call them through the table.
class IVTXMessage {
public:
    virtual const std::string& GetConnectionID() const = 0;
    virtual void SetConnectionID(const std::string& connectionID) = 0;
    virtual const std::string& GetSenderID() const = 0;
    virtual bool IsLocalOnly() const = 0;
    virtual void SetLocalOnly(bool localOnly) = 0;
    virtual void SetSenderID(const std::string& senderID) = 0;
    virtual const std::string& GetAddress() const = 0;
    virtual void SetAddress(const std::string& address) = 0;
    virtual int GetCommand() const = 0;
    virtual void SetCommand(int command) = 0;
    virtual int GetMessageType() const = 0;
    // One-line plist text; 0 on success, 1 on failure (reported on stderr).
    virtual int SerializeToString(std::string& out) = 0;
    virtual int DeserializeFromString(const std::string& text) = 0;
    virtual void AddVisitedController(const std::string& name) = 0;
    virtual std::vector<std::string>& GetVisitedControllers() = 0;

    virtual ~IVTXMessage() = default;
};

using IVTXMessagePtr = boost::shared_ptr<IVTXMessage>;

class CVTXMessage : public IVTXMessage {
public:
    CVTXMessage(const std::string& connectionID, const std::string& senderID, const std::string& address);
    // Held by shared pointer and routed by identity; copies are never wanted.
    CVTXMessage(const CVTXMessage&) = delete;
    CVTXMessage& operator=(const CVTXMessage&) = delete;

    const std::string& GetConnectionID() const override { return m_connectionID; }
    void SetConnectionID(const std::string& connectionID) override { m_connectionID = connectionID; }
    const std::string& GetSenderID() const override { return m_senderID; }
    bool IsLocalOnly() const override { return m_localOnly; }
    void SetLocalOnly(bool localOnly) override { m_localOnly = localOnly; }
    void SetSenderID(const std::string& senderID) override { m_senderID = senderID; }
    const std::string& GetAddress() const override { return m_address; }
    void SetAddress(const std::string& address) override { m_address = address; }
    int GetCommand() const override { return m_command; }
    void SetCommand(int command) override { m_command = command; }
    int GetMessageType() const override { return m_messageType; }
    int SerializeToString(std::string& out) override;
    int DeserializeFromString(const std::string& text) override;
    void AddVisitedController(const std::string& name) override { m_visitedControllers.push_back(name); }
    std::vector<std::string>& GetVisitedControllers() override { return m_visitedControllers; }

protected:
    CVTXMessage(const std::string& connectionID, const std::string& senderID, const std::string& address,
                int messageType, int command);

    // Appends this class's entries to the message dict; throws on failure.
    virtual void WriteEntries(TiXmlElement* dict);
    // Offers one key element to this class's readers in key order; true when
    // one took it. Throws when the value behind the key is malformed.
    virtual bool ReadKey(const TiXmlElement* key);
    // Runs after the key pass over the whole dict; throws on failure.
    virtual void ReadAfterKeys(const TiXmlElement* dict) {}

private:
    std::string m_connectionID;
    std::string m_senderID;
    bool m_localOnly = false;
    std::string m_address;
    VTXLong m_command;
    VTXLong m_messageType;
    std::vector<std::string> m_visitedControllers;
};

class CVTXEvent : public CVTXMessage {
public:
    CVTXEvent(const std::string& connectionID, const std::string& senderID, const std::string& address,
              const std::string& eventType, const std::string& eventID);

    const std::string& GetEventType() const { return m_eventType; }
    const std::string& GetEventID() const { return m_eventID; }

protected:
    void WriteEntries(TiXmlElement* dict) override;
    bool ReadKey(const TiXmlElement* key) override;

private:
    std::string m_eventType;
    std::string m_eventID;
};

// Writers and readers of the "Data" entry per kind of data.
namespace detail {
void WriteEventData(const std::string& data, TiXmlElement* dict);
void WriteEventData(const CVTXSerializablePtr& data, TiXmlElement* dict);
void WriteEventData(VTXLong data, TiXmlElement* dict);
void WriteEventData(const VTXLongPair& data, TiXmlElement* dict);
bool ReadEventData(const TiXmlElement* key, std::string& data);
bool ReadEventData(const TiXmlElement* key, CVTXSerializablePtr& data);
bool ReadEventData(const TiXmlElement* key, VTXLong& data);
bool ReadEventData(const TiXmlElement* key, VTXLongPair& data);
}  // namespace detail

// An event with one Data member. Instances: std::string (text),
// CVTXSerializablePtr (a shared record), VTXLong (integer), VTXLongPair.
template <class T>
class CVTXDataEvent : public CVTXEvent {
public:
    CVTXDataEvent(const std::string& connectionID, const std::string& senderID, const std::string& address,
                  const std::string& eventType, const std::string& eventID)
        : CVTXEvent(connectionID, senderID, address, eventType, eventID), m_data(EmptyData())
    {
    }
    CVTXDataEvent(const std::string& connectionID, const std::string& senderID, const std::string& address,
                  const std::string& eventType, const std::string& eventID, const T& data)
        : CVTXEvent(connectionID, senderID, address, eventType, eventID), m_data(data)
    {
    }

    // A text is copied, a record pointer shared.
    void SetData(const T& data) { m_data = data; }
    const T& GetData() const { return m_data; }
    const std::string& GetDataString() const
    {
        static_assert(std::is_same<T, std::string>::value, "text events only");
        return m_data;
    }

protected:
    void WriteEntries(TiXmlElement* dict) override
    {
        CVTXEvent::WriteEntries(dict);
        detail::WriteEventData(m_data, dict);
    }
    bool ReadKey(const TiXmlElement* key) override
    {
        return CVTXEvent::ReadKey(key) || detail::ReadEventData(key, m_data);
    }

private:
    static T EmptyData()
    {
        if constexpr (std::is_same<T, VTXLong>::value)
            return kVTXUnsetLong;
        else if constexpr (std::is_same<T, VTXLongPair>::value)
            return VTXLongPair(kVTXUnsetLong, kVTXUnsetLong);
        else
            return T();
    }

    T m_data;
};

// An event that carries another message, written whole under "Data".
class CVTXMessageEvent : public CVTXEvent {
public:
    CVTXMessageEvent(const std::string& connectionID, const std::string& senderID, const std::string& address,
                     const std::string& eventType, const std::string& eventID, const IVTXMessagePtr& carried);

    const IVTXMessagePtr& GetCarriedMessage() const { return m_carried; }

protected:
    void WriteEntries(TiXmlElement* dict) override;
    // Reading is the event's: the carried message is not rebuilt from text.

private:
    IVTXMessagePtr m_carried;
};

// A configuration record (shared, not copied), or its one-line text, for a
// configuration address.
class CVTXConfigMessage : public CVTXMessage {
public:
    // An empty one to read a received text into: command 256, no record.
    CVTXConfigMessage();
    CVTXConfigMessage(const std::string& connectionID, const std::string& senderID, const std::string& address,
                      const std::string& keyAddress, int command, const CVTXSerializablePtr& record);
    CVTXConfigMessage(const std::string& connectionID, const std::string& senderID, const std::string& address,
                      const std::string& keyAddress, int command, const std::string& configText);

    CVTXSerializablePtr GetConfig() const { return m_record; }
    const std::string& GetKeyAddress() const { return m_keyAddress; }
    // The record's one-line text, made once from the record when the text is
    // still empty; later calls return that same text.
    std::string& GetConfigText();

protected:
    void WriteEntries(TiXmlElement* dict) override;
    bool ReadKey(const TiXmlElement* key) override;
    void ReadAfterKeys(const TiXmlElement* dict) override;

private:
    CVTXSerializablePtr m_record;
    std::string m_keyAddress;
    std::string m_configText;
};

// One parameter change. Not a message; copied into the controllers' queues.
struct sParameterChange {
    sParameterChange() = default;
    sParameterChange(const std::string& targetModuleName_, const std::string& connectionName_,
                     const std::string& senderID_, VTXLong index_, double value_)
        : targetModuleName(targetModuleName_), senderID(senderID_), connectionName(connectionName_), index(index_),
          value(value_)
    {
    }

    std::string targetModuleName;
    std::string senderID;
    std::string connectionName;
    VTXLong index = -1;
    double value = 0.0;  // normalised 0..1 for plug-in parameters
    bool noSink = false;
    bool noLocalQueue = false;
};

}  // namespace Veltrix

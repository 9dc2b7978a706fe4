/*
 * Turns messages into plist dict text and back through TinyXML. CVTXMessage writes its five header
 * entries in WriteEntries and matches each key element in ReadKey; the event and configuration
 * classes extend both by calling the base first and then handling their own keys, so a single dict
 * carries the whole chain. Serializing and deserializing catch every exception, report it to
 * stderr with secrets masked, and return 1, or 0 on success. A configuration message carries
 * either a record or its text, and a received Data dict is kept as text when there is no record to
 * read it into.
 */
#include "VTXMessage.h"

#include <cstdio>

#include <tinyxml.h>

#include "VTXDictionary.h"
#include "VTXPlistEncoding.h"

namespace Veltrix {

namespace {

// Key names of the dict entries; the Data key is shared by event payloads, carried messages and
// configuration records.
const char kMessageTypeKey[] = "Message Type";
const char kAddressKey[] = "Address";
const char kCommandKey[] = "Command";
const char kSenderIDKey[] = "Sender ID";
const char kConnectionIDKey[] = "Connection ID";
const char kEventTypeKey[] = "Event Type";
const char kEventIDKey[] = "Event ID";
const char kKeyAddressKey[] = "Key Address";
const char kDataKey[] = "Data";

// Writes the prefix and the masked subject with no newline between or after them, then flushes so
// the text shows at once.
void ReportMessageError(const char* message, const std::string& subject)
{
    // The subject is plist text; secret values never reach the error stream.
    const std::string masked = MaskSecrets(subject);
    std::fputs(message, stderr);
    std::fwrite(masked.data(), 1, masked.size(), stderr);
    std::fflush(stderr);
}

// The first element of a text that must be XML; throws otherwise.
const TiXmlElement& ParseFirstElement(TiXmlDocument& doc, const std::string& text)
{
    // The caller's doc owns the parsed tree, so the returned element is valid only while that doc
    // lives.
    ParsePlistText(doc, text, TIXML_ENCODING_UTF8);
    const TiXmlElement* first = doc.FirstChildElement();
    if (!first)
        throw CVTXPlistError("no element");
    return *first;
}

// A key element followed by a copy of the first element of `text`.
void AppendTextEntry(const char* key, const std::string& text, TiXmlElement* dict)
{
    TiXmlDocument doc;
    const TiXmlElement& first = ParseFirstElement(doc, text);
    WriteKeyElement(key, dict);
    // InsertEndChild copies the element, which is needed because doc and its tree are destroyed
    // when this function returns.
    dict->InsertEndChild(first);
}

}  // namespace

// ------------------------------------------------------------------ message

CVTXMessage::CVTXMessage(const std::string& connectionID, const std::string& senderID, const std::string& address)
    : CVTXMessage(connectionID, senderID, address, MessageTypeMessage, CmdDefault)
{
}

CVTXMessage::CVTXMessage(const std::string& connectionID, const std::string& senderID, const std::string& address,
                         int messageType, int command)
    : m_connectionID(connectionID), m_senderID(senderID), m_address(address), m_command(command),
      m_messageType(messageType)
{
}

int CVTXMessage::SerializeToString(std::string& out)
{
    try {
        TiXmlElement dict("dict");
        WriteEntries(&dict);
        std::string text;
        if (XmlToString(dict, text) != 0)
            throw CVTXPlistError("print failed");
        // The text is built in a local string and swapped in only on success, so out keeps its
        // previous content whenever an exception is thrown.
        out.swap(text);
        return 0;
    } catch (...) {
        // Any exception ends here, including a failed carried-message or configuration entry; the
        // report shows out as it was before the call.
        ReportMessageError("Error when serializing CVTXMessage to the string: ", out);
        return 1;
    }
}

int CVTXMessage::DeserializeFromString(const std::string& text)
{
    try {
        TiXmlDocument doc;
        const TiXmlElement& dict = ParseFirstElement(doc, text);
        // Unlike a record, every occurrence of a key is read: the last one stays.
        for (const TiXmlElement* key = dict.FirstChildElement("key"); key; key = key->NextSiblingElement("key"))
            ReadKey(key);
        // ReadAfterKeys runs once all keys have been read, for entries that need the whole dict.
        ReadAfterKeys(&dict);
        return 0;
    } catch (...) {
        // Members read before the exception keep their new values; the object is not rolled back.
        ReportMessageError("Error when deserializing CVTXMessage from the String: ", text);
        return 1;
    }
}

void CVTXMessage::WriteEntries(TiXmlElement* dict)
{
    // The order of the entries is fixed here; subclasses append their keys after these five.
    WriteLongEntry(kMessageTypeKey, m_messageType, dict);
    WriteStringEntry(kAddressKey, m_address, dict);
    WriteLongEntry(kCommandKey, m_command, dict);
    WriteStringEntry(kSenderIDKey, m_senderID, dict);
    WriteStringEntry(kConnectionIDKey, m_connectionID, dict);
}

bool CVTXMessage::ReadKey(const TiXmlElement* key)
{
    // The readers are tried in order and stop at the first that returns 0, so a key fills at most
    // one member; an unknown key yields false, which DeserializeFromString ignores.
    return ReadLongEntry(kMessageTypeKey, key, m_messageType) == 0 || ReadStringEntry(kAddressKey, key, m_address) == 0 ||
           ReadLongEntry(kCommandKey, key, m_command) == 0 || ReadStringEntry(kSenderIDKey, key, m_senderID) == 0 ||
           ReadStringEntry(kConnectionIDKey, key, m_connectionID) == 0;
}

// -------------------------------------------------------------------- event

CVTXEvent::CVTXEvent(const std::string& connectionID, const std::string& senderID, const std::string& address,
                     const std::string& eventType, const std::string& eventID)
    : CVTXMessage(connectionID, senderID, address, MessageTypeEvent, CmdDefault), m_eventType(eventType),
      m_eventID(eventID)
{
}

void CVTXEvent::WriteEntries(TiXmlElement* dict)
{
    CVTXMessage::WriteEntries(dict);
    WriteStringEntry(kEventTypeKey, m_eventType, dict);
    WriteStringEntry(kEventIDKey, m_eventID, dict);
}

bool CVTXEvent::ReadKey(const TiXmlElement* key)
{
    // Base keys are tried before the event's own, with the same stop-at-first-match rule.
    return CVTXMessage::ReadKey(key) || ReadStringEntry(kEventTypeKey, key, m_eventType) == 0 ||
           ReadStringEntry(kEventIDKey, key, m_eventID) == 0;
}

namespace detail {

// Each payload type has its own writer under the Data key; overload resolution picks it from the
// type of the event's data.
void WriteEventData(const std::string& data, TiXmlElement* dict) { WriteStringEntry(kDataKey, data, dict); }
void WriteEventData(const CVTXSerializablePtr& data, TiXmlElement* dict) { WriteObjectEntry(kDataKey, data, dict); }
void WriteEventData(VTXLong data, TiXmlElement* dict) { WriteLongEntry(kDataKey, data, dict); }
void WriteEventData(const VTXLongPair& data, TiXmlElement* dict) { WriteLongPairEntry(kDataKey, data, dict); }

bool ReadEventData(const TiXmlElement* key, std::string& data) { return ReadStringEntry(kDataKey, key, data) == 0; }

bool ReadEventData(const TiXmlElement* key, CVTXSerializablePtr& data)
{
    // Reads into the record the event already holds; without one the entry is
    // skipped, since the class of the record is unknown here.
    return data && ReadObjectEntry(kDataKey, key, data, nullptr) == 0;
}

bool ReadEventData(const TiXmlElement* key, VTXLong& data) { return ReadLongEntry(kDataKey, key, data) == 0; }
bool ReadEventData(const TiXmlElement* key, VTXLongPair& data) { return ReadLongPairEntry(kDataKey, key, data) == 0; }

}  // namespace detail

// ------------------------------------------------------------ message event

CVTXMessageEvent::CVTXMessageEvent(const std::string& connectionID, const std::string& senderID,
                                   const std::string& address, const std::string& eventType,
                                   const std::string& eventID, const IVTXMessagePtr& carried)
    : CVTXEvent(connectionID, senderID, address, eventType, eventID), m_carried(carried)
{
}

void CVTXMessageEvent::WriteEntries(TiXmlElement* dict)
{
    CVTXEvent::WriteEntries(dict);
    // Without a carried message no Data entry is written.
    if (!m_carried)
        return;
    std::string text;
    // The carried message is printed to text and parsed back, so it nests as a dict element rather
    // than as an escaped string.
    if (m_carried->SerializeToString(text) != 0)
        throw CVTXPlistError("carried message not written");
    AppendTextEntry(kDataKey, text, dict);
}

// ---------------------------------------------------- configuration message

CVTXConfigMessage::CVTXConfigMessage()
    : CVTXMessage(std::string(), std::string(), std::string(), MessageTypeConfig, CmdSet)
{
}

CVTXConfigMessage::CVTXConfigMessage(const std::string& connectionID, const std::string& senderID,
                                     const std::string& address, const std::string& keyAddress, int command,
                                     const CVTXSerializablePtr& record)
    : CVTXMessage(connectionID, senderID, address, MessageTypeConfig, command), m_record(record),
      m_keyAddress(keyAddress)
{
}

CVTXConfigMessage::CVTXConfigMessage(const std::string& connectionID, const std::string& senderID,
                                     const std::string& address, const std::string& keyAddress, int command,
                                     const std::string& configText)
    : CVTXMessage(connectionID, senderID, address, MessageTypeConfig, command), m_keyAddress(keyAddress),
      m_configText(configText)
{
}

std::string& CVTXConfigMessage::GetConfigText()
{
    // The text is built from the record once and cached, so later changes to the record are not
    // seen while m_configText is non-empty; a record that saves to empty text is saved again on
    // each call.
    if (m_configText.empty() && m_record)
        m_record->getDictionary()->SaveToString(m_configText);
    return m_configText;
}

void CVTXConfigMessage::WriteEntries(TiXmlElement* dict)
{
    CVTXMessage::WriteEntries(dict);
    WriteStringEntry(kKeyAddressKey, m_keyAddress, dict);
    // A record takes precedence over text when both are present; with neither, no Data entry is
    // written.
    if (m_record)
        WriteObjectEntry(kDataKey, m_record, dict);
    else if (!m_configText.empty())
        AppendTextEntry(kDataKey, m_configText, dict);
}

bool CVTXConfigMessage::ReadKey(const TiXmlElement* key)
{
    // Data is read only into a record already held; without one the key falls through and
    // ReadAfterKeys keeps it as text.
    return CVTXMessage::ReadKey(key) || ReadStringEntry(kKeyAddressKey, key, m_keyAddress) == 0 ||
           (m_record && ReadObjectEntry(kDataKey, key, m_record, nullptr) == 0);
}

void CVTXConfigMessage::ReadAfterKeys(const TiXmlElement* dict)
{
    if (m_record)
        return;
    // Without a record the receiver cannot know the class: keep the text.
    for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const char* name = key->GetText();
        // A key element without text aborts the whole deserialization, which then returns 1.
        if (!name)
            throw CVTXPlistError("key without text");
        if (std::string(name) != kDataKey)
            continue;
        // The first dict sibling after the key is taken, and a Data key with no dict after it is
        // skipped; when there are several Data keys, the last one found sets the text.
        const TiXmlElement* data = key->NextSiblingElement("dict");
        if (!data)
            continue;
        // A fresh dict with copies of the children: attributes of the original
        // element are not part of the record's text.
        TiXmlElement copy("dict");
        for (const TiXmlNode* child = data->FirstChild(); child; child = child->NextSibling())
            copy.InsertEndChild(*child);
        std::string text;
        if (XmlToString(copy, text) != 0)
            throw CVTXPlistError("print failed");
        m_configText.swap(text);
    }
}

}  // namespace Veltrix

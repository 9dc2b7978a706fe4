#pragma once

#include <string>
#include <vector>

#include "VTXAttribute.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace Veltrix {

// The ordered attributes of one record, and the plist file and one-line string
// forms of that record. Owns its attributes.
class CVTXDictionary {
public:
    CVTXDictionary();
    CVTXDictionary(const CVTXDictionary&) = delete;
    CVTXDictionary& operator=(const CVTXDictionary&) = delete;
    virtual ~CVTXDictionary();

    virtual void AddAttribute(IVTXAttribute* attribute);
    virtual void RemoveAttribute(const std::string& key);
    virtual void RemoveAllAttributes();
    virtual const std::vector<IVTXAttribute*>& GetAttributes() const;
    virtual IVTXAttribute* NextAttribute();
    virtual int SaveToString(std::string& out);
    virtual int SaveToFile(const std::string& path);
    // The text SaveToFile writes (header, plist element, indented). 0 when printed.
    int SaveToFileText(std::string& out);
    virtual int LoadFromFile(const std::string& path);
    // LoadFromFile without the rule on counted keys: 0 when the file parses
    // and every value reads; `consumed` is the number of keys that counted.
    int ReadFromFile(const std::string& path, int& consumed);
    virtual int LoadFromString(const std::string& text);
    // LoadFromString for text from outside (a host's saved state, a command
    // line): a text that does not read is named by ShortEcho on a line of its
    // own, never echoed whole.
    int LoadFromOutsideString(const std::string& text);
    virtual void WriteDict(TiXmlNode* parent);
    virtual int ReadDict(const TiXmlElement* dict);
    void ResetCursor();

private:
    // Parses and reads the text; throws what the parse or a value throws.
    int ReadString(const std::string& text);

    std::vector<IVTXAttribute*> m_attributes;
    std::size_t m_cursor = 0;
};

// Keys whose text values are secrets (passwords, tokens). Error lines and logs
// that echo plist text show such values masked. Safe to call from any thread.
void RegisterSecretKey(const std::string& key);
// The text with the string value after every registered key replaced by
// "********"; also inside plist text that is itself escaped into a string.
std::string MaskSecrets(const std::string& text);
// Outside text for an error line: its first bytes, secrets masked, control and
// non-ASCII bytes escaped, and its length, e.g. "<plist>\x01..." (1048576 bytes).
std::string ShortEcho(const std::string& text, std::size_t prefixBytes = 64);

// Parses plist text as every reader of this layer does (white space in values
// kept, blank-only string values included); throws CVTXPlistError on bad XML.
// `encoding` is a TiXmlEncoding.
void ParsePlistText(TiXmlDocument& doc, const std::string& text, int encoding);
void KeepPlistWhiteSpace();
// Deepest element nesting that plist text may have; deeper text is refused
// before it is parsed. The deepest record written (a session's main file)
// nests 9 levels.
constexpr int kMaxPlistNesting = 64;
// False when the XML library, reading the text with `encoding` (a
// TiXmlEncoding, 0 = detect), would nest elements deeper than `limit`, and for
// text it reads in a way this check does not follow (a closing tag with no
// element open, an escaped encoding name). The text must be valid UTF-8.
bool NestingWithinLimit(const std::string& text, int encoding = 0, int limit = kMaxPlistNesting);

// The whole plist file around a copy of `dict`. 0 when written, 1 otherwise.
int WritePlistFile(const std::string& path, const TiXmlElement& dict);
// One-line print of a node. 0 on success.
int XmlToString(const TiXmlNode& node, std::string& out);
// Indented print (four blanks per level, LF line ends) of a node.
std::string XmlToIndentedString(const TiXmlNode& node);

// The part of a plist tree that a configuration address names. 0 when found.
int ExtractAddressedSubtree(const TiXmlNode& tree, const std::string& address, TiXmlElement& out);
int ExtractAddressedSubtreeText(const TiXmlNode& tree, const std::string& address, std::string& out);

// Text fragments (no escaping in the builders) and their parsers (0 when the
// first element has the expected name).
std::string StringFragment(const std::string& text);
std::string IntegerFragment(VTXLong value);
std::string StringArrayFragment(const std::vector<std::string>& texts);
std::string ObjectArrayFragment(const VTXObjectList& records);
int ParseIntegerFragment(const std::string& text, VTXLong& out);
int ParseStringFragment(const std::string& text, std::string& out);
int ParseStringArrayFragment(const std::string& text, std::vector<std::string>& out);
int ParseObjectArrayFragment(const std::string& text, VTXObjectList& out, VTXCreator creator);

}  // namespace Veltrix

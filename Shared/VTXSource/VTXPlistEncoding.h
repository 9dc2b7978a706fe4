/*
 * Declares the free functions that turn model values into plist-style XML under TinyXML nodes and
 * read them back. They come in layers: number and Base64 text helpers, writers and readers for
 * single value elements, and entry writers and readers that pair a key element with its value
 * element. The inline WriteEntry and ReadEntry overload sets at the end pick the right entry
 * function from the static type of a member, so templated attribute code can call one name for
 * every supported type. Element readers signal malformed text by throwing CVTXPlistError, while
 * entry readers return a status code.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "VTXSerializableClass.h"

// Forward declarations are enough because this header uses TinyXML types only through pointers, so
// includers do not need the TinyXML headers.
class TiXmlElement;
class TiXmlNode;

namespace Veltrix {

// Only referenced here (CVTXDictionary&), so a declaration suffices.
class CVTXDictionary;

// Raised by the readers for malformed values; the dictionary turns it into its
// error line and status 1. Never leaves a dictionary operation.
class CVTXPlistError : public std::runtime_error {
public:
    // Explicit, so a bare std::string never silently converts into an error object; the message is
    // what what() later reports.
    explicit CVTXPlistError(const std::string& what) : std::runtime_error(what) {}
};

using VTXObjectList = std::vector<CVTXSerializablePtr>;
using VTXLongToObjectMap = std::map<VTXLong, CVTXSerializablePtr>;
using VTXStringToObjectMap = std::map<std::string, CVTXSerializablePtr>;
using VTXLongPair = std::pair<VTXLong, VTXLong>;

// ---- Number and byte texts ----
std::string FormatFloat(float value);    // "%.9g"
// Nine significant digits are enough for any float, and seventeen for any double, to read back to
// the same value.
std::string FormatDouble(double value);  // "%.17g"
std::string FormatLong(VTXLong value);
// Unlike the element readers, these report failure through the bool result instead of throwing.
bool ParseLongText(const std::string& text, VTXLong& out);  // lexical_cast rules, 32-bit
bool ParseFloatText(const std::string& text, float& out);
bool ParseDoubleText(const std::string& text, double& out);
// Bytes travel as std::vector<char>. The decoder's signature has no failure channel, so it cannot
// report bad input through its return type.
std::string Base64Encode(const std::vector<char>& bytes);
std::vector<char> Base64Decode(const std::string& text);

// Text of an element (empty when it has none).
std::string ElementText(const TiXmlElement* element);

// ---- Single elements ----
TiXmlElement* WriteKeyElement(const std::string& key, TiXmlNode* parent);
// Each element writer takes a TiXmlNode parent, so it can attach under a document as well as an
// element, and returns the element it created.
TiXmlElement* WriteIntegerElement(VTXLong value, TiXmlNode* parent);
TiXmlElement* WriteFloatElement(float value, TiXmlNode* parent);
TiXmlElement* WriteDoubleElement(double value, TiXmlNode* parent);
TiXmlElement* WriteStringElement(const std::string& value, TiXmlNode* parent);
// A tribool has three states (true, false, indeterminate), and each call writes one element for
// one such value.
TiXmlElement* WriteTriboolElement(boost::logic::tribool value, TiXmlNode* parent);
TiXmlElement* WriteDataElement(const std::vector<char>& value, TiXmlNode* parent);
TiXmlElement* WriteDateElement(const std::string& value, TiXmlNode* parent);
// Unlike the other writers, it takes the dictionary by non-const reference, so callers need a
// mutable dictionary to write one.
TiXmlElement* WriteDictionaryElement(CVTXDictionary& dictionary, TiXmlNode* parent);
TiXmlElement* WriteLongArrayElement(const std::vector<VTXLong>& value, TiXmlNode* parent);
TiXmlElement* WriteFloatArrayElement(const std::vector<float>& value, TiXmlNode* parent);
TiXmlElement* WriteDoubleArrayElement(const std::vector<double>& value, TiXmlNode* parent);
TiXmlElement* WriteStringArrayElement(const std::vector<std::string>& value, TiXmlNode* parent);
TiXmlElement* WriteTriboolArrayElement(const std::vector<boost::logic::tribool>& value, TiXmlNode* parent);
// Object lists hold CVTXSerializablePtr values, so the list shares its objects with the caller.
TiXmlElement* WriteObjectArrayElement(const VTXObjectList& value, TiXmlNode* parent);
TiXmlElement* WriteLongToLongMapElement(const std::map<VTXLong, VTXLong>& value, TiXmlNode* parent);
TiXmlElement* WriteLongToStringMapElement(const std::map<VTXLong, std::string>& value, TiXmlNode* parent);
TiXmlElement* WriteStringToLongMapElement(const std::map<std::string, VTXLong>& value, TiXmlNode* parent);
TiXmlElement* WriteStringToStringMapElement(const std::map<std::string, std::string>& value, TiXmlNode* parent);
TiXmlElement* WriteStringToObjectMapElement(const VTXStringToObjectMap& value, TiXmlNode* parent);
TiXmlElement* WriteLongToObjectMapElement(const VTXLongToObjectMap& value, TiXmlNode* parent);
// The pair is read back by ReadLongPairElement, which takes the element to read from as its dict
// parameter.
TiXmlElement* WriteLongPairElement(const VTXLongPair& value, TiXmlNode* parent);

// Element readers: they throw CVTXPlistError on malformed text.
VTXLong ReadIntegerElement(const TiXmlElement* element);
// For float and double texts, any text containing INF maps to +infinity instead of being parsed as
// a number.
float ReadFloatElement(const TiXmlElement* element);    // "INF" anywhere gives +infinity
double ReadDoubleElement(const TiXmlElement* element);  // "INF" anywhere gives +infinity
boost::logic::tribool ReadTriboolElement(const TiXmlElement* element);
// Returns raw bytes, the counterpart of WriteDataElement, which takes a byte vector.
std::vector<char> ReadDataElement(const TiXmlElement* element);
std::string ReadDateElement(const TiXmlElement* element);
// Fills a dictionary the caller already owns instead of returning a new one.
void ReadDictionaryInto(const TiXmlElement* dict, CVTXDictionary& dictionary);
// Array readers deliver through an out parameter rather than a return value.
void ReadLongArrayElement(const TiXmlElement* array, std::vector<VTXLong>& out);
void ReadFloatArrayElement(const TiXmlElement* array, std::vector<float>& out);
void ReadDoubleArrayElement(const TiXmlElement* array, std::vector<double>& out);
void ReadStringArrayElement(const TiXmlElement* array, std::vector<std::string>& out);
void ReadTriboolArrayElement(const TiXmlElement* array, std::vector<boost::logic::tribool>& out);
// Every reader here that yields serializable objects takes a VTXCreator; the number and text
// readers do not.
void ReadObjectArrayElement(const TiXmlElement* array, VTXObjectList& out, VTXCreator creator);
// Unlike the other element readers, this one returns a bool success flag.
bool ReadLongPairElement(const TiXmlElement* dict, VTXLongPair& out);

// ---- Entries: a key element followed by the value ----
TiXmlElement* WriteLongEntry(const std::string& key, VTXLong value, TiXmlElement* parent);
// Entry writers need an element as parent, not just a node, and add both the key element and the
// value element under it.
TiXmlElement* WriteFloatEntry(const std::string& key, float value, TiXmlElement* parent);
TiXmlElement* WriteDoubleEntry(const std::string& key, double value, TiXmlElement* parent);
TiXmlElement* WriteStringEntry(const std::string& key, const std::string& value, TiXmlElement* parent);
TiXmlElement* WriteTriboolEntry(const std::string& key, boost::logic::tribool value, TiXmlElement* parent);
TiXmlElement* WriteObjectEntry(const std::string& key, const CVTXSerializablePtr& value, TiXmlElement* parent);
TiXmlElement* WriteDataEntry(const std::string& key, const std::vector<char>& value, TiXmlElement* parent);
// Same signature as WriteDataEntry, but the WriteEntry overload for byte vectors calls
// WriteDataEntry, so this one is reached only by name.
TiXmlElement* WriteDataEntryTwin(const std::string& key, const std::vector<char>& value, TiXmlElement* parent);
// Dates stay text (std::string) on both the write and read side.
TiXmlElement* WriteDateEntry(const std::string& key, const std::string& value, TiXmlElement* parent);
// Takes the dictionary by non-const reference, like WriteDictionaryElement.
TiXmlElement* WriteDictionaryEntry(const std::string& key, CVTXDictionary& value, TiXmlElement* parent);
TiXmlElement* WriteLongArrayEntry(const std::string& key, const std::vector<VTXLong>& value, TiXmlElement* parent);
TiXmlElement* WriteFloatArrayEntry(const std::string& key, const std::vector<float>& value, TiXmlElement* parent);
TiXmlElement* WriteDoubleArrayEntry(const std::string& key, const std::vector<double>& value, TiXmlElement* parent);
TiXmlElement* WriteStringArrayEntry(const std::string& key, const std::vector<std::string>& value, TiXmlElement* parent);
TiXmlElement* WriteTriboolArrayEntry(const std::string& key, const std::vector<boost::logic::tribool>& value, TiXmlElement* parent);
TiXmlElement* WriteObjectArrayEntry(const std::string& key, const VTXObjectList& value, TiXmlElement* parent);
TiXmlElement* WriteLongToLongMapEntry(const std::string& key, const std::map<VTXLong, VTXLong>& value, TiXmlElement* parent);
TiXmlElement* WriteLongToStringMapEntry(const std::string& key, const std::map<VTXLong, std::string>& value, TiXmlElement* parent);
TiXmlElement* WriteStringToLongMapEntry(const std::string& key, const std::map<std::string, VTXLong>& value, TiXmlElement* parent);
TiXmlElement* WriteStringToStringMapEntry(const std::string& key, const std::map<std::string, std::string>& value, TiXmlElement* parent);
TiXmlElement* WriteStringToObjectMapEntry(const std::string& key, const VTXStringToObjectMap& value, TiXmlElement* parent);
// This is the entry writer for VTXLongToObjectMap, and the WriteEntry overload for that map type
// routes here.
TiXmlElement* WriteNumberedObjectsEntry(const std::string& key, const VTXLongToObjectMap& value, TiXmlElement* parent);
// Entries without a WriteEntry overload below (dates, dictionaries, pairs, string-to-string maps
// and the twin data writer) must be called by name. Dates could not get one anyway, since they
// share std::string with plain strings.
TiXmlElement* WriteLongPairEntry(const std::string& key, const VTXLongPair& value, TiXmlElement* parent);

// Entry readers: 0 when the key element is this key (consumed), 1 otherwise;
// kVTXKeyWithoutValue when it is this key but the value element is of another
// kind, which leaves the member as it was (bytes: emptied) and is not a read.
constexpr int kVTXKeyWithoutValue = 2;
// Each entry reader gets the key element and compares its text with key. Because a different key
// gives 1, one key element can be offered to several readers in turn until one returns 0.
int ReadLongEntry(const std::string& key, const TiXmlElement* keyElement, VTXLong& member);
int ReadFloatEntry(const std::string& key, const TiXmlElement* keyElement, float& member);
int ReadDoubleEntry(const std::string& key, const TiXmlElement* keyElement, double& member);
int ReadStringEntry(const std::string& key, const TiXmlElement* keyElement, std::string& member);
int ReadTriboolEntry(const std::string& key, const TiXmlElement* keyElement, boost::logic::tribool& member);
// The creator passed in is how this reader builds the object it stores into member.
int ReadObjectEntry(const std::string& key, const TiXmlElement* keyElement, CVTXSerializablePtr& member, VTXCreator creator);
// On a kind mismatch this reader empties the byte vector instead of leaving it as it was.
int ReadDataEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<char>& member);
int ReadDateEntry(const std::string& key, const TiXmlElement* keyElement, std::string& member);
// Reads into the caller's dictionary, like ReadDictionaryInto, rather than into a member value.
int ReadDictionaryEntry(const std::string& key, const TiXmlElement* keyElement, CVTXDictionary& dictionary);
int ReadLongArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<VTXLong>& member);
int ReadFloatArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<float>& member);
int ReadDoubleArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<double>& member);
int ReadStringArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<std::string>& member);
int ReadTriboolArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<boost::logic::tribool>& member);
// Like the other object-bearing entry readers, this one needs the creator to build each list
// element.
int ReadObjectArrayEntry(const std::string& key, const TiXmlElement* keyElement, VTXObjectList& member, VTXCreator creator);
int ReadLongToLongMapEntry(const std::string& key, const TiXmlElement* keyElement, std::map<VTXLong, VTXLong>& member);
int ReadLongToStringMapEntry(const std::string& key, const TiXmlElement* keyElement, std::map<VTXLong, std::string>& member);
int ReadStringToLongMapEntry(const std::string& key, const TiXmlElement* keyElement, std::map<std::string, VTXLong>& member);
int ReadStringToStringMapEntry(const std::string& key, const TiXmlElement* keyElement, std::map<std::string, std::string>& member);
int ReadStringToObjectMapEntry(const std::string& key, const TiXmlElement* keyElement, VTXStringToObjectMap& member, VTXCreator creator);
// Counterpart of WriteNumberedObjectsEntry and the reader that ReadEntry uses for
// VTXLongToObjectMap.
int ReadNumberedObjectsEntry(const std::string& key, const TiXmlElement* keyElement, VTXLongToObjectMap& member, VTXCreator creator);
// Has no ReadEntry overload, so pair members are read by calling it by name.
int ReadLongPairEntry(const std::string& key, const TiXmlElement* keyElement, VTXLongPair& member);

// Key of a numbered child: key, a blank, the number with at least three digits.
std::string NumberedKey(const std::string& key, VTXLong number);
// sscanf("<key> %d") rules: white space in the key matches any run of white space.
bool ScanNumberedKey(const std::string& key, const std::string& text, VTXLong& number);

// ---- Overloads used by CVTXAttribute<T> ----
inline TiXmlElement* WriteEntry(const std::string& k, const VTXLong& v, TiXmlElement* p) { return WriteLongEntry(k, v, p); }
// Overload resolution uses the exact member type, so float and double members reach their own
// writers and never go through the VTXLong one.
inline TiXmlElement* WriteEntry(const std::string& k, const float& v, TiXmlElement* p) { return WriteFloatEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const double& v, TiXmlElement* p) { return WriteDoubleEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::string& v, TiXmlElement* p) { return WriteStringEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const boost::logic::tribool& v, TiXmlElement* p) { return WriteTriboolEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const CVTXSerializablePtr& v, TiXmlElement* p) { return WriteObjectEntry(k, v, p); }
// A byte vector becomes a single data entry, not an array of numbers; only the other vector types
// map to array entries.
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<char>& v, TiXmlElement* p) { return WriteDataEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<VTXLong>& v, TiXmlElement* p) { return WriteLongArrayEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<float>& v, TiXmlElement* p) { return WriteFloatArrayEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<double>& v, TiXmlElement* p) { return WriteDoubleArrayEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<std::string>& v, TiXmlElement* p) { return WriteStringArrayEntry(k, v, p); }
// VTXObjectList is a distinct vector type, so object lists get the object array writer rather than
// any value array writer.
inline TiXmlElement* WriteEntry(const std::string& k, const VTXObjectList& v, TiXmlElement* p) { return WriteObjectArrayEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::vector<boost::logic::tribool>& v, TiXmlElement* p) { return WriteTriboolArrayEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::map<VTXLong, VTXLong>& v, TiXmlElement* p) { return WriteLongToLongMapEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::map<VTXLong, std::string>& v, TiXmlElement* p) { return WriteLongToStringMapEntry(k, v, p); }
// Long-keyed object maps go to the numbered objects writer, not through
// WriteLongToObjectMapElement.
inline TiXmlElement* WriteEntry(const std::string& k, const VTXLongToObjectMap& v, TiXmlElement* p) { return WriteNumberedObjectsEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const std::map<std::string, VTXLong>& v, TiXmlElement* p) { return WriteStringToLongMapEntry(k, v, p); }
inline TiXmlElement* WriteEntry(const std::string& k, const VTXStringToObjectMap& v, TiXmlElement* p) { return WriteStringToObjectMapEntry(k, v, p); }

// Every ReadEntry overload takes a VTXCreator so templated callers can pass one uniformly. Only
// the object-bearing overloads name and forward it; the rest ignore it.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, VTXLong& m, VTXCreator) { return ReadLongEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, float& m, VTXCreator) { return ReadFloatEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, double& m, VTXCreator) { return ReadDoubleEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::string& m, VTXCreator) { return ReadStringEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, boost::logic::tribool& m, VTXCreator) { return ReadTriboolEntry(k, e, m); }
// Forwards the creator so the object can be built from the read element.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, CVTXSerializablePtr& m, VTXCreator c) { return ReadObjectEntry(k, e, m, c); }
// Routes byte vectors to the data reader, which empties the vector when the value element is of
// another kind.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<char>& m, VTXCreator) { return ReadDataEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<VTXLong>& m, VTXCreator) { return ReadLongArrayEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<float>& m, VTXCreator) { return ReadFloatArrayEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<double>& m, VTXCreator) { return ReadDoubleArrayEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<std::string>& m, VTXCreator) { return ReadStringArrayEntry(k, e, m); }
// Forwards the creator for building each object of the list.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, VTXObjectList& m, VTXCreator c) { return ReadObjectArrayEntry(k, e, m, c); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::vector<boost::logic::tribool>& m, VTXCreator) { return ReadTriboolArrayEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::map<VTXLong, VTXLong>& m, VTXCreator) { return ReadLongToLongMapEntry(k, e, m); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::map<VTXLong, std::string>& m, VTXCreator) { return ReadLongToStringMapEntry(k, e, m); }
// Forwards the creator, one object per numbered child.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, VTXLongToObjectMap& m, VTXCreator c) { return ReadNumberedObjectsEntry(k, e, m, c); }
inline int ReadEntry(const std::string& k, const TiXmlElement* e, std::map<std::string, VTXLong>& m, VTXCreator) { return ReadStringToLongMapEntry(k, e, m); }
// Forwards the creator for the object held under each string key.
inline int ReadEntry(const std::string& k, const TiXmlElement* e, VTXStringToObjectMap& m, VTXCreator c) { return ReadStringToObjectMapEntry(k, e, m, c); }

}  // namespace Veltrix

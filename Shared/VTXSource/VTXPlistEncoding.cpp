/*
 * Converts configuration values to and from property-list XML built with TinyXML, in three layers:
 * number and base64 texts, single value elements, and entries that pair a key element with the
 * value element after it. Most writers append to a parent node and write nothing for an unset or
 * empty value, so a later read leaves that member as it was. Most entry readers take a candidate
 * key element and return 1 when it names another key, 0 when they read the value, and
 * kVTXKeyWithoutValue when a differently named element follows. Malformed content throws
 * CVTXPlistError through Fail, and nested objects go to their own dictionary's WriteDict and
 * ReadDict.
 */
#include "VTXPlistEncoding.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include <boost/lexical_cast.hpp>
#include <boost/lexical_cast/try_lexical_convert.hpp>
#include <tinyxml.h>

#include "VTXDictionary.h"

namespace Veltrix {

namespace {

// Index i holds the character for the 6-bit value i, and Base64Value is its inverse.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TiXmlElement* AppendElement(TiXmlNode* parent, const char* name)
{
    // LinkEndChild hands the new element to the parent, which owns it from then on.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

TiXmlElement* AppendTextElement(TiXmlNode* parent, const char* name, const std::string& text)
{
    // Empty text gives a bare element such as <string/>, which ElementText reads back as empty.
    TiXmlElement* e = AppendElement(parent, name);
    if (!text.empty())
        e->LinkEndChild(new TiXmlText(text));
    return e;
}

bool KeyMatches(const std::string& key, const TiXmlElement* keyElement)
{
    // A key element without text matches only the empty key.
    const char* t = keyElement->GetText();
    return key == (t ? t : "");
}

const TiXmlElement* NextSibling(const TiXmlElement* keyElement) { return keyElement->NextSiblingElement(); }

const TiXmlElement* NextNamedSibling(const TiXmlElement* keyElement, const char* name)
{
    return keyElement->NextSiblingElement(name);
}

// A null element never matches a name, so callers can pass a missing sibling directly.
bool IsNamed(const TiXmlElement* e, const char* name) { return e && e->ValueStr() == name; }

[[noreturn]] void Fail(const std::string& what) { throw CVTXPlistError(what); }

const TiXmlElement* RequireSibling(const TiXmlElement* keyElement)
{
    // This takes the very next element, whatever its name, and throws only when there is none.
    const TiXmlElement* v = NextSibling(keyElement);
    if (!v)
        Fail("missing value element");
    return v;
}

const TiXmlElement* RequireDict(const TiXmlElement* keyElement)
{
    // Unlike RequireSibling, this searches past elements of other names for the next dict.
    const TiXmlElement* d = NextNamedSibling(keyElement, "dict");
    if (!d)
        Fail("missing dict element");
    return d;
}

// A lone key element is written only for a non-empty key where the table says
// an empty key leaves it out.
void MaybeWriteKey(const std::string& key, TiXmlElement* parent)
{
    if (!key.empty())
        WriteKeyElement(key, parent);
}

template <class Map, class WriteValue>
TiXmlElement* WriteMapElement(const Map& map, TiXmlNode* parent, WriteValue writeValue)
{
    // The dict is appended even when writeValue skips every entry, giving an empty <dict/>.
    TiXmlElement* dict = AppendElement(parent, "dict");
    for (const auto& entry : map)
        writeValue(entry, dict);
    return dict;
}

std::string KeyText(const TiXmlElement* keyElement)
{
    // Unlike KeyMatches, this treats a key without text as an error.
    const char* t = keyElement->GetText();
    if (!t)
        Fail("map key without text");
    return t;
}

VTXLong ParseLongOrFail(const std::string& text)
{
    VTXLong v;
    if (!ParseLongText(text, v))
        Fail("not an integer: " + text);
    return v;
}

template <class Map, class ConvertKey, class ReadValue>
void ReadMapDict(const TiXmlElement* keyElement, Map& map, const char* valueName, ConvertKey convertKey,
                 ReadValue readValue)
{
    // The map is cleared only after the dict is found, so a missing dict throws with the map
    // untouched. A parse error part way through leaves the entries read so far.
    const TiXmlElement* dict = RequireDict(keyElement);
    map.clear();
    for (const TiXmlElement* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        auto mapKey = convertKey(KeyText(k));
        // The value is the next sibling with the expected name, found by searching past elements
        // of other names.
        const TiXmlElement* v = k->NextSiblingElement(valueName);
        if (!v)
            Fail("map entry without value");
        auto value = readValue(v);
        map.emplace(std::move(mapKey), std::move(value));  // the first of two equal keys stays
    }
}

template <class T, class Conv>
void ReadArrayChildren(const TiXmlElement* array, std::vector<T>& out, const char* name, Conv conv)
{
    out.clear();
    // Children with other names are skipped, and their order is kept.
    for (const TiXmlElement* e = array->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        out.push_back(conv(e));
}

template <class F>
int ReadArrayEntry(const std::string& key, const TiXmlElement* keyElement, F readArray)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    const TiXmlElement* a = NextSibling(keyElement);
    // A missing sibling also gives kVTXKeyWithoutValue here, with no throw, and the member is
    // unchanged.
    if (!IsNamed(a, "array"))
        return kVTXKeyWithoutValue;
    readArray(a);
    return 0;
}

template <class T>
bool ParseRealText(const std::string& text, T& out)
{
    return boost::conversion::try_lexical_convert(text, out);
}

template <class T>
T ReadRealText(const TiXmlElement* e, bool infMeansUnset)
{
    const std::string text = ElementText(e);
    // With infMeansUnset, any text containing "INF", including "-INF", becomes positive infinity
    // without parsing.
    if (infMeansUnset && text.find("INF") != std::string::npos)
        return std::numeric_limits<T>::infinity();
    T v;
    if (!ParseRealText(text, v))
        Fail("not a number: " + text);
    return v;
}

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // The "=" padding and white space also give -1 here; Base64Decode skips white space before
    // calling this.
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- number texts

std::string FormatFloat(float value)
{
    char buf[64];
    // Nine significant digits for float and 17 for double are enough for the text to read back as
    // the same value.
    std::snprintf(buf, sizeof buf, "%.*g", 9, static_cast<double>(value));
    return buf;
}

std::string FormatDouble(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", 17, value);
    return buf;
}

std::string FormatLong(VTXLong value) { return std::to_string(value); }

bool ParseLongText(const std::string& text, VTXLong& out)
{
    // The whole text must convert, so surrounding spaces, a fraction or an out-of-range number all
    // give false.
    return boost::conversion::try_lexical_convert(text, out);
}

bool ParseFloatText(const std::string& text, float& out) { return ParseRealText(text, out); }
bool ParseDoubleText(const std::string& text, double& out) { return ParseRealText(text, out); }

std::string Base64Encode(const std::vector<char>& bytes)
{
    std::string out;
    // Four characters are reserved for each started group of three bytes: 4 bytes give (4+2)/3*4 =
    // 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, which are split into four 6-bit alphabet indices.
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=". For example, 4 bytes give 4 + 2 + 2 = 8 characters.
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = b[i] << 16;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<char> Base64Decode(const std::string& text)
{
    // Stops at the first "=" or foreign character; white space is skipped so that
    // line-wrapped base64 written by other tools is not cut short.
    std::vector<char> out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned acc = 0;
    int count = 0;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        const int v = Base64Value(c);
        if (v < 0)
            break;
        // Each character adds 6 bits, and every fourth character flushes 24 bits as three bytes.
        acc = (acc << 6) | static_cast<unsigned>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>((acc >> 16) & 0xFF));
            out.push_back(static_cast<char>((acc >> 8) & 0xFF));
            out.push_back(static_cast<char>(acc & 0xFF));
            acc = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, whose top 8 form one byte; three hold 18 bits, giving
    // two bytes. A single leftover character of 6 bits gives nothing.
    if (count == 2) {
        out.push_back(static_cast<char>((acc >> 4) & 0xFF));
    } else if (count == 3) {
        out.push_back(static_cast<char>((acc >> 10) & 0xFF));
        out.push_back(static_cast<char>((acc >> 2) & 0xFF));
    }
    return out;
}

std::string ElementText(const TiXmlElement* element)
{
    // A null element and an element without text both give an empty string.
    const char* t = element ? element->GetText() : nullptr;
    return t ? std::string(t) : std::string();
}

// ------------------------------------------------------------ single elements

TiXmlElement* WriteKeyElement(const std::string& key, TiXmlNode* parent) { return AppendTextElement(parent, "key", key); }
TiXmlElement* WriteIntegerElement(VTXLong value, TiXmlNode* parent) { return AppendTextElement(parent, "integer", FormatLong(value)); }
TiXmlElement* WriteFloatElement(float value, TiXmlNode* parent) { return AppendTextElement(parent, "real", FormatFloat(value)); }
TiXmlElement* WriteDoubleElement(double value, TiXmlNode* parent) { return AppendTextElement(parent, "real", FormatDouble(value)); }
TiXmlElement* WriteStringElement(const std::string& value, TiXmlNode* parent) { return AppendTextElement(parent, "string", value); }

TiXmlElement* WriteTriboolElement(boost::logic::tribool value, TiXmlNode* parent)
{
    // An indeterminate value tests false, so it is written as <false/>; WriteTriboolEntry never
    // passes one.
    return AppendElement(parent, value ? "true" : "false");
}

TiXmlElement* WriteDataElement(const std::vector<char>& value, TiXmlNode* parent)
{
    return AppendTextElement(parent, "data", Base64Encode(value));
}

TiXmlElement* WriteDateElement(const std::string& value, TiXmlNode* parent)
{
    // An empty date appends nothing and returns null.
    if (value.empty())
        return nullptr;
    return AppendTextElement(parent, "date", value);
}

TiXmlElement* WriteDictionaryElement(CVTXDictionary& dictionary, TiXmlNode* parent)
{
    dictionary.WriteDict(parent);
    // The result is whatever the parent's last child is after WriteDict, which is the new dict
    // when WriteDict appends one.
    TiXmlNode* last = parent->LastChild();
    return last ? last->ToElement() : nullptr;
}

template <class T, class W>
static TiXmlElement* WriteArray(const std::vector<T>& value, TiXmlNode* parent, W writeOne)
{
    // The array element is appended even for an empty vector.
    TiXmlElement* a = AppendElement(parent, "array");
    for (const auto& v : value)
        writeOne(v, a);
    return a;
}

TiXmlElement* WriteLongArrayElement(const std::vector<VTXLong>& value, TiXmlNode* parent)
{
    return WriteArray(value, parent, [](VTXLong v, TiXmlNode* a) { WriteIntegerElement(v, a); });
}

TiXmlElement* WriteFloatArrayElement(const std::vector<float>& value, TiXmlNode* parent)
{
    return WriteArray(value, parent, [](float v, TiXmlNode* a) { WriteFloatElement(v, a); });
}

TiXmlElement* WriteDoubleArrayElement(const std::vector<double>& value, TiXmlNode* parent)
{
    return WriteArray(value, parent, [](double v, TiXmlNode* a) { WriteDoubleElement(v, a); });
}

TiXmlElement* WriteStringArrayElement(const std::vector<std::string>& value, TiXmlNode* parent)
{
    return WriteArray(value, parent, [](const std::string& v, TiXmlNode* a) { WriteStringElement(v, a); });
}

TiXmlElement* WriteTriboolArrayElement(const std::vector<boost::logic::tribool>& value, TiXmlNode* parent)
{
    // Indeterminate elements have no form of their own and are written as false.
    return WriteArray(value, parent, [](boost::logic::tribool v, TiXmlNode* a) { WriteTriboolElement(v, a); });
}

TiXmlElement* WriteObjectArrayElement(const VTXObjectList& value, TiXmlNode* parent)
{
    // Null objects are skipped, so the array can hold fewer dicts than the list has entries, and
    // reading it back gives a shorter list.
    return WriteArray(value, parent, [](const CVTXSerializablePtr& v, TiXmlNode* a) {
        if (v)
            v->getDictionary()->WriteDict(a);
    });
}

TiXmlElement* WriteLongToLongMapElement(const std::map<VTXLong, VTXLong>& value, TiXmlNode* parent)
{
    // Entries with an unset value are left out. Integer keys are written as decimal text because
    // plist keys are strings.
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (IsUnset(e.second))
            return;
        WriteKeyElement(FormatLong(e.first), d);
        WriteIntegerElement(e.second, d);
    });
}

TiXmlElement* WriteLongToStringMapElement(const std::map<VTXLong, std::string>& value, TiXmlNode* parent)
{
    // Entries whose string is empty are left out.
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (e.second.empty())
            return;
        WriteKeyElement(FormatLong(e.first), d);
        WriteStringElement(e.second, d);
    });
}

TiXmlElement* WriteStringToLongMapElement(const std::map<std::string, VTXLong>& value, TiXmlNode* parent)
{
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (IsUnset(e.second))
            return;
        WriteKeyElement(e.first, d);
        WriteIntegerElement(e.second, d);
    });
}

TiXmlElement* WriteStringToStringMapElement(const std::map<std::string, std::string>& value, TiXmlNode* parent)
{
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (e.second.empty())
            return;
        WriteKeyElement(e.first, d);
        WriteStringElement(e.second, d);
    });
}

TiXmlElement* WriteStringToObjectMapElement(const VTXStringToObjectMap& value, TiXmlNode* parent)
{
    // Null objects are left out; each written object's dict follows its key directly.
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (!e.second)
            return;
        WriteKeyElement(e.first, d);
        e.second->getDictionary()->WriteDict(d);
    });
}

TiXmlElement* WriteLongToObjectMapElement(const VTXLongToObjectMap& value, TiXmlNode* parent)
{
    return WriteMapElement(value, parent, [](const auto& e, TiXmlNode* d) {
        if (!e.second)
            return;
        WriteKeyElement(FormatLong(e.first), d);
        e.second->getDictionary()->WriteDict(d);
    });
}

TiXmlElement* WriteLongPairElement(const VTXLongPair& value, TiXmlNode* parent)
{
    // The dict is always written, and it is left empty when the second value is unset.
    // ReadLongPairElement reads that back as an unset second value.
    TiXmlElement* d = AppendElement(parent, "dict");
    if (!IsUnset(value.second)) {
        WriteKeyElement(FormatLong(value.first), d);
        WriteIntegerElement(value.second, d);
    }
    return d;
}

// A non-integer text throws, and so does an empty element, since an empty string is no integer.
VTXLong ReadIntegerElement(const TiXmlElement* element) { return ParseLongOrFail(ElementText(element)); }
float ReadFloatElement(const TiXmlElement* element) { return ReadRealText<float>(element, true); }
double ReadDoubleElement(const TiXmlElement* element) { return ReadRealText<double>(element, true); }

// Any other name, including a null element, gives indeterminate.
boost::logic::tribool ReadTriboolElement(const TiXmlElement* element)
{
    if (IsNamed(element, "true"))
        return true;
    if (IsNamed(element, "false"))
        return false;
    return boost::logic::indeterminate;
}

std::vector<char> ReadDataElement(const TiXmlElement* element) { return Base64Decode(ElementText(element)); }
std::string ReadDateElement(const TiXmlElement* element) { return ElementText(element); }

void ReadDictionaryInto(const TiXmlElement* dict, CVTXDictionary& dictionary) { dictionary.ReadDict(dict); }

void ReadLongArrayElement(const TiXmlElement* array, std::vector<VTXLong>& out)
{
    // Array readers take only children of the expected name and replace the vector's contents.
    ReadArrayChildren(array, out, "integer", [](const TiXmlElement* e) { return ReadIntegerElement(e); });
}

void ReadFloatArrayElement(const TiXmlElement* array, std::vector<float>& out)
{
    ReadArrayChildren(array, out, "real", [](const TiXmlElement* e) { return ReadRealText<float>(e, false); });
}

void ReadDoubleArrayElement(const TiXmlElement* array, std::vector<double>& out)
{
    ReadArrayChildren(array, out, "real", [](const TiXmlElement* e) { return ReadRealText<double>(e, false); });
}

void ReadStringArrayElement(const TiXmlElement* array, std::vector<std::string>& out)
{
    ReadArrayChildren(array, out, "string", [](const TiXmlElement* e) { return ElementText(e); });
}

void ReadTriboolArrayElement(const TiXmlElement* array, std::vector<boost::logic::tribool>& out)
{
    out.clear();
    // Children other than <true/> and <false/> are dropped, so the array cannot read back an
    // indeterminate element.
    for (const TiXmlElement* e = array->FirstChildElement(); e; e = e->NextSiblingElement())
        if (IsNamed(e, "true") || IsNamed(e, "false"))
            out.push_back(IsNamed(e, "true"));
}

void ReadObjectArrayElement(const TiXmlElement* array, VTXObjectList& out, VTXCreator creator)
{
    out.clear();
    // Each dict gets a new object from creator, so objects in the list before the read are
    // released rather than reused.
    for (const TiXmlElement* e = array->FirstChildElement("dict"); e; e = e->NextSiblingElement("dict")) {
        CVTXSerializablePtr child(creator());
        child->getDictionary()->ReadDict(e);
        out.push_back(child);
    }
}

bool ReadLongPairElement(const TiXmlElement* dict, VTXLongPair& out)
{
    // For example, <dict><key>5</key><integer>7</integer></dict> gives the pair (5, 7). The result
    // is true on every path that returns; a malformed pair throws instead.
    const TiXmlElement* k = dict->FirstChildElement("key");
    if (!k) {
        // An empty pair dict is what the writer gives for an unset second value.
        out.second = kVTXUnsetLong;
        return true;
    }
    const TiXmlElement* v = k->NextSiblingElement("integer");
    if (!v)
        Fail("pair without value");
    out.first = ParseLongOrFail(KeyText(k));
    out.second = ReadIntegerElement(v);
    return true;
}

// ------------------------------------------------------------------- entries

// A key element and one value element, nothing when the value is unset.
template <class V, class W>
TiXmlElement* WriteValueEntry(const std::string& key, const V& value, TiXmlElement* parent, bool unset, W writeElement)
{
    // An unset value writes neither the key nor the value, and the result is null.
    if (unset)
        return nullptr;
    WriteKeyElement(key, parent);
    return writeElement(value, parent);
}

// The value element after the key is taken when it has the expected name;
// another name leaves the member as it was, no element at all is an error.
template <class T, class R>
int ReadValueEntry(const std::string& key, const TiXmlElement* keyElement, T& member, const char* name, R readElement)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    // A missing value element throws, while a value element with the wrong name is only reported.
    const TiXmlElement* v = RequireSibling(keyElement);
    if (!IsNamed(v, name))
        return kVTXKeyWithoutValue;
    member = readElement(v);
    return 0;
}


TiXmlElement* WriteLongEntry(const std::string& key, VTXLong value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, IsUnset(value), WriteIntegerElement);
}

TiXmlElement* WriteFloatEntry(const std::string& key, float value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, IsUnset(value), WriteFloatElement);
}

TiXmlElement* WriteDoubleEntry(const std::string& key, double value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, IsUnset(value), WriteDoubleElement);
}

TiXmlElement* WriteStringEntry(const std::string& key, const std::string& value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteStringElement);
}

TiXmlElement* WriteTriboolEntry(const std::string& key, boost::logic::tribool value, TiXmlElement* parent)
{
    // An indeterminate value writes nothing, so <true/> or <false/> appears only for a decided
    // value.
    return WriteValueEntry(key, value, parent, boost::logic::indeterminate(value), WriteTriboolElement);
}

TiXmlElement* WriteObjectEntry(const std::string& key, const CVTXSerializablePtr& value, TiXmlElement* parent)
{
    // A null object writes nothing; otherwise the key is followed by the object's own dict.
    if (!value)
        return nullptr;
    WriteKeyElement(key, parent);
    return WriteDictionaryElement(*value->getDictionary(), parent);
}

TiXmlElement* WriteDataEntry(const std::string& key, const std::vector<char>& value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteDataElement);
}

TiXmlElement* WriteDataEntryTwin(const std::string& key, const std::vector<char>& value, TiXmlElement* parent)
{
    // The output is the same as WriteDataEntry's.
    return WriteDataEntry(key, value, parent);
}

TiXmlElement* WriteDateEntry(const std::string& key, const std::string& value, TiXmlElement* parent)
{
    // Both this and WriteDateElement test for an empty date.
    return WriteValueEntry(key, value, parent, value.empty(), WriteDateElement);
}

TiXmlElement* WriteDictionaryEntry(const std::string& key, CVTXDictionary& value, TiXmlElement* parent)
{
    // The key is always written, even when the dictionary writes an empty dict.
    WriteKeyElement(key, parent);
    return WriteDictionaryElement(value, parent);
}


template <class V, class W>
static TiXmlElement* WriteOptionalKeyEntry(const std::string& key, const V& value, TiXmlElement* parent, W writeElement)
{
    // An empty container writes nothing. An empty key writes the value element alone, without a
    // key element.
    if (value.empty())
        return nullptr;
    MaybeWriteKey(key, parent);
    return writeElement(value, parent);
}

TiXmlElement* WriteLongArrayEntry(const std::string& key, const std::vector<VTXLong>& value, TiXmlElement* parent)
{
    // Plain arrays always write their key, unlike object arrays and maps, which go through
    // WriteOptionalKeyEntry.
    return WriteValueEntry(key, value, parent, value.empty(), WriteLongArrayElement);
}

TiXmlElement* WriteFloatArrayEntry(const std::string& key, const std::vector<float>& value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteFloatArrayElement);
}

TiXmlElement* WriteDoubleArrayEntry(const std::string& key, const std::vector<double>& value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteDoubleArrayElement);
}

TiXmlElement* WriteStringArrayEntry(const std::string& key, const std::vector<std::string>& value, TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteStringArrayElement);
}

TiXmlElement* WriteTriboolArrayEntry(const std::string& key, const std::vector<boost::logic::tribool>& value,
                                     TiXmlElement* parent)
{
    return WriteValueEntry(key, value, parent, value.empty(), WriteTriboolArrayElement);
}

TiXmlElement* WriteObjectArrayEntry(const std::string& key, const VTXObjectList& value, TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteObjectArrayElement);
}

TiXmlElement* WriteLongToLongMapEntry(const std::string& key, const std::map<VTXLong, VTXLong>& value, TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteLongToLongMapElement);
}

TiXmlElement* WriteLongToStringMapEntry(const std::string& key, const std::map<VTXLong, std::string>& value,
                                        TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteLongToStringMapElement);
}

TiXmlElement* WriteStringToLongMapEntry(const std::string& key, const std::map<std::string, VTXLong>& value,
                                        TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteStringToLongMapElement);
}

TiXmlElement* WriteStringToStringMapEntry(const std::string& key, const std::map<std::string, std::string>& value,
                                          TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteStringToStringMapElement);
}

TiXmlElement* WriteStringToObjectMapEntry(const std::string& key, const VTXStringToObjectMap& value, TiXmlElement* parent)
{
    return WriteOptionalKeyEntry(key, value, parent, WriteStringToObjectMapElement);
}

std::string NumberedKey(const std::string& key, VTXLong number)
{
    char buf[32];
    // The number is padded to at least three digits, so key "Item" with 7 gives "Item 007", and
    // with 1234 gives "Item 1234".
    std::snprintf(buf, sizeof buf, " %03d", static_cast<int>(number));
    return key + buf;
}

TiXmlElement* WriteNumberedObjectsEntry(const std::string& key, const VTXLongToObjectMap& value, TiXmlElement* parent)
{
    TiXmlElement* last = nullptr;
    // Each non-null object becomes its own key and dict pair directly in the parent, with no
    // enclosing element. The result is the last dict written, or null when none was written.
    for (const auto& e : value) {
        if (!e.second)
            continue;
        WriteKeyElement(NumberedKey(key, e.first), parent);
        last = WriteDictionaryElement(*e.second->getDictionary(), parent);
    }
    return last;
}

TiXmlElement* WriteLongPairEntry(const std::string& key, const VTXLongPair& value, TiXmlElement* parent)
{
    // The key is left out when it is empty, but the pair's dict is always written.
    MaybeWriteKey(key, parent);
    return WriteLongPairElement(value, parent);
}

int ReadLongEntry(const std::string& key, const TiXmlElement* keyElement, VTXLong& member)
{
    return ReadValueEntry(key, keyElement, member, "integer", ReadIntegerElement);
}

int ReadFloatEntry(const std::string& key, const TiXmlElement* keyElement, float& member)
{
    return ReadValueEntry(key, keyElement, member, "real", ReadFloatElement);
}

int ReadDoubleEntry(const std::string& key, const TiXmlElement* keyElement, double& member)
{
    return ReadValueEntry(key, keyElement, member, "real", ReadDoubleElement);
}

int ReadStringEntry(const std::string& key, const TiXmlElement* keyElement, std::string& member)
{
    return ReadValueEntry(key, keyElement, member, "string", ElementText);
}

int ReadTriboolEntry(const std::string& key, const TiXmlElement* keyElement, boost::logic::tribool& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    const TiXmlElement* v = RequireSibling(keyElement);
    // Only <true/> and <false/> are accepted; any other element leaves the member as it was.
    if (!IsNamed(v, "true") && !IsNamed(v, "false"))
        return kVTXKeyWithoutValue;
    member = ReadTriboolElement(v);
    return 0;
}

int ReadObjectEntry(const std::string& key, const TiXmlElement* keyElement, CVTXSerializablePtr& member,
                    VTXCreator creator)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    // An existing object is kept and read into, so holders of that pointer see the new values; one
    // is created only when the member is null.
    if (!member)
        member.reset(creator());
    member->getDictionary()->ReadDict(RequireDict(keyElement));
    return 0;
}

int ReadDataEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<char>& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    const TiXmlElement* v = RequireSibling(keyElement);
    // Unlike the other value readers, a differently named element clears the member.
    if (!IsNamed(v, "data")) {
        member.clear();
        return kVTXKeyWithoutValue;
    }
    member = ReadDataElement(v);
    return 0;
}

int ReadDateEntry(const std::string& key, const TiXmlElement* keyElement, std::string& member)
{
    return ReadValueEntry(key, keyElement, member, "date", ReadDateElement);
}

int ReadDictionaryEntry(const std::string& key, const TiXmlElement* keyElement, CVTXDictionary& dictionary)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    // RequireDict throws when no dict follows the key.
    dictionary.ReadDict(RequireDict(keyElement));
    return 0;
}

int ReadLongArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<VTXLong>& member)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadLongArrayElement(a, member); });
}

int ReadFloatArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<float>& member)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadFloatArrayElement(a, member); });
}

int ReadDoubleArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<double>& member)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadDoubleArrayElement(a, member); });
}

int ReadStringArrayEntry(const std::string& key, const TiXmlElement* keyElement, std::vector<std::string>& member)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadStringArrayElement(a, member); });
}

int ReadTriboolArrayEntry(const std::string& key, const TiXmlElement* keyElement,
                          std::vector<boost::logic::tribool>& member)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadTriboolArrayElement(a, member); });
}

int ReadObjectArrayEntry(const std::string& key, const TiXmlElement* keyElement, VTXObjectList& member,
                         VTXCreator creator)
{
    return ReadArrayEntry(key, keyElement, [&](const TiXmlElement* a) { ReadObjectArrayElement(a, member, creator); });
}

int ReadLongToLongMapEntry(const std::string& key, const TiXmlElement* keyElement, std::map<VTXLong, VTXLong>& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    // Each key's text must parse as an integer, otherwise the read throws.
    ReadMapDict(keyElement, member, "integer", ParseLongOrFail, ReadIntegerElement);
    return 0;
}

int ReadLongToStringMapEntry(const std::string& key, const TiXmlElement* keyElement,
                             std::map<VTXLong, std::string>& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    ReadMapDict(keyElement, member, "string", ParseLongOrFail, ElementText);
    return 0;
}

int ReadStringToLongMapEntry(const std::string& key, const TiXmlElement* keyElement,
                             std::map<std::string, VTXLong>& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    ReadMapDict(keyElement, member, "integer", [](const std::string& s) { return s; }, ReadIntegerElement);
    return 0;
}

int ReadStringToStringMapEntry(const std::string& key, const TiXmlElement* keyElement,
                               std::map<std::string, std::string>& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    ReadMapDict(keyElement, member, "string", [](const std::string& s) { return s; }, ElementText);
    return 0;
}

int ReadStringToObjectMapEntry(const std::string& key, const TiXmlElement* keyElement, VTXStringToObjectMap& member,
                               VTXCreator creator)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    const TiXmlElement* dict = RequireDict(keyElement);
    // The old objects are moved aside. Names found in the file reuse their old object, new names
    // get one from creator, and names missing from the file are dropped. A key with no dict after
    // it gets an object that is left unread.
    VTXStringToObjectMap aside;
    aside.swap(member);
    for (const TiXmlElement* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        const std::string name = KeyText(k);
        CVTXSerializablePtr& child = member[name];
        if (!child) {
            auto old = aside.find(name);
            if (old != aside.end() && old->second)
                child = old->second;
            else
                child.reset(creator());
        }
        if (const TiXmlElement* d = k->NextSiblingElement("dict"))
            child->getDictionary()->ReadDict(d);
    }
    return 0;
}

// For example, key "Item" matches "Item 012", giving 12, and also "Item12", since the space in the
// pattern matches any run of white space, including none. Text after the digits is ignored, and
// "Item" with no digits fails.
bool ScanNumberedKey(const std::string& key, const std::string& text, VTXLong& number)
{
    // Same matching as sscanf with the pattern "<key> %d".
    const std::string pattern = key + " ";
    std::size_t t = 0;
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (char p : pattern) {
        if (isSpace(p)) {
            while (t < text.size() && isSpace(text[t]))
                ++t;
        } else {
            if (t >= text.size() || text[t] != p)
                return false;
            ++t;
        }
    }
    while (t < text.size() && isSpace(text[t]))
        ++t;
    bool negative = false;
    if (t < text.size() && (text[t] == '+' || text[t] == '-'))
        negative = text[t++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (t < text.size() && text[t] >= '0' && text[t] <= '9') {
        value = value * 10 + (text[t++] - '0');
        // Stopping past 2^31 keeps a long run of digits from overflowing; the sign and the VTXLong
        // range are checked afterwards.
        if (value > std::int64_t(1) << 31)
            return false;
        ++digits;
    }
    if (!digits)
        return false;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<VTXLong>::max() || value < std::numeric_limits<VTXLong>::min())
        return false;
    number = static_cast<VTXLong>(value);
    return true;
}

int ReadNumberedObjectsEntry(const std::string& key, const TiXmlElement* keyElement, VTXLongToObjectMap& member,
                             VTXCreator creator)
{
    // All keys of the enclosing dict are scanned, not only the given key element. Without an
    // element parent the member is left as it was.
    const TiXmlNode* dictNode = keyElement->Parent();
    const TiXmlElement* dict = dictNode ? dictNode->ToElement() : nullptr;
    if (!dict)
        return 1;
    // As with the string-keyed object map, objects are reused by number, new numbers are created,
    // and numbers absent from the dict are dropped.
    VTXLongToObjectMap aside;
    aside.swap(member);
    for (const TiXmlElement* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        VTXLong number;
        if (!ScanNumberedKey(key, ElementText(k), number))
            continue;
        CVTXSerializablePtr& child = member[number];
        if (!child) {
            auto old = aside.find(number);
            if (old != aside.end() && old->second)
                child = old->second;
            else
                child.reset(creator());
        }
        if (const TiXmlElement* d = k->NextSiblingElement("dict"))
            child->getDictionary()->ReadDict(d);
    }
    // The result is 1 on every path, the same value as for a key that does not match.
    return 1;
}

int ReadLongPairEntry(const std::string& key, const TiXmlElement* keyElement, VTXLongPair& member)
{
    if (!KeyMatches(key, keyElement))
        return 1;
    // ReadLongPairElement sets both values, or only the second for an empty dict, and it throws on
    // a key without an integer.
    ReadLongPairElement(RequireDict(keyElement), member);
    return 0;
}

}  // namespace Veltrix

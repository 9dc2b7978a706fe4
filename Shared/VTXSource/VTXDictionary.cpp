#include "VTXDictionary.h"
#include "VTXPlistFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <tinyxml.h>

#include "VTXFileUtils.h"
#include "VTXSerializableClass.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

const char kFileHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

thread_local std::uint64_t tl_readPass = 0;
thread_local std::uint64_t tl_readPassCounter = 0;

struct ReadPassScope {
    std::uint64_t previous;
    ReadPassScope() : previous(tl_readPass) { tl_readPass = ++tl_readPassCounter; }
    ~ReadPassScope() { tl_readPass = previous; }
};

std::mutex& SecretKeysMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::string>& SecretKeys()
{
    static std::set<std::string> keys;
    return keys;
}

// Masks the value that follows `keyTag` when it is a string element written
// with the given tags.
void MaskAfter(std::string& text, const std::string& keyTag, const std::string& open, const std::string& close)
{
    std::size_t pos = 0;
    while ((pos = text.find(keyTag, pos)) != std::string::npos) {
        pos += keyTag.size();
        if (text.compare(pos, open.size(), open) != 0)
            continue;
        const std::size_t start = pos + open.size();
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos) {
            text.replace(start, std::string::npos, "********");
            return;
        }
        text.replace(start, end - start, "********");
    }
}

void ReportError(const char* message, const std::string& rawSubject)
{
    const std::string subject = MaskSecrets(rawSubject);
    // The error line has no line break of its own.
    std::fputs(message, stderr);
    std::fwrite(subject.data(), 1, subject.size(), stderr);
    std::fflush(stderr);
}

// Escapes text as the plist forms need it. A literal "&" is always escaped, so a
// text that holds "&#x41;" survives a round trip unchanged.
// Bytes that are not UTF-8 become U+FFFD here, on the first save: the parser
// refuses such text, and in a value they would swallow the escape after them.
void AppendEscaped(std::string& out, const std::string& rawText)
{
    const std::string text = utf8util::ReplaceInvalidUtf8(rawText);
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (c < 32) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "&#x%02X;", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

// Prints nodes in the plist layout: one element per line with `indent` per
// level, text-only elements on one line, empty elements as "<name />".
class CVTXPlistPrinter : public TiXmlVisitor {
public:
    CVTXPlistPrinter(std::string& out, const char* indent, const char* lineBreak)
        : m_out(out), m_indent(indent), m_lineBreak(lineBreak)
    {
    }

    bool VisitEnter(const TiXmlDocument&) override { return true; }
    bool VisitExit(const TiXmlDocument&) override { return true; }

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override
    {
        Indent();
        m_out += '<';
        m_out += element.ValueStr();
        for (; attribute; attribute = attribute->Next()) {
            m_out += ' ';
            m_out += attribute->NameTStr();
            m_out += "=\"";
            AppendEscaped(m_out, attribute->ValueStr());
            m_out += '"';
        }
        const TiXmlNode* first = element.FirstChild();
        if (!first) {
            m_out += " />";
            LineBreak();
        } else {
            m_out += '>';
            const TiXmlText* text = first->ToText();
            if (text && element.LastChild() == first)
                m_simpleText = true;
            else
                LineBreak();
        }
        ++m_depth;
        return true;
    }

    bool VisitExit(const TiXmlElement& element) override
    {
        --m_depth;
        if (!element.FirstChild())
            return true;
        if (m_simpleText)
            m_simpleText = false;
        else
            Indent();
        m_out += "</";
        m_out += element.ValueStr();
        m_out += '>';
        LineBreak();
        return true;
    }

    bool Visit(const TiXmlDeclaration& declaration) override
    {
        Indent();
        m_out += "<?xml ";
        AppendDeclarationPart("version", declaration.Version());
        AppendDeclarationPart("encoding", declaration.Encoding());
        AppendDeclarationPart("standalone", declaration.Standalone());
        m_out += "?>";
        LineBreak();
        return true;
    }

    // CDATA sections are printed as escaped text: the parser makes them of
    // blank-only values, and a value has one written form whatever it came from.
    bool Visit(const TiXmlText& text) override
    {
        if (m_simpleText) {
            AppendEscaped(m_out, text.ValueStr());
        } else {
            Indent();
            AppendEscaped(m_out, text.ValueStr());
            LineBreak();
        }
        return true;
    }

    // Comments and unknown markup carry no record data; printed as they came
    // they could read back as something else.
    bool Visit(const TiXmlComment&) override { return true; }
    bool Visit(const TiXmlUnknown&) override { return true; }

private:
    void Indent()
    {
        for (int i = 0; i < m_depth; ++i)
            m_out += m_indent;
    }
    void LineBreak() { m_out += m_lineBreak; }
    void AppendDeclarationPart(const char* name, const char* value)
    {
        if (!value || !*value)
            return;
        m_out += name;
        m_out += "=\"";
        m_out += value;
        m_out += "\" ";
    }

    std::string& m_out;
    const char* m_indent;
    const char* m_lineBreak;
    int m_depth = 0;
    bool m_simpleText = false;
};

// White space as XML reads it.
bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Length of a character reference to a blank (tab, LF, CR, space) at `p`, or 0.
std::size_t BlankReferenceLength(const std::string& text, std::size_t p, char& blank)
{
    static const struct {
        const char* reference;
        char blank;
    } kReferences[] = {{"&#x09;", '\t'}, {"&#x0A;", '\n'}, {"&#x0D;", '\r'}, {"&#x20;", ' '}, {"&#x9;", '\t'},
                       {"&#xA;", '\n'},  {"&#xD;", '\r'},  {"&#9;", '\t'},   {"&#10;", '\n'}, {"&#13;", '\r'},
                       {"&#32;", ' '}};
    if (p >= text.size() || text[p] != '&')
        return 0;
    for (const auto& r : kReferences) {
        const std::size_t n = std::strlen(r.reference);
        if (text.compare(p, n, r.reference) == 0) {
            blank = r.blank;
            return n;
        }
    }
    return 0;
}

// The XML library drops text that is all white space; a string value or a map
// key made only of blanks is data, so such texts are handed to it as CDATA,
// which it keeps. Fills `out` and answers true only when something was changed,
// so that the usual text is not copied.
bool ProtectBlankElements(const std::string& text, const std::string& open, const std::string& close,
                          std::string& out)
{
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string::npos) {
        const std::size_t start = pos + open.size();
        std::string blanks;
        std::size_t i = start;
        while (i < text.size()) {
            const char c = text[i];
            char blank;
            if (IsXmlBlank(c)) {
                blanks += c;
                ++i;
            } else if (const std::size_t n = BlankReferenceLength(text, i, blank)) {
                blanks += blank;
                i += n;
            } else {
                break;
            }
        }
        // Only blanks up to the closing tag: the two tags surely belong
        // together. Otherwise the search goes on inside, so that a blank value
        // nested in malformed text is kept as well.
        if (!blanks.empty() && text.compare(i, close.size(), close) == 0) {
            if (copied == 0)
                out.clear();
            out.append(text, copied, start - copied);
            out += "<![CDATA[" + blanks + "]]>";
            copied = i;
            pos = i + close.size();
        } else {
            pos = start;
        }
    }
    if (copied == 0)
        return false;
    out.append(text, copied, std::string::npos);
    return true;
}

// Whether a "<string>" or "<key>" is followed by a blank or a reference, the
// only places where ProtectBlankElements changes anything: usual text is then
// looked through once instead of once per element name.
bool MayHaveBlankElements(const std::string& text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        std::size_t open = 0;
        if (end - p > 8 && std::memcmp(p, "<string>", 8) == 0)
            open = 8;
        else if (end - p > 5 && std::memcmp(p, "<key>", 5) == 0)
            open = 5;
        if (open) {
            const char c = p[open];
            if (IsXmlBlank(c) || c == '&')
                return true;
        }
        ++p;
    }
    return false;
}

// The bytes of a regular file of at most kMaxPlistFileBytes. Opened without
// blocking, so that a FIFO is refused instead of waited for; a device, a
// socket or a file that grows past the limit while it is read is refused too.
std::string ReadBoundedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw CVTXPlistError("cannot open " + path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw CVTXPlistError("cannot read " + path);
    if (!S_ISREG(st.st_mode))
        throw CVTXPlistError("not a regular file: " + path);
    if (st.st_size > kMaxPlistFileBytes)
        throw CVTXPlistError("file too large: " + path);
    std::string data(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (true) {
        if (filled == data.size()) {
            if (data.size() > static_cast<std::size_t>(kMaxPlistFileBytes))
                throw CVTXPlistError("file too large: " + path);
            data.resize(std::min<std::size_t>(data.size() * 2, static_cast<std::size_t>(kMaxPlistFileBytes) + 1));
        }
        const ssize_t n = ::read(fd, &data[filled], data.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CVTXPlistError("cannot read " + path);
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    data.resize(filled);
    return data;
}

std::string ReadWholeFile(const std::string& path)
{
    if (!utf8util::IsValidUtf8(path))
        throw CVTXPlistError("path is not UTF-8");
    std::string data = ReadBoundedFile(path);
    // Line ends as the XML library's own file loader normalises them.
    if (std::memchr(data.data(), '\r', data.size()) == nullptr)
        return data;
    std::string normalised;
    normalised.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r') {
            normalised += '\n';
            if (i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else {
            normalised += data[i];
        }
    }
    return normalised;
}

// Writes through a temporary file in the same folder, flushed and renamed over
// the target, so a crash or a full disk never leaves a half-written file.
bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    std::string folder = ".";
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        folder = slash == 0 ? "/" : path.substr(0, slash);
    // Created with 0666 so the umask applies as for any new file; an existing
    // target keeps its permissions.
    static std::atomic<unsigned> counter{0};
    std::string tmpPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpPath = (folder == "/" ? std::string() : folder) + "/.plist-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)) + ".tmp";
        fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0)
        ok = false;
    if (ok && !WriteAll(fd, content.data(), content.size()))
        ok = false;
    if (ok && !SyncFileDescriptor(fd, tmpPath))
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    // The new name lives in the folder: synced after the rename.
    if (ok && !RenameDurably(tmpPath, path))
        ok = false;
    if (!ok)
        ::unlink(tmpPath.c_str());
    return ok;
}

const TiXmlElement* FirstChildElementOf(const TiXmlNode& node) { return node.FirstChildElement(); }

bool SameText(const TiXmlElement* a, const TiXmlElement* b) { return ElementText(a) == ElementText(b); }

const TiXmlElement* WalkAddress(const TiXmlNode& tree, const std::string& address)
{
    TiXmlDocument addressDoc;
    try {
        ParsePlistText(addressDoc, address, TIXML_ENCODING_UTF8);
    } catch (const CVTXPlistError&) {
        return nullptr;
    }
    const TiXmlElement* a = addressDoc.FirstChildElement();
    const TiXmlElement* t = FirstChildElementOf(tree);
    if (!a || !t)
        return nullptr;
    for (;;) {
        const TiXmlElement* next = a->FirstChildElement();
        bool down = next != nullptr;
        if (!next)
            next = a->NextSiblingElement();
        if (!next)
            break;
        a = next;
        const char* name = a->Value();
        t = down ? t->FirstChildElement(name) : t->NextSiblingElement(name);
        if (!t)
            return nullptr;
        const TiXmlElement* match = t;
        while (match && !SameText(a, match))
            match = match->NextSiblingElement(name);
        if (match)
            t = match;
    }
    if (t->ValueStr() == "key")
        return t->NextSiblingElement();
    return t;
}

}  // namespace

std::uint64_t CurrentReadPass() { return tl_readPass; }

void RegisterSecretKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(SecretKeysMutex());
    SecretKeys().insert(key);
}

std::string MaskSecrets(const std::string& text)
{
    std::set<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(SecretKeysMutex());
        keys = SecretKeys();
    }
    std::string out = text;
    for (const std::string& key : keys) {
        std::string escapedKey;
        AppendEscaped(escapedKey, key);
        // Raw one-line plist text.
        MaskAfter(out, "<key>" + escapedKey + "</key>", "<string>", "</string>");
        // Plist text that was itself escaped into a string value.
        std::string escapedTwice;
        AppendEscaped(escapedTwice, "<key>" + escapedKey + "</key>");
        MaskAfter(out, escapedTwice, "&lt;string&gt;", "&lt;/string&gt;");
    }
    return out;
}

std::string ShortEcho(const std::string& text, std::size_t prefixBytes)
{
    static const char kHex[] = "0123456789abcdef";
    const std::string masked = MaskSecrets(text);
    const std::size_t shown = std::min(prefixBytes, masked.size());
    std::string out = "\"";
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(masked[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += shown < masked.size() ? "\"... (" : "\" (";
    return out + std::to_string(text.size()) + " bytes)";
}

// ---------------------------------------------------------------- dictionary

void KeepPlistWhiteSpace()
{
    // Process-wide switch of the XML library; set once, before any parse.
    static const bool kept = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    (void)kept;
}

namespace {

// The nesting scan follows the XML library's own reading of markup: which
// "<" opens what, where a tag, value, comment or declaration ends, and where
// white space is skipped. Anything it cannot follow is refused.
class CNestingScan {
public:
    CNestingScan(const std::string& text, int encoding)
        : m_text(text.c_str()), m_end(m_text + std::strlen(m_text)), m_utf8(encoding == TIXML_ENCODING_UTF8),
          m_known(encoding != TIXML_ENCODING_UNKNOWN)
    {
    }

    bool Within(int limit)
    {
        const char* p = m_text;
        if (!m_known && Starts(p, "\xEF\xBB\xBF")) {
            m_utf8 = true;
            m_known = true;
        }
        int depth = 0;
        // Every plist read passes through here: markup is found with memchr
        // and told apart by its second character first.
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(m_end - p))))) {
            if (depth > 0 && p[1] == '/') {
                // The library checks the name; only the level matters here.
                --depth;
                p = Past(p, ">");
            } else if (p[1] == '/') {
                return false;  // a closing tag with nothing open
            } else if (p[1] == '?' && StartsNoCase(p, "<?xml")) {
                const bool topLevel = depth == 0;
                std::string encoding;
                if (!Declaration(p, encoding))
                    return false;
                if (topLevel && !m_known) {
                    m_known = true;
                    m_utf8 = encoding.empty() || StartsNoCase(encoding.c_str(), "UTF-8") ||
                             StartsNoCase(encoding.c_str(), "UTF8");
                }
            } else if (p[1] == '!' && Starts(p, "<!--")) {
                p = Past(p + 4, "-->");
            } else if (p[1] == '!' && Starts(p, "<![CDATA[")) {
                p = Past(p + 9, "]]>");
            } else if (IsNameStart(p[1])) {
                bool opens = false;
                if (!Tag(p, opens))
                    return false;
                if (opens && ++depth > limit)
                    return false;
            } else {
                // "<!DOCTYPE", "<?target" and other markup the library skips
                // up to the first ">".
                p = Past(p + 1, ">");
            }
        }
        return true;
    }

private:
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    static bool IsNameStart(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalpha(u) || c == '_';
    }
    static bool IsNameChar(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
    }
    static bool Starts(const char* p, const char* s) { return std::strncmp(p, s, std::strlen(s)) == 0; }
    static bool StartsNoCase(const char* p, const char* s)
    {
        for (; *s; ++p, ++s)
            if (!*p || std::tolower(static_cast<unsigned char>(*p)) != *s)
                return false;
        return true;
    }
    static bool StartsWithBom(const char* p)
    {
        return *p == '\xEF' &&
               (Starts(p, "\xEF\xBB\xBF") || Starts(p, "\xEF\xBF\xBE") || Starts(p, "\xEF\xBF\xBF"));
    }

    const char* Past(const char* p, const char* end) const
    {
        const char* at = end[1] == '\0' ? std::strchr(p, end[0]) : std::strstr(p, end);
        return at ? at + std::strlen(end) : m_end;
    }
    // In UTF-8 the library skips byte order marks as white space.
    const char* SkipSpace(const char* p) const
    {
        for (;;) {
            if (m_utf8 && StartsWithBom(p))
                p += 3;
            else if (*p && IsSpace(*p))
                ++p;
            else
                return p;
        }
    }
    static const char* Name(const char* p)
    {
        if (!IsNameStart(*p))
            return nullptr;
        while (*p && IsNameChar(*p))
            ++p;
        return p;
    }
    // name = value; nullptr where the library fails.
    const char* Attribute(const char* p, std::string* value = nullptr) const
    {
        p = Name(SkipSpace(p));
        if (!p)
            return nullptr;
        p = SkipSpace(p);
        if (*p != '=')
            return nullptr;
        p = SkipSpace(p + 1);
        if (*p == '"' || *p == '\'') {
            const char* close = std::strchr(p + 1, *p);
            if (!close)
                return nullptr;
            if (value)
                value->assign(p + 1, close);
            return close + 1;
        }
        const char* start = p;
        while (*p && !IsSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '"' || *p == '\'')
                return nullptr;
            ++p;
        }
        if (value)
            value->assign(start, p);
        return p;
    }
    // An element's start tag from "<": self-closing or opening.
    bool Tag(const char*& p, bool& opens) const
    {
        p = Name(SkipSpace(p + 1));
        while (p && *(p = SkipSpace(p))) {
            if (*p == '/') {
                if (p[1] != '>')
                    return false;
                p += 2;
                opens = false;
                return true;
            }
            if (*p == '>') {
                ++p;
                opens = true;
                return true;
            }
            p = Attribute(p);
        }
        return false;
    }
    // "<?xml ... >": the library reads the version, encoding and standalone
    // attributes with their quotes and skips any other word.
    bool Declaration(const char*& p, std::string& encoding) const
    {
        p += 5;
        while (p && *p) {
            if (*p == '>') {
                ++p;
                return true;
            }
            p = SkipSpace(p);
            const bool isEncoding = StartsNoCase(p, "encoding");
            if (isEncoding || StartsNoCase(p, "version") || StartsNoCase(p, "standalone")) {
                std::string value;
                p = Attribute(p, &value);
                // An escaped encoding name would have to be decoded first.
                if (isEncoding && (encoding = value).find('&') != std::string::npos)
                    return false;
            } else {
                while (*p && *p != '>' && !IsSpace(*p))
                    ++p;
            }
        }
        return false;
    }

    const char* m_text;
    const char* m_end;
    bool m_utf8;
    bool m_known;
};

}  // namespace

bool NestingWithinLimit(const std::string& text, int encoding, int limit)
{
    return CNestingScan(text, encoding).Within(limit);
}

void ParsePlistText(TiXmlDocument& doc, const std::string& text, int encoding)
{
    KeepPlistWhiteSpace();
    // The XML library reads past the end of a text that ends inside a UTF-8
    // sequence, and misreads escapes after a stray lead byte.
    if (!utf8util::IsValidUtf8(text))
        throw CVTXPlistError("text is not UTF-8");
    std::string strings, keys;
    const std::string* parsed = &text;
    if (MayHaveBlankElements(text)) {
        if (ProtectBlankElements(*parsed, "<string>", "</string>", strings))
            parsed = &strings;
        if (ProtectBlankElements(*parsed, "<key>", "</key>", keys))
            parsed = &keys;
    }
    // The XML library parses (and frees) nested elements by recursion.
    if (!NestingWithinLimit(*parsed, encoding))
        throw CVTXPlistError("elements nested too deeply");
    // Nothing reads the error's row and column; tracking them costs the parse
    // about a third of its time.
    doc.SetTabSize(0);
    doc.Parse(parsed->c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
    if (doc.Error())
        throw CVTXPlistError(doc.ErrorDesc());
}

CVTXDictionary::CVTXDictionary() { KeepPlistWhiteSpace(); }

CVTXDictionary::~CVTXDictionary() { RemoveAllAttributes(); }

void CVTXDictionary::AddAttribute(IVTXAttribute* attribute)
{
    if (attribute)
        m_attributes.push_back(attribute);
}

void CVTXDictionary::RemoveAttribute(const std::string& key)
{
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if ((*it)->GetName() == key) {
            delete *it;
            m_attributes.erase(it);
            m_cursor = 0;
            return;
        }
    }
}

void CVTXDictionary::RemoveAllAttributes()
{
    for (IVTXAttribute* a : m_attributes)
        delete a;
    m_attributes.clear();
    m_cursor = 0;
}

const std::vector<IVTXAttribute*>& CVTXDictionary::GetAttributes() const { return m_attributes; }

IVTXAttribute* CVTXDictionary::NextAttribute()
{
    if (m_cursor >= m_attributes.size())
        return nullptr;
    return m_attributes[m_cursor++];
}

void CVTXDictionary::ResetCursor() { m_cursor = 0; }

void CVTXDictionary::WriteDict(TiXmlNode* parent)
{
    TiXmlElement* dict = parent->LinkEndChild(new TiXmlElement("dict"))->ToElement();
    for (IVTXAttribute* a : m_attributes)
        a->Write(dict);
}

int CVTXDictionary::ReadDict(const TiXmlElement* dict)
{
    ReadPassScope pass;
    std::vector<IVTXAttribute*> working(m_attributes);
    int consumed = 0;
    // A key whose value is of another kind is struck off but not counted: the
    // member keeps nothing from it, so the text would not load again once saved.
    for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        for (auto it = working.begin(); it != working.end(); ++it) {
            const int result = (*it)->Read(key);
            if (result == 0 || result == kVTXKeyWithoutValue) {
                if (result == 0)
                    ++consumed;
                working.erase(it);
                break;
            }
        }
    }
    return consumed;
}

int CVTXDictionary::SaveToString(std::string& out)
{
    try {
        TiXmlDocument doc;
        WriteDict(&doc);
        std::string text;
        CVTXPlistPrinter printer(text, "", "");
        doc.Accept(&printer);
        out.swap(text);
        return 0;
    } catch (...) {
        ReportError("Error when serializing to the string: ", out);
        return 1;
    }
}

int CVTXDictionary::SaveToFileText(std::string& out)
{
    try {
        // Written straight under the plist element: a copy of a large tree
        // (the session caches) costs more than printing it.
        TiXmlElement plist("plist");
        plist.SetAttribute("version", "1.0");
        WriteDict(&plist);
        std::string content(kFileHeader);
        CVTXPlistPrinter printer(content, "    ", "\n");
        plist.Accept(&printer);
        out.swap(content);
        return 0;
    } catch (...) {
        return 1;
    }
}

int CVTXDictionary::SaveToFile(const std::string& path)
{
    try {
        utf8util::Utf8ToWide(path);
        std::string content;
        if (SaveToFileText(content) != 0)
            throw CVTXPlistError("not printed");
        return WriteFileAtomically(path, content) ? 0 : 1;
    } catch (...) {
        ReportError("Error when serializing to the file: ", path);
        return 1;
    }
}

int CVTXDictionary::LoadFromFile(const std::string& path)
{
    int consumed = 0;
    if (ReadFromFile(path, consumed) != 0)
        return 1;
    return (consumed > 0 || m_attributes.empty()) ? 0 : 1;
}

int CVTXDictionary::ReadFromFile(const std::string& path, int& consumed)
{
    consumed = 0;
    try {
        TiXmlDocument doc;
        ParsePlistText(doc, ReadWholeFile(path), TIXML_DEFAULT_ENCODING);
        const TiXmlElement* plist = doc.FirstChildElement("plist");
        const TiXmlElement* dict = plist ? plist->FirstChildElement("dict") : nullptr;
        if (!dict)
            throw CVTXPlistError("no plist dict");
        consumed = ReadDict(dict);
        return 0;
    } catch (...) {
        ReportError("Error when deserializing from the file: ", path);
        return 1;
    }
}

int CVTXDictionary::LoadFromString(const std::string& text)
{
    try {
        return ReadString(text);
    } catch (...) {
        ReportError("Error when deserializing from the String: ", text);
        return 1;
    }
}

int CVTXDictionary::LoadFromOutsideString(const std::string& text)
{
    try {
        return ReadString(text);
    } catch (...) {
        const std::string line = "Error when deserializing from the String: " + ShortEcho(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return 1;
    }
}

int CVTXDictionary::ReadString(const std::string& text)
{
    TiXmlDocument doc;
    ParsePlistText(doc, text, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* dict = doc.FirstChildElement();
    if (!dict)
        throw CVTXPlistError("no element");
    const int consumed = ReadDict(dict);
    return (consumed > 0 || m_attributes.empty()) ? 0 : 1;
}

// ------------------------------------------------------------ free functions

int CheckPlistFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return kPlistFileMissing;
    if (!S_ISREG(st.st_mode))
        return kPlistFileNotRegular;
    if (st.st_size > kMaxPlistFileBytes)
        return kPlistFileTooLarge;
    return kPlistFileReadable;
}

int WritePlistFile(const std::string& path, const TiXmlElement& dict)
{
    TiXmlElement plist("plist");
    plist.SetAttribute("version", "1.0");
    plist.InsertEndChild(dict);
    std::string content(kFileHeader);
    CVTXPlistPrinter printer(content, "    ", "\n");
    plist.Accept(&printer);
    return WriteFileAtomically(path, content) ? 0 : 1;
}

int XmlToString(const TiXmlNode& node, std::string& out)
{
    std::string text;
    CVTXPlistPrinter printer(text, "", "");
    if (!node.Accept(&printer))
        return 1;
    out.swap(text);
    return 0;
}

std::string XmlToIndentedString(const TiXmlNode& node)
{
    std::string text;
    CVTXPlistPrinter printer(text, "    ", "\n");
    node.Accept(&printer);
    return text;
}

int ExtractAddressedSubtree(const TiXmlNode& tree, const std::string& address, TiXmlElement& out)
{
    const TiXmlElement* found = WalkAddress(tree, address);
    if (!found)
        return 1;
    out = *found;
    return 0;
}

int ExtractAddressedSubtreeText(const TiXmlNode& tree, const std::string& address, std::string& out)
{
    const TiXmlElement* found = WalkAddress(tree, address);
    if (!found)
        return 1;
    return XmlToString(*found, out);
}

std::string StringFragment(const std::string& text) { return "<string>" + text + "</string>"; }

std::string IntegerFragment(VTXLong value) { return "<integer>" + FormatLong(value) + "</integer>"; }

std::string StringArrayFragment(const std::vector<std::string>& texts)
{
    std::string out = "<array>";
    for (const auto& t : texts)
        out += StringFragment(t);
    return out + "</array>";
}

std::string ObjectArrayFragment(const VTXObjectList& records)
{
    std::string out = "<array>";
    for (const auto& r : records) {
        std::string one;
        if (r && r->getDictionary()->SaveToString(one) == 0)
            out += one;
    }
    return out + "</array>";
}

namespace {

const TiXmlElement* ParseFragment(TiXmlDocument& doc, const std::string& text, const char* expected)
{
    try {
        ParsePlistText(doc, text, TIXML_ENCODING_UTF8);
    } catch (const CVTXPlistError&) {
        return nullptr;
    }
    const TiXmlElement* e = doc.FirstChildElement();
    return (e && e->ValueStr() == expected) ? e : nullptr;
}

}  // namespace

int ParseIntegerFragment(const std::string& text, VTXLong& out)
{
    TiXmlDocument doc;
    const TiXmlElement* e = ParseFragment(doc, text, "integer");
    if (!e)
        return 1;
    out = static_cast<VTXLong>(std::strtol(ElementText(e).c_str(), nullptr, 10));
    return 0;
}

int ParseStringFragment(const std::string& text, std::string& out)
{
    TiXmlDocument doc;
    const TiXmlElement* e = ParseFragment(doc, text, "string");
    if (!e)
        return 1;
    out = ElementText(e);
    return 0;
}

int ParseStringArrayFragment(const std::string& text, std::vector<std::string>& out)
{
    TiXmlDocument doc;
    const TiXmlElement* e = ParseFragment(doc, text, "array");
    if (!e)
        return 1;
    ReadStringArrayElement(e, out);
    return 0;
}

int ParseObjectArrayFragment(const std::string& text, VTXObjectList& out, VTXCreator creator)
{
    TiXmlDocument doc;
    const TiXmlElement* e = ParseFragment(doc, text, "array");
    if (!e)
        return 1;
    try {
        ReadObjectArrayElement(e, out, creator);
    } catch (const CVTXPlistError&) {
        return 1;
    }
    return 0;
}

}  // namespace Veltrix

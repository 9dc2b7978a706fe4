// The session facts of a main file without reading its program: the list of
// sessions needs four values, the program record is most of the file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "VTXBancoraSessionManager.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXPlistEncoding.h"
#include "VTXPlistFile.h"
#include "VTXProgramCfg.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// The bytes of a regular file within the plist layer's limit; false for
// anything the plist layer would have to judge itself.
bool ReadPlainFile(int folderFd, const std::string& path, std::string& out)
{
    const int fd = ::openat(folderFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kMaxPlistFileBytes;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        while (ok && filled < out.size()) {
            const ssize_t n = ::read(fd, &out[filled], out.size() - filled);
            if (n > 0)
                filled += static_cast<std::size_t>(n);
            else if (n == 0 || errno != EINTR)
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Plist text as this system writes it, checked the whole way through: a
// declaration, a document type, then elements with plain attributes and text
// that holds only the five named entities and character references. The
// span of the value element of the top-level "Properties" key is noted.
// Anything else (comments, sections, other markup, unbalanced or deep tags,
// other encodings) is left to the full parse.
class CPlainPlistScan {
public:
    explicit CPlainPlistScan(const std::string& text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool Run()
    {
        if (!Prolog())
            return false;
        const char* names[kDeepest];
        std::size_t lengths[kDeepest];
        const char* contents[kDeepest];  // where each open element's content begins
        bool parents[kDeepest];          // whether it has child elements
        int depth = 0;
        bool rootSeen = false;
        int plistChildren = 0;
        bool inTopDict = false;           // the plist's dict, its first child, is open
        bool propertiesKeyLast = false;   // the last top-level element was the "Properties" key
        const char* propertiesStart = nullptr;
        while (true) {
            const char* lt = static_cast<const char*>(std::memchr(m_p, '<', std::size_t(m_end - m_p)));
            if (!Text(m_p, lt ? lt : m_end, depth == 0))
                return false;
            if (!lt)
                break;
            const char* tag = lt;
            m_p = lt + 1;
            if (m_p < m_end && *m_p == '/') {
                const char* name = ++m_p;
                while (m_p < m_end && IsNameChar(*m_p))
                    ++m_p;
                if (depth == 0 || std::size_t(m_p - name) != lengths[depth - 1] ||
                    std::memcmp(name, names[depth - 1], lengths[depth - 1]) != 0)
                    return false;
                // Numbers are read wherever they are: one that does not read fails the whole load.
                if (!parents[depth - 1] && !NumberReads(name, lengths[depth - 1], contents[depth - 1], lt))
                    return false;
                while (m_p < m_end && IsBlank(*m_p))
                    ++m_p;
                if (m_p >= m_end || *m_p != '>')
                    return false;
                ++m_p;
                --depth;
                if (depth == 2 && propertiesStart) {
                    m_properties.assign(propertiesStart, m_p);
                    propertiesStart = nullptr;
                }
                if (depth == 1)
                    inTopDict = false;
                continue;
            }
            if (m_p >= m_end || !IsNameStart(*m_p))
                return false;
            const char* name = m_p;
            while (m_p < m_end && IsNameChar(*m_p))
                ++m_p;
            const std::size_t length = std::size_t(m_p - name);
            auto named = [&](const char* what) {
                return length == std::strlen(what) && std::memcmp(name, what, length) == 0;
            };
            bool closed = false;
            if (!Attributes(closed))
                return false;
            if (depth > 0)
                parents[depth - 1] = true;
            if (closed && !NumberReads(name, length, m_p, m_p))
                return false;
            if (depth == 0) {
                if (rootSeen || !named("plist") || closed)
                    return false;
                rootSeen = true;
            } else if (depth == 1) {
                if (plistChildren++ == 0) {
                    if (!named("dict") || closed)
                        return false;
                    inTopDict = true;
                }
            } else if (depth == 2 && inTopDict) {
                if (propertiesKeyLast) {
                    // The value after the first "Properties" key is its dict.
                    if (!named("dict"))
                        return false;
                    m_found = true;
                    if (closed)
                        m_properties.assign(tag, m_p);
                    else
                        propertiesStart = tag;
                }
                propertiesKeyLast = false;
                if (named("key") && !closed) {
                    const char* close = static_cast<const char*>(std::memchr(m_p, '<', std::size_t(m_end - m_p)));
                    if (!close)
                        return false;
                    // A key written with references might name the properties: the full parse decides.
                    if (std::memchr(m_p, '&', std::size_t(close - m_p)))
                        return false;
                    propertiesKeyLast = !m_found && close - m_p == 10 && std::memcmp(m_p, "Properties", 10) == 0;
                }
            }
            if (closed)
                continue;
            // Far deeper than anything written here; the full parse has its own limit.
            if (depth == kDeepest)
                return false;
            names[depth] = name;
            lengths[depth] = length;
            contents[depth] = m_p;
            parents[depth] = false;
            ++depth;
        }
        return rootSeen && depth == 0 && m_found && !m_properties.empty();
    }

    const std::string& Properties() const { return m_properties; }

private:
    static constexpr int kDeepest = 32;

    // The text of an integer or real element reads as the plist layer reads
    // it (as either width of real); other elements' texts are not numbers.
    static bool NumberReads(const char* name, std::size_t length, const char* from, const char* to)
    {
        const bool integer = length == 7 && std::memcmp(name, "integer", 7) == 0;
        const bool real = length == 4 && std::memcmp(name, "real", 4) == 0;
        if (!integer && !real)
            return true;
        const std::string text(from, to);
        if (text.find('&') != std::string::npos || text.find("INF") != std::string::npos)
            return false;
        VTXLong whole;
        float single;
        double twice;
        return integer ? ParseLongText(text, whole) : ParseFloatText(text, single) && ParseDoubleText(text, twice);
    }

    // "<?xml ... ?>" naming UTF-8 or no encoding (so the library reads
    // UTF-8), then an optional "<!DOCTYPE ...>" without an internal subset.
    bool Prolog()
    {
        while (m_p < m_end && IsBlank(*m_p))
            ++m_p;
        if (m_end - m_p < 5 || std::memcmp(m_p, "<?xml", 5) != 0)
            return false;
        const char* end = static_cast<const char*>(std::memchr(m_p, '>', std::size_t(m_end - m_p)));
        if (!end || end[-1] != '?')
            return false;
        // Only quoted name="value" pairs between "<?xml" and "?>".
        for (const char* c = m_p + 5; c < end - 1;) {
            const char* word = c;
            while (c < end - 1 && IsBlank(*c))
                ++c;
            if (c == end - 1)
                break;
            if (c == word || !IsNameStart(*c))
                return false;
            while (c < end - 1 && IsNameChar(*c))
                ++c;
            if (c + 1 >= end - 1 || *c != '=' || (c[1] != '"' && c[1] != '\''))
                return false;
            const char quote = c[1];
            c += 2;
            while (c < end - 1 && *c != quote && *c != '<' && *c != '&')
                ++c;
            if (c >= end - 1 || *c != quote)
                return false;
            ++c;
        }
        const std::string declaration(m_p, end);
        if (declaration.find("encoding") != std::string::npos &&
            declaration.find("encoding=\"UTF-8\"") == std::string::npos &&
            declaration.find("encoding='UTF-8'") == std::string::npos)
            return false;
        m_p = end + 1;
        while (m_p < m_end && IsBlank(*m_p))
            ++m_p;
        if (m_end - m_p >= 9 && std::memcmp(m_p, "<!DOCTYPE", 9) == 0) {
            end = static_cast<const char*>(std::memchr(m_p, '>', std::size_t(m_end - m_p)));
            if (!end || std::memchr(m_p, '[', std::size_t(end - m_p)) ||
                std::memchr(m_p + 1, '<', std::size_t(end - m_p - 1)))
                return false;
            m_p = end + 1;
        }
        return true;
    }

    // At most one attribute (the library refuses a repeated one) up to the
    // start tag's ">" or "/>".
    bool Attributes(bool& closed)
    {
        for (int count = 0;; ++count) {
            const char* before = m_p;
            while (m_p < m_end && IsBlank(*m_p))
                ++m_p;
            if (m_p >= m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            if (*m_p == '/') {
                if (m_p + 1 >= m_end || m_p[1] != '>')
                    return false;
                m_p += 2;
                closed = true;
                return true;
            }
            if (m_p == before || count > 0 || !IsNameStart(*m_p))
                return false;
            while (m_p < m_end && IsNameChar(*m_p))
                ++m_p;
            if (m_p >= m_end || *m_p != '=' || m_p + 1 >= m_end || (m_p[1] != '"' && m_p[1] != '\''))
                return false;
            const char quote = m_p[1];
            m_p += 2;
            const char* end = static_cast<const char*>(std::memchr(m_p, quote, std::size_t(m_end - m_p)));
            if (!end)
                return false;
            for (const char* c = m_p; c < end; ++c)
                if (*c == '<' || *c == '&' || *c == '>')
                    return false;
            m_p = end + 1;
        }
    }

    // Text between tags: blanks only outside the root; no ">" and only known
    // references elsewhere.
    bool Text(const char* from, const char* to, bool outside) const
    {
        for (const char* c = from; c < to; ++c) {
            if (outside) {
                if (!IsBlank(*c))
                    return false;
                continue;
            }
            if (*c == '>' || *c == '\0')
                return false;
            if (*c != '&')
                continue;
            const char* semi = static_cast<const char*>(std::memchr(c, ';', std::size_t(to - c)));
            if (!semi || semi - c > 10)
                return false;
            const std::string entity(c + 1, semi);
            if (entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" && entity != "apos") {
                if (entity.size() < 2 || entity[0] != '#')
                    return false;
                const bool hex = entity[1] == 'x';
                if (entity.size() < (hex ? 3u : 2u))
                    return false;
                for (std::size_t i = hex ? 2 : 1; i < entity.size(); ++i) {
                    const unsigned char d = static_cast<unsigned char>(entity[i]);
                    if (!(hex ? std::isxdigit(d) : std::isdigit(d)))
                        return false;
                }
            }
            c = semi;
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
    std::string m_properties;
    bool m_found = false;
};

}  // namespace

bool ReadSessionProperties(const std::string& path, CVTXSessionPropertiesCfg& properties)
{
    return ReadSessionProperties(AT_FDCWD, path, path, properties);
}

bool ReadSessionProperties(int folderFd, const std::string& pathInFolder, const std::string& path,
                           CVTXSessionPropertiesCfg& properties)
{
    std::string text;
    if (ReadPlainFile(folderFd, pathInFolder, text) && text.find('\r') == std::string::npos &&
        text.find('\0') == std::string::npos && utf8util::IsValidUtf8(text)) {
        CPlainPlistScan scan(text);
        if (scan.Run()) {
            try {
                TiXmlDocument doc;
                ParsePlistText(doc, scan.Properties(), TIXML_ENCODING_UTF8);
                properties.setDefaults();
                properties.getDictionary()->ReadDict(doc.FirstChildElement());
                return true;
            } catch (...) {
                // Read in full below, which reports what is wrong.
            }
        }
    }
    CVTXProgramCfg program;
    program.setDefaults();
    if (program.getDictionary()->LoadFromFile(path) != 0)
        return false;
    properties = program.Properties();
    return true;
}

}  // namespace Veltrix

/*
 * Thin wrappers over the platform layer plus a table-file reader. The registry reads fetch a typed
 * value from the platform store, check its kind and convert it to the caller's form. The
 * message-box calls translate integer icon and button kinds to platform enums and map the answer
 * back to an integer. The table reader validates a ten-word header and the exact file length
 * before it allocates anything, and it writes its outputs only once every read has succeeded.
 */
#include "VTXSystemHelpers.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "VTXPathHelpers.h"
#include "VTXPlatformMessageBox.h"
#include "VTXPlatformProcess.h"
#include "VTXPlatformRegistry.h"

namespace Veltrix {

using Platform::RegistryRoot;
using Platform::RegistryValue;
using Platform::RegistryValueKind;

namespace {

// The room for a text in bytes, as UTF-16 units plus the terminating zero: at most 259 units fit.
constexpr std::size_t kRegistryTextArea = 520;

bool ReadText(RegistryRoot root, const std::u16string& keyPath, const std::u16string& valueName,
              std::u16string& value)
{
    const RegistryValue v = Platform::ReadRegistryStoreValue(root, keyPath, valueName);
    // With 259 units, (259+1)*2 = 520 is accepted; with 260 units, 522 bytes are over the limit
    // and the call fails with value untouched.
    if (v.kind != RegistryValueKind::Text || (v.text.size() + 1) * 2 > kRegistryTextArea)
        return false;
    // When the text holds no zero, find gives npos and substr keeps the whole text.
    value = v.text.substr(0, v.text.find(u'\0'));
    return true;
}

}  // namespace

// The trailing flag is ignored; on false, value is left as it was.
bool ReadRegistryDword(const std::u16string& keyPath, const std::u16string& valueName, std::uint32_t& value, bool)
{
    const RegistryValue v = Platform::ReadRegistryStoreValue(RegistryRoot::LocalMachine, keyPath, valueName);
    if (v.kind != RegistryValueKind::Number32)
        return false;
    value = v.number;
    return true;
}

bool ReadRegistryString(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& value, bool)
{
    return ReadText(RegistryRoot::LocalMachine, keyPath, valueName, value);
}

bool ReadRegistryStringHKCU(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& value,
                            bool)
{
    return ReadText(RegistryRoot::CurrentUser, keyPath, valueName, value);
}

bool ReadRegistryValue(const std::u16string& keyPath, const std::u16string& valueName, void* buffer,
                       std::uint32_t& size, bool)
{
    const RegistryValue v = Platform::ReadRegistryStoreValue(RegistryRoot::CurrentUser, keyPath, valueName);
    std::vector<unsigned char> raw;
    switch (v.kind) {
    case RegistryValueKind::Text:
        // Each UTF-16 unit goes low byte first, so "A" becomes 41 00, and the two zero bytes after
        // the loop add the terminator.
        for (char16_t c : v.text) {
            raw.push_back(static_cast<unsigned char>(c & 0xFF));
            raw.push_back(static_cast<unsigned char>(c >> 8));
        }
        raw.push_back(0);
        raw.push_back(0);
        break;
    case RegistryValueKind::Number32:
        // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            raw.push_back(static_cast<unsigned char>((v.number >> (8 * i)) & 0xFF));
        break;
    case RegistryValueKind::Binary:
        raw = v.bytes;
        break;
    default:
        // Other kinds fail with size unchanged.
        return false;
    }
    if (raw.size() > 0xFFFFFFFFu)
        return false;
    const auto needed = static_cast<std::uint32_t>(raw.size());
    // A null buffer makes a size query: the caller learns the needed size from size and can call
    // again with a buffer that large.
    if (!buffer || needed > size) {
        size = needed;
        return false;
    }
    // An empty binary value copies nothing and still succeeds with size 0.
    if (!raw.empty())
        std::memcpy(buffer, raw.data(), raw.size());
    size = needed;
    return true;
}

bool WriteRegistryBinary(const std::u16string& keyPath, const std::u16string& valueName, const void* data,
                         std::uint32_t length, bool)
{
    // Null data is accepted only together with length 0, which stores an empty value.
    if (!data && length > 0)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return Platform::WriteVolatileRegistryBinary(keyPath, valueName,
                                                 std::vector<unsigned char>(bytes, bytes + length));
}

namespace {

// Shared by the message box and by MessageBoxIconFlags, so the two always agree on the icon for
// each kind.
Platform::MessageBoxIcon IconFor(int iconKind)
{
    switch (iconKind) {
    case 1:
        return Platform::MessageBoxIcon::Warning;
    case 2:
        return Platform::MessageBoxIcon::Critical;
    default:
        return Platform::MessageBoxIcon::Information;
    }
}

}  // namespace

int ShowMessageBox(void* owner, const std::string& caption, const std::string& text, int iconKind, int buttonKind)
{
    Platform::MessageBoxButtons buttons = Platform::MessageBoxButtons::Ok;
    if (buttonKind == 1)
        buttons = Platform::MessageBoxButtons::YesNo;
    else if (buttonKind == 2)
        buttons = Platform::MessageBoxButtons::OkCancel;
    // Any answer outside the four known ones gives 0.
    switch (Platform::GetMessageBoxBackend()->Show(owner, caption, text, IconFor(iconKind), buttons)) {
    case Platform::MessageBoxAnswer::Ok:
        return 1;
    case Platform::MessageBoxAnswer::Yes:
        return 2;
    case Platform::MessageBoxAnswer::No:
        return 3;
    case Platform::MessageBoxAnswer::Cancel:
        return 4;
    default:
        return 0;
    }
}

void ShowMessageBoxLines(void* owner, const std::string& caption, const std::vector<std::string>& lines, int iconKind)
{
    std::string text;
    // The last line gets a newline too; the box has only OK, and its answer is dropped.
    for (const auto& line : lines)
        text += line + "\n";
    ShowMessageBox(owner, caption, text, iconKind, 0);
}

// The number is the enum's own value, which is the back end's flag for that icon.
int MessageBoxIconFlags(int iconKind) { return static_cast<int>(IconFor(iconKind)); }

int ShutdownComputer() { return Platform::RequestPowerOff() ? 1 : 0; }

namespace {

// Largest size accepted in the header: every whole number up to it is exact in a float.
constexpr double kMaxHeaderSize = 16777216.0;

// Each of the four bytes is XORed with the key and the result is assembled little-endian; memcpy
// moves the bits into the float without breaking aliasing rules.
float Unscramble(const unsigned char* word)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = word[i] ^ kVTXScrambledTableKey;
    // Little-endian words.
    const std::uint32_t bits = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                               (std::uint32_t(b[3]) << 24);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// On a short read, out is not written at all, since conversion starts only after the whole block
// has arrived.
bool ReadWords(std::FILE* f, float* out, std::size_t count)
{
    std::vector<unsigned char> bytes(count * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Unscramble(&bytes[i * 4]);
    return true;
}

bool WholeSize(float value, std::uint64_t& out)
{
    if (!std::isfinite(value))
        return false;
    const double t = std::trunc(static_cast<double>(value));
    if (t < 0 || t > kMaxHeaderSize)
        return false;
    out = static_cast<std::uint64_t>(t);
    return true;
}

// Tables of no floats cost memory all the same; their count is bounded apart.
constexpr std::uint64_t kMaxEmptyTables = 1u << 20;

}  // namespace

bool ReadScrambledTables(const std::string& path, VTXLong& tableLength, VTXLong gridSizes[3],
                         std::vector<std::vector<float>>& tables)
{
    std::FILE* f = OpenFileUtf8(path, "rb");
    if (!f)
        return false;
    // Closes the file on every return path, including early failures.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    float header[10];
    if (!ReadWords(f, header, 10))
        return false;
    std::uint64_t n = 0, a = 0, b = 0, c = 0;
    if (!WholeSize(header[0], n) || !WholeSize(header[1], a) || !WholeSize(header[2], b) ||
        !WholeSize(header[3], c) || !std::isfinite(header[4]))
        return false;
    // Kinds other than 0 and 1 leave t at 0, so the file may hold the header alone.
    const double kind = std::trunc(static_cast<double>(header[4]));
    std::uint64_t t = 0;
    if (kind == 0) {
        // Each grid size can reach 2^24, so a*b*c can exceed 64 bits and must be checked.
        if (__builtin_mul_overflow(a, b, &t) || __builtin_mul_overflow(t, c, &t))
            return false;
        t += 1;
    } else if (kind == 1) {
        // Both factors are at most 2^24, so this product stays below 2^48.
        t = a * b;
    }
    std::uint64_t words = 0;
    // Two tables per grid entry: words = 2*t*n, capped so that (10+words)*4 still fits. For
    // example, n=4 and a=b=c=1 with kind 0 give t=2 and words=16, so the file must be exactly 104
    // bytes.
    if (__builtin_mul_overflow(t, n, &words) || __builtin_mul_overflow(words, std::uint64_t(2), &words) ||
        words > (UINT64_MAX / 4) - 10)
        return false;
    // With n = 0 the file length cannot bound t, yet 2t empty vectors would still be made, so t
    // gets its own limit.
    if (n == 0 && t > kMaxEmptyTables)
        return false;
    // The length must match the sizes before anything is allocated for them.
    struct stat st {};
    // The size comes from the open stream itself, and any length but the exact one rejects the
    // file before allocation.
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) != (10 + words) * 4)
        return false;

    std::vector<std::vector<float>> read(static_cast<std::size_t>(2 * t));
    for (auto& table : read) {
        table.resize(static_cast<std::size_t>(n));
        if (n > 0 && !ReadWords(f, table.data(), table.size()))
            return false;
    }
    // The outputs are written only here, after every table was read.
    tableLength = static_cast<VTXLong>(n);
    // For other kinds, gridSizes keeps its previous contents.
    if (kind == 0 || kind == 1) {
        gridSizes[0] = static_cast<VTXLong>(a);
        gridSizes[1] = static_cast<VTXLong>(b);
        gridSizes[2] = static_cast<VTXLong>(c);
    }
    tables = std::move(read);
    return true;
}

VTXLong MaxOfInts(const VTXLong* values, VTXLong count)
{
    // Null gives 0; otherwise the scan starts from the first element, so {3, 9, 4} with count 3
    // gives 9.
    if (!values)
        return 0;
    VTXLong best = values[0];
    for (VTXLong i = 1; i < count; ++i)
        if (values[i] > best)
            best = values[i];
    return best;
}

std::int64_t GridTableCount(VTXLong a, VTXLong b, VTXLong c)
{
    std::int64_t product = 0;
    // Product INT64_MAX is also rejected, because adding 1 would overflow. On overflow the result
    // saturates: INT64_MIN when an odd number of factors are negative, INT64_MAX otherwise. For
    // example, 2, 2, 2 gives 9.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b), &product) ||
        __builtin_mul_overflow(product, static_cast<std::int64_t>(c), &product) || product == INT64_MAX)
        return ((a < 0) != (b < 0)) != (c < 0) ? INT64_MIN : INT64_MAX;
    return product + 1;
}

}  // namespace Veltrix

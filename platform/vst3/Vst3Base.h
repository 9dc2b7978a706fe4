#pragma once

// Basic VST3 binary types, FUnknown and the byte stream, declared so that the
// objects are call-compatible with any VST3 module built for Linux: same
// vtable order, result codes and 16-byte ids in the Linux (non-COM) byte order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vst3 {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using CString = const char8*;
using FIDString = const char8*;
using String128 = TChar[128];

using tresult = int32;
using TUID = int8[16];

// Result codes of VST3 on Linux (Windows uses COM HRESULTs instead).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// Byte k of an interface id written as four 32-bit words: Linux modules store
// every word most significant byte first.
constexpr int8 UidByte(uint32 word, int k)
{
    return static_cast<int8>(static_cast<uint8>((word >> (24 - 8 * k)) & 0xFFu));
}

#define KALX_VST3_UID(l1, l2, l3, l4)                                                                     \
    {                                                                                                     \
        ::vst3::UidByte(l1, 0), ::vst3::UidByte(l1, 1), ::vst3::UidByte(l1, 2), ::vst3::UidByte(l1, 3),   \
            ::vst3::UidByte(l2, 0), ::vst3::UidByte(l2, 1), ::vst3::UidByte(l2, 2), ::vst3::UidByte(l2, 3), \
            ::vst3::UidByte(l3, 0), ::vst3::UidByte(l3, 1), ::vst3::UidByte(l3, 2), ::vst3::UidByte(l3, 3), \
            ::vst3::UidByte(l4, 0), ::vst3::UidByte(l4, 1), ::vst3::UidByte(l4, 2), ::vst3::UidByte(l4, 3)  \
    }

// Declares the interface id of an interface class as its static member iid.
#define KALX_VST3_IID(l1, l2, l3, l4) static constexpr ::vst3::TUID iid = KALX_VST3_UID(l1, l2, l3, l4)

inline bool UidEqual(const TUID a, const TUID b)
{
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

// Methods are declared in the order of the published interface; none may be
// added, removed or reordered, and no destructor is declared (it would take a
// vtable slot).
class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    KALX_VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// Seek modes of IBStream::seek.
enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

class IBStream : public FUnknown {
public:
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult tell(int64* pos) = 0;

    KALX_VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    KALX_VST3_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// Holds one reference to a VST3 object and releases it when it goes.
template <class I>
class IPtr {
public:
    IPtr() = default;
    // Takes over a reference the caller already owns (a factory's or
    // queryInterface's result).
    static IPtr adopt(I* p)
    {
        IPtr r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static IPtr share(I* p)
    {
        if (p)
            p->addRef();
        return adopt(p);
    }
    IPtr(const IPtr& o) : m_p(o.m_p)
    {
        if (m_p)
            m_p->addRef();
    }
    IPtr(IPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    IPtr& operator=(IPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~IPtr() { reset(); }

    void reset()
    {
        if (I* p = std::exchange(m_p, nullptr))
            p->release();
    }
    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    I* m_p = nullptr;
};

// Asks an object for interface I; the answer carries its own reference.
template <class I>
IPtr<I> QueryInterface(FUnknown* unknown)
{
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(I::iid, &obj) != kResultOk || !obj)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// For queryInterface implementations: when iid names interface I, hands out
// self as I with an added reference.
template <class I, class Self>
bool AnswerInterface(Self* self, const TUID iid, void** obj)
{
    if (!UidEqual(iid, I::iid))
        return false;
    I* answer = self;
    answer->addRef();
    *obj = answer;
    return true;
}

// No C++ exception may cross a VST3 call: the caller is built apart and knows
// nothing of it. Runs f and gives its answer, or onError when it throws.
template <class F, class R = std::invoke_result_t<F&>>
R NoThrow(typename std::common_type<R>::type onError, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

// Number of UTF-16 units before the terminator.
inline std::size_t StringLength16(const char16* s)
{
    std::size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// Copies a UTF-16 text into a field of capacity units, cut to fit with its
// terminator.
inline void CopyString16(char16* dst, std::size_t capacity, const char16* src)
{
    if (!dst || capacity == 0)
        return;
    std::size_t n = 0;
    if (src)
        for (; n + 1 < capacity && src[n]; ++n)
            dst[n] = src[n];
    dst[n] = 0;
}

// Copies an 8-bit text into a fixed field, cut to fit with its terminator.
inline void CopyString8(char8* dst, std::size_t capacity, const char8* src)
{
    if (!dst || capacity == 0)
        return;
    std::size_t n = 0;
    if (src)
        for (; n + 1 < capacity && src[n]; ++n)
            dst[n] = src[n];
    dst[n] = 0;
}

// Widens an ASCII text (identifiers, fixed names) into a UTF-16 field.
inline void AsciiToString16(char16* dst, std::size_t capacity, const char8* src)
{
    if (!dst || capacity == 0)
        return;
    std::size_t n = 0;
    if (src)
        for (; n + 1 < capacity && src[n]; ++n)
            dst[n] = static_cast<char16>(static_cast<unsigned char>(src[n]));
    dst[n] = 0;
}

}  // namespace vst3

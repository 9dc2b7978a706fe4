#pragma once

// 16-byte ids as values: built from the four-word notation (Linux byte order)
// or from a GUID in the Windows memory layout (class ids written as GUIDs keep
// that layout on every platform), compared and shown as hex.

#include <string>

#include "Vst3Base.h"

namespace vst3 {

struct Uid {
    TUID data = {};

    // Four 32-bit words, each stored most significant byte first.
    static constexpr Uid FromWords(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
    {
        Uid u;
        const uint32 words[4] = {l1, l2, l3, l4};
        for (int w = 0; w < 4; ++w)
            for (int k = 0; k < 4; ++k)
                u.data[4 * w + k] = UidByte(words[w], k);
        return u;
    }

    // {data1-data2-data3-data4}: the first three groups little-endian, the
    // eight bytes of the rest in written order.
    static constexpr Uid FromGuid(uint32 data1, uint16 data2, uint16 data3, const uint8 (&data4)[8])
    {
        Uid u;
        for (int k = 0; k < 4; ++k)
            u.data[k] = static_cast<int8>(static_cast<uint8>(data1 >> (8 * k)));
        for (int k = 0; k < 2; ++k) {
            u.data[4 + k] = static_cast<int8>(static_cast<uint8>(data2 >> (8 * k)));
            u.data[6 + k] = static_cast<int8>(static_cast<uint8>(data3 >> (8 * k)));
        }
        for (int k = 0; k < 8; ++k)
            u.data[8 + k] = static_cast<int8>(data4[k]);
        return u;
    }

    static Uid FromTuid(const TUID id)
    {
        Uid u;
        std::memcpy(u.data, id, sizeof(TUID));
        return u;
    }

    // The 16 bytes in memory order as 32 upper-case hex digits.
    std::string ToHex() const
    {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string s;
        s.reserve(32);
        for (int8 c : data) {
            const auto b = static_cast<uint8>(c);
            s += kDigits[b >> 4];
            s += kDigits[b & 0x0F];
        }
        return s;
    }

    bool operator==(const Uid& o) const { return UidEqual(data, o.data); }
    bool operator!=(const Uid& o) const { return !(*this == o); }
};

}  // namespace vst3

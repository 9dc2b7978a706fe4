#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Veltrona {

// The one message of the device network. No virtual destructor: a message is
// always destroyed through its concrete type.
class IVTDMessage {
public:
    virtual std::uint8_t GetVersion() const = 0;
    virtual void SetVersion(std::uint8_t version) = 0;
    virtual std::size_t GetAddressSize() const = 0;
    virtual const std::vector<std::uint32_t>& GetAddress() const = 0;
    virtual void SetAddress(std::vector<std::uint32_t> address) = 0;
    virtual const std::vector<std::uint32_t>& GetExtraAddress() const = 0;
    virtual void SetExtraAddress(std::vector<std::uint32_t> address) = 0;
    virtual std::uint8_t GetCommand() const = 0;
    virtual void SetCommand(std::uint8_t command) = 0;
    virtual std::uint8_t GetValueType() const = 0;
    virtual void SetValueType(std::uint8_t valueType) = 0;
    virtual std::int32_t GetExtraValue1() const = 0;
    virtual void SetExtraValue1(std::int32_t value) = 0;
    virtual std::int32_t GetExtraValue2() const = 0;
    virtual void SetExtraValue2(std::int32_t value) = 0;
    virtual std::uint64_t GetPayloadSize() const = 0;
    virtual std::vector<std::uint8_t> GetPayload() const = 0;
    virtual void SetPayload(std::vector<std::uint8_t> payload) = 0;
    virtual std::vector<std::uint8_t> GetWireBytes() const = 0;
    virtual std::uint8_t* Serialize(std::uint64_t& length) const = 0;
    virtual void Deserialize(const char* text, std::uint64_t length) = 0;

protected:
    ~IVTDMessage() = default;
};

class VTDMessage final : public IVTDMessage {
public:
    // Words above this cannot be written as four hex digits.
    static constexpr std::uint32_t kMaxAddressWord = 0xFFFF;
    static constexpr std::size_t kMaxAddressWords = 255;

    VTDMessage() = default;
    VTDMessage(std::vector<std::uint32_t> address, std::uint8_t command, std::uint8_t valueType,
               std::vector<std::uint8_t> payload);

    std::uint8_t GetVersion() const override { return m_version; }
    void SetVersion(std::uint8_t version) override { m_version = version; }
    std::size_t GetAddressSize() const override { return m_address.size(); }
    const std::vector<std::uint32_t>& GetAddress() const override { return m_address; }
    void SetAddress(std::vector<std::uint32_t> address) override { m_address = std::move(address); }
    const std::vector<std::uint32_t>& GetExtraAddress() const override { return m_extraAddress; }
    void SetExtraAddress(std::vector<std::uint32_t> address) override { m_extraAddress = std::move(address); }
    std::uint8_t GetCommand() const override { return m_command; }
    void SetCommand(std::uint8_t command) override { m_command = command; }
    std::uint8_t GetValueType() const override { return m_valueType; }
    void SetValueType(std::uint8_t valueType) override { m_valueType = valueType; }
    std::int32_t GetExtraValue1() const override { return m_extraValue1; }
    void SetExtraValue1(std::int32_t value) override { m_extraValue1 = value; }
    std::int32_t GetExtraValue2() const override { return m_extraValue2; }
    void SetExtraValue2(std::int32_t value) override { m_extraValue2 = value; }
    std::uint64_t GetPayloadSize() const override { return m_payload.size(); }
    std::vector<std::uint8_t> GetPayload() const override { return m_payload; }
    void SetPayload(std::vector<std::uint8_t> payload) override { m_payload = std::move(payload); }

    // Empty when the message cannot be written (a word above 0xFFFF, more
    // than 255 words).
    std::vector<std::uint8_t> GetWireBytes() const override;
    // A malloc'ed buffer the caller frees; null with length 0 when the message
    // cannot be written.
    std::uint8_t* Serialize(std::uint64_t& length) const override;
    // A text that is not a whole, well-formed wire form leaves the message as it was.
    void Deserialize(const char* text, std::uint64_t length) override;

private:
    bool Writable() const;

    std::uint8_t m_version = 2;
    std::vector<std::uint32_t> m_address;
    std::vector<std::uint32_t> m_extraAddress;
    std::uint8_t m_command = 0;
    std::uint8_t m_valueType = 0;
    std::int32_t m_extraValue1 = 0;
    std::int32_t m_extraValue2 = 0;
    std::vector<std::uint8_t> m_payload;
};

}  // namespace Veltrona

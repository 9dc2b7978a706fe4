#pragma once

// Host-side VST3 objects that a plug-in asks for or is handed: the host
// application context, messages with their attribute lists, the unit handler,
// the plug frame and the in-memory stream that carries plug-in states.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Vst3Base.h"
#include "Vst3Controller.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"
#include "VTXVST3Object.h"

namespace Veltrix {

// Answers which plug-in interfaces the host calls: kResultTrue for those,
// else kResultFalse. Part of the host application object, which hands it out.
class CVTXVST3InterfaceSupport final : public vst3::IPlugInterfaceSupport {
public:
    explicit CVTXVST3InterfaceSupport(vst3::FUnknown& host) : m_host(host) {}

    // Its own interface; any other is the host's to answer.
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    vst3::tresult isPlugInterfaceSupported(const vst3::TUID iid) override;

private:
    vst3::FUnknown& m_host;
};

// The host application context, one static object for the whole program; its
// reference count is not kept. Plug-ins may also ask it which of their
// interfaces the host uses (IPlugInterfaceSupport).
class CVTXVST3Host final : public vst3::IHostApplication {
public:
    static CVTXVST3Host& Instance();

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }

    vst3::tresult getName(vst3::String128 name) override;
    // Makes a message, attribute list, event list (room for 1024 events),
    // parameter-changes list, value queue (parameter 0) or unit handler when
    // both ids name that interface; the caller owns the one reference.
    vst3::tresult createInstance(vst3::TUID cid, vst3::TUID iid, void** obj) override;

    const std::string& Name() const { return m_name; }

private:
    CVTXVST3Host() = default;

    static CVTXVST3Host s_instance;  // made at program start
    std::string m_name = "upDeck";
    CVTXVST3InterfaceSupport m_support{*this};
};

// The transport handed to a plug-in with each process call. This system has no
// tempo or musical time: the context carries the sample rate and the running
// position in samples (also as continuous time), and says it is playing.
class CVTXVST3Transport {
public:
    // Position 0 at that rate.
    void Reset(double sampleRate);
    // The context for the next block, then (after the block) its frames.
    vst3::ProcessContext* Context() { return &m_context; }
    void Advance(vst3::int32 frames);

private:
    vst3::ProcessContext m_context{};
};

// Attributes kept apart by kind, each kind keyed by attribute id.
class CVTXVST3AttributeList final : public CVTXVST3Object<vst3::IAttributeList> {
public:
    vst3::tresult setInt(AttrID id, vst3::int64 value) override;
    vst3::tresult getInt(AttrID id, vst3::int64& value) override;
    vst3::tresult setFloat(AttrID id, double value) override;
    vst3::tresult getFloat(AttrID id, double& value) override;
    vst3::tresult setString(AttrID id, const vst3::TChar* string) override;
    // Cut to fit with its terminator into sizeInBytes.
    vst3::tresult getString(AttrID id, vst3::TChar* string, vst3::uint32 sizeInBytes) override;
    vst3::tresult setBinary(AttrID id, const void* data, vst3::uint32 sizeInBytes) override;
    // Leaves the attribute in the list: a message is seen by more than one
    // reader (the controller first, then the host), and each must find it.
    // The bytes stay valid as long as the list, also when the id is set again.
    vst3::tresult getBinary(AttrID id, const void*& data, vst3::uint32& sizeInBytes) override;

private:
    using Bytes = std::vector<char>;

    std::map<std::string, vst3::int64> m_ints;
    std::map<std::string, double> m_floats;
    std::map<std::string, std::u16string> m_strings;
    std::map<std::string, std::unique_ptr<Bytes>> m_binaries;
    std::vector<std::unique_ptr<Bytes>> m_replaced;  // handed out earlier
};

class CVTXVST3Message final : public CVTXVST3Object<vst3::IMessage> {
public:
    ~CVTXVST3Message() override;

    vst3::FIDString getMessageID() override { return m_hasID ? m_id.c_str() : nullptr; }
    void setMessageID(vst3::FIDString id) override;
    // Made on the first call and owned by the message.
    vst3::IAttributeList* getAttributes() override;

private:
    std::string m_id;
    bool m_hasID = false;
    CVTXVST3AttributeList* m_attributes = nullptr;
};

// A "DataMessage" whose attribute "Attribute" holds the bytes of text (no
// terminating zero); null when it cannot be made.
vst3::IPtr<vst3::IMessage> MakeVST3DataMessage(const std::string& text);

class CVTXVST3UnitHandler final : public CVTXVST3Object<vst3::IUnitHandler> {
public:
    vst3::tresult notifyUnitSelection(vst3::UnitID) override { return vst3::kResultFalse; }
    vst3::tresult notifyProgramListChange(vst3::ProgramListID, vst3::int32) override { return vst3::kResultFalse; }
};

// Editors keep the size they have.
class CVTXPlugFrame final : public CVTXVST3Object<vst3::IPlugFrame> {
public:
    vst3::tresult resizeView(vst3::IPlugView*, vst3::ViewRect*) override { return vst3::kResultFalse; }
};

// Bytes in memory with separate read and write positions, so a state written
// by a plug-in reads back from the start without a seek.
class CVTXStream final : public CVTXVST3Object<vst3::IBStream> {
public:
    CVTXStream() = default;
    explicit CVTXStream(std::vector<char> bytes) : m_bytes(std::move(bytes)) {}

    // kResultOk when at least one byte was read, else kResultFalse.
    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    // Moves both positions, kept within the bytes; answers the read position.
    vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult tell(vst3::int64* pos) override;

    const std::vector<char>& Bytes() const { return m_bytes; }

private:
    std::vector<char> m_bytes;
    std::size_t m_readPos = 0;
    std::size_t m_writePos = 0;
};

}  // namespace Veltrix

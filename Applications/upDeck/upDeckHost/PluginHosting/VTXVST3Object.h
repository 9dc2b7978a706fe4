#pragma once

// Reference counting and interface lookup shared by the host-side VST3
// objects: each implements one interface; the count is atomic and the object
// deletes itself when release brings it to 0.

#include <atomic>

#include "Vst3Base.h"

namespace Veltrix {

template <class I>
class CVTXVST3Object : public I {
public:
    explicit CVTXVST3Object(vst3::uint32 initialRefs = 1) : m_refs(initialRefs) {}
    CVTXVST3Object(const CVTXVST3Object&) = delete;
    CVTXVST3Object& operator=(const CVTXVST3Object&) = delete;
    virtual ~CVTXVST3Object() = default;

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override
    {
        if (!obj)
            return vst3::kInvalidArgument;
        if (iid && (vst3::UidEqual(iid, vst3::FUnknown::iid) || vst3::UidEqual(iid, I::iid))) {
            addRef();
            *obj = static_cast<I*>(this);
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    vst3::uint32 addRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    vst3::uint32 release() override
    {
        const vst3::uint32 n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0)
            delete this;
        return n;
    }

    vst3::uint32 RefCount() const { return m_refs.load(std::memory_order_acquire); }

private:
    std::atomic<vst3::uint32> m_refs;
};

}  // namespace Veltrix

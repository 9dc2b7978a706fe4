// A VST3 module with a chosen set of entry points, built once per variant:
// PROBE_MODULE_ENTRY and PROBE_INIT_DLL (1 succeeds, 0 fails, undefined: not
// exported) and PROBE_FACTORY (defined: exports an empty factory, or with
// PROBE_FACTORY_THROWS an entry that throws instead). Every entry call is
// appended to the file named by KALX_TEST_ENTRY_LOG.

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Vst3Factory.h"

using namespace vst3;

namespace {

[[maybe_unused]] void Log(const char* what)
{
    const char* path = std::getenv("KALX_TEST_ENTRY_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s ", what);
        std::fclose(f);
    }
}

}  // namespace

#ifdef PROBE_MODULE_ENTRY
KALX_VST3_EXPORT bool ModuleEntry(void* handle)
{
    // The handle must be this library's own.
    const bool own = handle && dlsym(handle, "ModuleEntry") == reinterpret_cast<void*>(&ModuleEntry);
    Log(own ? "ModuleEntry" : "ModuleEntry(foreign handle)");
    return PROBE_MODULE_ENTRY != 0;
}

KALX_VST3_EXPORT bool ModuleExit()
{
    Log("ModuleExit");
    return true;
}
#endif

#ifdef PROBE_INIT_DLL
KALX_VST3_EXPORT bool InitDll()
{
    Log("InitDll");
    return PROBE_INIT_DLL != 0;
}

KALX_VST3_EXPORT bool ExitDll()
{
    Log("ExitDll");
    return true;
}
#endif

#ifdef PROBE_FACTORY
namespace {

class EmptyFactory final : public IPluginFactory {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (AnswerInterface<FUnknown>(this, iid, obj) || AnswerInterface<IPluginFactory>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++m_refs; }
    uint32 release() override
    {
        const uint32 n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        CopyString8(info->vendor, PFactoryInfo::kNameSize, "Entry Probe");
        return kResultOk;
    }
    int32 countClasses() override { return 0; }
    tresult getClassInfo(int32, PClassInfo*) override { return kInvalidArgument; }
    tresult createInstance(FIDString, FIDString, void** obj) override
    {
        if (obj)
            *obj = nullptr;
        return kResultFalse;
    }

private:
    std::atomic<uint32> m_refs{1};
};

}  // namespace

KALX_VST3_EXPORT IPluginFactory* GetPluginFactory()
{
    Log("GetPluginFactory");
#ifdef PROBE_FACTORY_THROWS
    throw std::runtime_error("no factory");
#else
    return new (std::nothrow) EmptyFactory;
#endif
}
#endif

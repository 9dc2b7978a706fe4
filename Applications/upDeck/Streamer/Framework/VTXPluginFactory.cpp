/*
 * Holds the library's class list, registered in order by VTXCreatePluginFactory, and answers the
 * host's IPluginFactory2 queries from it, by index or by class id. One factory per library is kept
 * in g_factory: VTXGetPluginFactory hands it out with an added reference. When the last release
 * deletes it, the destructor clears the pointer, so the next call makes a new factory.
 * createInstance calls the registered creation function and answers with the interface the host
 * asked for.
 */
#include "VTXPluginFactory.h"

#include <cstring>
#include <new>

namespace Veltrix {

using namespace vst3;

namespace {

// The library's factory; cleared when the factory goes.
CVTXPluginFactory* g_factory = nullptr;

PClassInfo2 ClassInfo(const Uid& cid, const char* category, const char* name, uint32 flags,
                      const char* subCategories, const char* version)
{
    // Zeroed first so every unused field and string tail is zero; the vendor stays empty.
    PClassInfo2 info;
    std::memset(&info, 0, sizeof info);
    // The class id is copied byte for byte as a 16-byte TUID.
    std::memcpy(info.cid, cid.data, sizeof(TUID));
    info.cardinality = PClassInfo::kManyInstances;
    CopyString8(info.category, PClassInfo2::kCategorySize, category);
    CopyString8(info.name, PClassInfo2::kNameSize, name);
    info.classFlags = flags;
    CopyString8(info.subCategories, PClassInfo2::kSubCategoriesSize, subCategories);
    // An empty vendor: the factory's applies.
    CopyString8(info.version, PClassInfo2::kVersionSize, version);
    CopyString8(info.sdkVersion, PClassInfo2::kVersionSize, kVTXPluginSdkVersion);
    return info;
}

}  // namespace

CVTXPluginFactory::CVTXPluginFactory(const PFactoryInfo& info) : m_info(info) {}

CVTXPluginFactory::~CVTXPluginFactory()
{
    // Only the factory g_factory points at clears it; another factory made directly by
    // VTXCreatePluginFactory leaves it alone.
    if (g_factory == this)
        g_factory = nullptr;
}

void CVTXPluginFactory::RegisterClass(const PClassInfo2& info, CreateFunction create)
{
    m_classes.push_back({info, create});
}

tresult CVTXPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    if (!UidEqual(iid, FUnknown::iid) && !UidEqual(iid, IPluginFactory::iid) && !UidEqual(iid, IPluginFactory2::iid))
        return kNoInterface;
    // One pointer serves all three ids because IPluginFactory2 derives from IPluginFactory and
    // FUnknown.
    addRef();
    *obj = static_cast<IPluginFactory2*>(this);
    return kResultOk;
}

uint32 CVTXPluginFactory::addRef()
{
    // fetch_add returns the old count, so adding 1 gives the new count; relaxed order is enough
    // for an increment.
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 CVTXPluginFactory::release()
{
    // acq_rel makes the other holders' writes visible before the delete; n is a local, so
    // returning it after delete is valid.
    const uint32 n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

tresult CVTXPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = m_info;
    return kResultOk;
}

tresult CVTXPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (!info)
        return kInvalidArgument;
    // Negative indexes are rejected before the size_t cast, which would otherwise turn them into
    // huge values.
    if (index < 0 || std::size_t(index) >= m_classes.size())
        return kInvalidArgument;
    const PClassInfo2& c = m_classes[std::size_t(index)].info;
    // Only the PClassInfo fields are copied out of the stored PClassInfo2.
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    std::memcpy(info->name, c.name, sizeof info->name);
    return kResultOk;
}

tresult CVTXPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (!info)
        return kInvalidArgument;
    if (index < 0 || std::size_t(index) >= m_classes.size())
        return kInvalidArgument;
    *info = m_classes[std::size_t(index)].info;
    return kResultOk;
}

tresult CVTXPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!cid || !iid || !obj)
        return kInvalidArgument;
    *obj = nullptr;
    // The creation functions are the plug-ins' code: nothing they throw may
    // reach the host.
    try {
        for (const Class& c : m_classes) {
            if (!UidEqual(cid, c.info.cid))
                continue;
            // A missing creation function is answered like an object that could not be made.
            FUnknown* made = c.create ? c.create() : nullptr;
            if (!made)
                return kOutOfMemory;
            const tresult result = made->queryInterface(iid, obj);
            // The creation function's reference is dropped here; on success the reference from
            // queryInterface keeps the object alive.
            made->release();
            return result;
        }
    } catch (...) {
        *obj = nullptr;
        return kInternalError;
    }
    // No registered class has this id.
    return kResultFalse;
}

CVTXPluginFactory* VTXCreatePluginFactory(const sVTXPluginEntryDesc& desc)
{
    if (!desc.library)
        return nullptr;
    PFactoryInfo info;
    std::memset(&info, 0, sizeof info);
    CopyString8(info.vendor, PFactoryInfo::kNameSize, kVTXPluginVendor);
    info.flags = PFactoryInfo::kUnicode;
    // nothrow: a failed allocation yields null instead of an exception.
    auto* factory = new (std::nothrow) CVTXPluginFactory(info);
    if (!factory)
        return nullptr;
    const sVTXPluginLibraryInfo& lib = *desc.library;
    // Registration order fixes the indexes: processor 0, controller 1. The controller gets no
    // flags and no subcategories.
    factory->RegisterClass(ClassInfo(lib.processorCid, kVstAudioEffectClass, lib.processorName, kDistributable,
                                     lib.subCategories, lib.version),
                           desc.createProcessor);
    factory->RegisterClass(ClassInfo(lib.controllerCid, kVstComponentControllerClass, lib.controllerName, 0, "",
                                     lib.version),
                           desc.createController);
    return factory;
}

IPluginFactory* VTXGetPluginFactory(const sVTXPluginEntryDesc& desc)
{
    if (g_factory) {
        g_factory->addRef();
        return g_factory;
    }
    // On the first call, the caller gets the factory's initial reference; g_factory holds none of
    // its own.
    g_factory = VTXCreatePluginFactory(desc);
    return g_factory;
}

}  // namespace Veltrix

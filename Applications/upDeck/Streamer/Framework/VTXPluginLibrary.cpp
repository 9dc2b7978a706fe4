#include "VTXPluginLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace Veltrix {

namespace {

// Plain values only: the unload entry may run after the library's other
// statics are gone.
bool g_attached = false;
void* g_handle = nullptr;
QTranslator* g_translator = nullptr;
QCoreApplication* g_ownApplication = nullptr;
std::string g_folder;

// Arguments of an application object of our own. On the heap and never
// freed: they must outlive the object, also when a host unloads the library
// without telling it.
struct AppArguments {
    int argc = 1;
    char name[10] = "VTXPlugin";
    char* argv[2] = {name, nullptr};
};
AppArguments* g_arguments = nullptr;

}  // namespace

void VTXPluginLibraryAttach(void* moduleHandle)
{
    if (moduleHandle)
        g_handle = moduleHandle;
    if (g_attached)
        return;
    g_attached = true;

    const QLocale::Language language = QLocale::system().language();
    if (!g_translator)
        g_translator = new QTranslator;
    // A missing translation leaves the translator empty; not an error.
    if (language == QLocale::Czech)
        g_translator->load(QStringLiteral(":/Veltrix/solvane_cs.qm"));
    if (!QCoreApplication::instance()) {
        if (!g_arguments)
            g_arguments = new AppArguments;
        g_ownApplication = new QCoreApplication(g_arguments->argc, g_arguments->argv);
    }
    QCoreApplication::installTranslator(g_translator);

    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&VTXPluginLibraryAttach), &info) && info.dli_fname) {
        const std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        g_folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (!g_handle) {
            // The loader's handle of this library, without keeping a count.
            if (void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
                g_handle = self;
                dlclose(self);
            }
        }
    }
}

void VTXPluginLibraryDetach()
{
    if (!g_attached)
        return;
    g_attached = false;
    if (g_ownApplication) {
        delete g_translator;
        g_translator = nullptr;
        delete g_ownApplication;
        g_ownApplication = nullptr;
        delete g_arguments;
        g_arguments = nullptr;
        return;
    }
    // The host's application must not keep an object of an unloaded library.
    if (g_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(g_translator);
    delete g_translator;
    g_translator = nullptr;
}

void* VTXPluginModuleHandle()
{
    return g_handle;
}

const std::string& VTXPluginModuleFolder()
{
    return g_folder;
}

bool VTXPluginCreatedQtApplication()
{
    return g_ownApplication != nullptr;
}

}  // namespace Veltrix

/*
 * Keeps one process-wide message box back end behind a mutex and supplies a fallback that prints
 * to standard error. GetMessageBoxBackend creates the standard-error back end whenever none is
 * set, so setting null restores it on the next get.
 */
#include "VTXPlatformMessageBox.h"

#include <cstdio>
#include <mutex>

namespace Veltrix {
namespace Platform {

namespace {

std::mutex g_backendMutex;
std::shared_ptr<IVTXMessageBoxBackend> g_backend;

const char* IconWord(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Warning:
        return "Warning";
    case MessageBoxIcon::Critical:
        return "Error";
    default:
        return "Information";
    }
}

}  // namespace

MessageBoxAnswer CVTXStderrMessageBox::Show(void*, const std::string& caption, const std::string& text,
                                            MessageBoxIcon icon, MessageBoxButtons buttons)
{
    // Example: a Critical box captioned "Save" prints "[Error] Save: " followed by the text. The
    // flush makes the line appear at once.
    std::fprintf(stderr, "[%s] %s: %s\n", IconWord(icon), caption.c_str(), text.c_str());
    std::fflush(stderr);
    switch (buttons) {
    case MessageBoxButtons::YesNo:
        return MessageBoxAnswer::No;
    case MessageBoxButtons::OkCancel:
        return MessageBoxAnswer::Cancel;
    default:
        return MessageBoxAnswer::Ok;
    }
}

void SetMessageBoxBackend(std::shared_ptr<IVTXMessageBoxBackend> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<IVTXMessageBoxBackend> GetMessageBoxBackend()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    // Created under the lock, so concurrent first calls share one instance.
    if (!g_backend)
        g_backend = std::make_shared<CVTXStderrMessageBox>();
    return g_backend;
}

}  // namespace Platform
}  // namespace Veltrix

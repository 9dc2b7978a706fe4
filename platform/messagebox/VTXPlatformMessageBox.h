#pragma once

#include <memory>
#include <string>

namespace Veltrix {
namespace Platform {

// Icon values as the GUI toolkit numbers them.
enum class MessageBoxIcon { Information = 1, Warning = 2, Critical = 3 };
enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxAnswer { None, Ok, Yes, No, Cancel };

class IVTXMessageBoxBackend {
public:
    virtual ~IVTXMessageBoxBackend() = default;
    // `owner` is the GUI's parent window, or null. Texts are UTF-8.
    virtual MessageBoxAnswer Show(void* owner, const std::string& caption, const std::string& text,
                                  MessageBoxIcon icon, MessageBoxButtons buttons) = 0;
};

// Writes the box to standard error. Nobody can answer there, so a question
// gets the answer that changes nothing: No, or Cancel.
class CVTXStderrMessageBox : public IVTXMessageBoxBackend {
public:
    MessageBoxAnswer Show(void* owner, const std::string& caption, const std::string& text, MessageBoxIcon icon,
                          MessageBoxButtons buttons) override;
};

// A null back end restores the standard-error one.
void SetMessageBoxBackend(std::shared_ptr<IVTXMessageBoxBackend> backend);
std::shared_ptr<IVTXMessageBoxBackend> GetMessageBoxBackend();

}  // namespace Platform
}  // namespace Veltrix

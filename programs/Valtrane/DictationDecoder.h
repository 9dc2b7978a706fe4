#pragma once

// The decoding layer of the dictation converter: it opens a dictation file,
// tells what it knows of it and converts it into a WAV file, reporting the
// conversion through a sink. The program uses the FFmpeg-based layer; tests
// put a layer of their own in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Veltrix {

class CVTXDSSFileDescConfig;

// Failure codes a conversion may report (negative 32-bit values).
constexpr std::int32_t kDictationWrongPassword = static_cast<std::int32_t>(0x80042402u);
constexpr std::int32_t kDictationForeignVendor = static_cast<std::int32_t>(0x80042403u);
constexpr std::int32_t kDictationFailed = static_cast<std::int32_t>(0x80004005u);

// Receives one conversion's notifications: Begin, any number of Progress,
// then End or FileError.
class IVTXConversionSink {
public:
    virtual ~IVTXConversionSink() = default;
    virtual void Begin() = 0;
    virtual void Progress(std::uint32_t value) = 0;
    virtual void End() = 0;
    virtual void FileError(std::int32_t code) = 0;
};

// Licence vendors as files name them; 0 when the file does not say.
enum DictationVendor { kVendorUnknown = 0, kVendorOlympus = 1, kVendorPhilips = 2, kVendorGrundig = 3 };

// One opened dictation file.
class IVTXDictationFile {
public:
    virtual ~IVTXDictationFile() = default;
    virtual DictationVendor Vendor() = 0;
    // Fills what the file tells; what it cannot establish stays as it is.
    virtual void Describe(CVTXDSSFileDescConfig& description) = 0;
    // Writes the WAV file at `target`; returns when the conversion has ended,
    // the outcome having gone through the sink.
    virtual void Convert(const std::string& target, const std::string& password, IVTXConversionSink& sink) = 0;
};

class IVTXDictationDecoder {
public:
    virtual ~IVTXDictationDecoder() = default;
    // Null when the file cannot be opened by this layer.
    virtual std::unique_ptr<IVTXDictationFile> Open(const std::string& path) = 0;
};

using DictationDecoderFactory = std::function<std::unique_ptr<IVTXDictationDecoder>()>;
// Null when the layer cannot be set up.
std::unique_ptr<IVTXDictationDecoder> CreateDictationDecoder();
// Replaces the layer (tests); an empty factory restores the FFmpeg one.
void SetDictationDecoderFactory(DictationDecoderFactory factory);

std::unique_ptr<IVTXDictationDecoder> CreateFFmpegDictationDecoder();

}  // namespace Veltrix

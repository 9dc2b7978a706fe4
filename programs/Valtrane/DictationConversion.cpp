/*
 * Runs the dictation converter's command line. RunValtrane chooses by the arguments: one path
 * converts that file to a WAV beside it and reports in a message box, "analyze" prints the file's
 * description, and "convert" converts to a named target. ConvertDictation opens the source through
 * CreateDictationDecoder, converts it through a CProtocolSink that echoes each notification to the
 * output, judges success from the sink and the WAV file, then may write the description beside it.
 * LastConversionError holds the failure text shared by all of them.
 */
#include "DictationConversion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "DSSConfigs.h"
#include "DictationDecoder.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"
#include "VTXMessageBox.h"
#include "VTXSystemHelpers.h"

namespace Veltrix {

namespace {

// Words that may stand where "convert" expects the password; noDescFile also turns the description
// off wherever it appears in the arguments.
const char kNoDescFile[] = "noDescFile";
const char kPasswordFromStdin[] = "passwordFromStdin";

const char* VendorName(DictationVendor vendor)
{
    switch (vendor) {
    case kVendorOlympus:
        return "Olympus";
    case kVendorPhilips:
        return "Philips";
    case kVendorGrundig:
        return "Grundig";
    default:
        return "Unknown";
    }
}

// The reset keeps nothing from an earlier use; the vendor name goes in before Describe, which
// fills only what the file tells and so may leave it.
void DescribeOpenedFile(IVTXDictationFile& file, CVTXDSSFileDescConfig& description)
{
    description.resetToUnset();
    description.licenseID = VendorName(file.Vendor());
    file.Describe(description);
}

// Every notification is one line, flushed at once: the main program reads
// the progress while the conversion runs.
class CProtocolSink : public IVTXConversionSink {
public:
    explicit CProtocolSink(std::ostream& out) : m_out(out) {}
    void Begin() override { Line("Begin"); }
    void Progress(std::uint32_t value) override { Line("Progress: " + std::to_string(value)); }
    void End() override
    {
        Line("End");
        ended = true;
    }
    void FileError(std::int32_t failure) override
    {
        Line("FileError");
        code = failure;
    }

    // Read by ConvertDictation once Convert returns: ended turns true only on End, and code keeps
    // the value of the last FileError, 0 when none came.
    bool ended = false;
    std::int32_t code = 0;

private:
    void Line(const std::string& text) { m_out << text << std::endl; }
    std::ostream& m_out;
};

bool IsNonEmptyFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.size() > 0;
}

std::string FailureText(std::int32_t code)
{
    if (code == kDictationWrongPassword)
        return "Wrong Password";
    if (code == kDictationForeignVendor)
        return "Not an Olympus file";
    return "Code: " + std::to_string(code);
}

// Someone can answer a box: not told otherwise and a display to show it on.
bool PersonCanAnswer()
{
    if (IsNonInteractive())
        return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int ConvertSingleFile(int argc, char** argv)
{
    const std::string argument = argv[1];
    const QFileInfo info(QString::fromStdString(argument));
    const bool isDictation = info.isFile() && (info.suffix() == "dss" || info.suffix() == "ds2");
    // completeBaseName keeps inner dots, so "/d/a.b.dss" gives the target "/d/a.b.wav", in native
    // separators.
    const std::string target =
        QDir::toNativeSeparators(info.path() + "/" + info.completeBaseName() + ".wav").toStdString();
    // The conversion runs before any QApplication exists, with no password and with the
    // description written; a path that is not a .dss or .ds2 file is not converted at all.
    const bool converted = isDictation && ConvertDictation(argument, target, std::string(), true, std::cout);

    std::unique_ptr<QApplication> application;
    // The application, and with it the message boxes, is set up only when PersonCanAnswer says so.
    if (PersonCanAnswer()) {
        application.reset(new QApplication(argc, argv));
        InstallMessageBoxes();
    }
    if (converted) {
        ShowMessageBox(nullptr, "DSS/DS2 Conversion Succeeded",
                       "Successfully converted " + argument + " to " + target + ".", 0, 0);
        return 0;
    }
    // When the path was not a dictation, ConvertDictation never ran, so the text after the newline
    // is empty.
    ShowMessageBox(nullptr, "DSS/DS2 Conversion Failed",
                   "Could not convert " + argument + "." + "\n" + LastConversionError(), 2, 0);
    return -1;
}

}  // namespace

// One string for the whole process, made on first use; ConvertDictation clears it and sets it on
// failure, and the reference lets callers read or change it.
std::string& LastConversionError()
{
    static std::string text;
    return text;
}

std::string FormatDateTime(int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    // The year is padded to four places with blanks, the other fields to two with zeros, so month
    // 3 prints as "03".
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

std::vector<double> MarksToSeconds(const std::vector<std::uint32_t>& milliseconds)
{
    std::vector<double> seconds;
    // Marks equal to 0xFFFFFFFF are dropped, so later marks move up; 1500 becomes 1.5 seconds.
    for (const std::uint32_t mark : milliseconds)
        if (mark != 0xFFFFFFFFu)
            seconds.push_back(mark * 0.001);
    return seconds;
}

std::string DescribeDictation(const std::string& source)
{
    const std::unique_ptr<IVTXDictationDecoder> decoder = CreateDictationDecoder();
    if (!decoder)
        return "DSS initialization error.";
    const std::unique_ptr<IVTXDictationFile> file = decoder->Open(source);
    if (!file)
        return "Unsupported file format.";
    // Only a file that names another vendor is refused; most say nothing.
    const DictationVendor vendor = file->Vendor();
    if (vendor != kVendorUnknown && vendor != kVendorOlympus)
        return "Unsupported file license. Only Olympus DSS/DS2 files are supported at this moment.";
    CVTXDSSFileDescConfig description;
    DescribeOpenedFile(*file, description);
    std::string text;
    description.getDictionary()->SaveToString(text);
    return text;
}

bool ConvertDictation(const std::string& source, const std::string& target, const std::string& password,
                      bool writeDescription, std::ostream& out)
{
    LastConversionError().clear();
    const std::unique_ptr<IVTXDictationDecoder> decoder = CreateDictationDecoder();
    if (!decoder) {
        out << "ERROR! Initialize" << std::endl;
        return false;
    }
    const std::unique_ptr<IVTXDictationFile> file = decoder->Open(source);
    if (!file) {
        out << "ERROR! Open source file" << std::endl;
        return false;
    }
    CProtocolSink sink(out);
    // The outcome is read from the sink, not from a return value.
    file->Convert(target, password, sink);
    // A success needs the end of the conversion and the file it promised.
    if (sink.code < 0 || !sink.ended || !IsNonEmptyFile(target)) {
        // A negative FileError code is kept; a run that reported no failure yet never ended or
        // left no WAV is given kDictationFailed.
        LastConversionError() = FailureText(sink.code < 0 ? sink.code : kDictationFailed);
        out << "ERROR! " << LastConversionError() << std::flush;
        return false;
    }
    if (writeDescription) {
        CVTXDSSFileDescConfig description;
        DescribeOpenedFile(*file, description);
        WriteDictationDescription(description, target);
    }
    return true;
}

std::string DescriptionPathFor(const std::string& target)
{
    return ReplaceFileSuffix(QString::fromStdString(target), ".ntSingleFile").toStdString();
}

bool WriteDictationDescription(const CVTXDSSFileDescConfig& dictation, const std::string& target)
{
    CVTXExportedSessionDesc description;
    description.setDefaults();
    const QFileInfo wav(QString::fromStdString(target));
    // Only the WAV's file name is stored, so the description refers to the file beside it.
    description.files.push_back(wav.fileName().toStdString());
    if (dictation.numChannels == 1 || dictation.numChannels == 2)
        description.filesChannels.push_back(dictation.numChannels);

    CVTXSessionPropertiesCfg& properties = description.SessionProperties();
    properties.sessionName = wav.completeBaseName().toStdString();
    properties.author = dictation.authorID;
    // createdDateTime as FormatDateTime writes it splits at the first blank into "yyyy-mm-dd" and
    // "hh:mm:ss"; an empty value leaves date and time at their defaults.
    const std::string::size_type blank = dictation.createdDateTime.find(' ');
    if (blank != std::string::npos) {
        properties.date = dictation.createdDateTime.substr(0, blank);
        properties.time = dictation.createdDateTime.substr(blank + 1);
    }
    properties.upresneni = dictation.notes;

    CVTXAudioMarkersCfg& markers = description.Markers();
    // Markers are keyed from 0 but named from 1, and their times go back to milliseconds: the
    // first mark at 1.5 seconds becomes "Mark 01" at 1500.
    for (std::size_t i = 0; i < dictation.marksTimeSeconds.size(); ++i) {
        boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
        char name[32];
        std::snprintf(name, sizeof name, "Mark %02d", static_cast<int>(i + 1));
        marker->name = name;
        marker->time = dictation.marksTimeSeconds[i] * 1000.0;
        markers.markers[static_cast<VTXLong>(i)] = marker;
    }

    const std::string path = DescriptionPathFor(target);
    if (description.getDictionary()->SaveToFile(path) != 0) {
        std::fprintf(stderr, "Error when serializing to the file: %s\n", path.c_str());
        std::fflush(stderr);
        return false;
    }
    return true;
}

int RunValtrane(int argc, char** argv)
{
    // args leaves out the program name; none at all returns -1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return -1;
    if (args.size() == 1)
        return ConvertSingleFile(argc, argv);

    const std::string& word = args[0];
    const std::string& source = args[1];
    if (word == "analyze") {
        const std::string text = DescribeDictation(source);
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return 0;
    }
    if (word != "convert")
        return 1;
    const std::string target = args.size() > 2 ? args[2] : std::string();
    std::string password = args.size() > 3 ? args[3] : std::string();
    if (password == kNoDescFile) {
        password.clear();
    } else if (password == kPasswordFromStdin) {
        // The password never shows in the process list: one line on standard input.
        password.clear();
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    bool writeDescription = true;
    // Every argument is checked, so "convert a.dss b.wav pw noDescFile" keeps the password pw and
    // drops the description.
    for (const std::string& arg : args)
        if (arg == kNoDescFile)
            writeDescription = false;
    return ConvertDictation(source, target, password, writeDescription, std::cout) ? 0 : 1;
}

}  // namespace Veltrix

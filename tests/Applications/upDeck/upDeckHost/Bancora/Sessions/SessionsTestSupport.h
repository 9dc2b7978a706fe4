/*
 * Helpers for the session manager tests against the fake engine. Sent records one parameter change
 * so that gtest can compare and print it. The free functions make and read files on disk: raw
 * bytes, a silent W64 recording via libsndfile, a hash via sha256sum, and a plist parsed by Python
 * into JSON. ManagerTest wires a settings sandbox, the GUI side and a fake engine built on it, and
 * gives the engine a shared application configuration whose audio directory lies in a temporary
 * folder. Its helpers then lay out session and export folders and read back the error events the
 * engine received.
 */
#pragma once

// The session manager against the fake engine: a settings sandbox, the GUI
// side, the recording engine side holding an application configuration, and
// a working folder for the sessions.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>

#include "GuiFixtures.h"
#include "SessionsManagerDoubles.h"
#include "TempDir.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"

namespace Veltrix {
namespace SessionsTest {

// One parameter change as the engine received it.
struct Sent {
    std::string address;
    long long index;
    double value;
    // Values are compared with exact ==, so an expected value must be bit-identical to the one
    // sent, not merely close.
    bool operator==(const Sent& o) const { return address == o.address && index == o.index && value == o.value; }
};
inline std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    // Hexfloat prints every bit of the value, so two values that look equal in decimal still show
    // their difference in a failure message; the stream is then returned to default formatting.
    return out << s.address << " #" << s.index << " = " << std::hexfloat << s.value << std::defaultfloat;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the function returns; binary mode keeps the bytes untranslated.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A short 16-bit W64 recording of silence, as the recorder leaves one.
inline void WriteRecording(const std::string& path, int frames = 4800, int channels = 2)
{
    // SF_INFO starts zeroed; for writing, libsndfile takes channels, samplerate and format from
    // it.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = 48000;
    info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE in a void helper returns only from this function, so the calling test goes on
    // after the failure is recorded.
    ASSERT_NE(file, nullptr) << path;
    // With the defaults, 4800 frames times 2 channels gives 9600 zero samples, which is 0.1 s at
    // 48000 Hz.
    const std::vector<short> silence(std::size_t(frames * channels), 0);
    sf_writef_short(file, silence.data(), frames);
    sf_close(file);
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sha256sum prints the 64 hex digits of the hash, then the path; only the digits are kept.
inline std::string Sha256Of(const std::string& path) { return Tool("sha256sum", {path}).substr(0, 64); }

// A plist file (or, with `text`, a plist text) as Python's plist reader sees it.
inline QJsonObject ReadPlist(const std::string& pathOrText, bool text = false)
{
    // The script gets "t" or "f" as sys.argv[1] and the text or the path as sys.argv[2]; "t"
    // parses the argument itself, "f" reads the file.
    const std::string json =
        Tool(KALX_PYTHON, {"-c",
                           "import json, plistlib, sys\n"
                           "d = sys.argv[2].encode() if sys.argv[1] == 't' else open(sys.argv[2], 'rb').read()\n"
                           "print(json.dumps(plistlib.loads(d, fmt=plistlib.FMT_XML)))",
                           text ? "t" : "f", pathOrText});
    // Output that is not a JSON object yields an empty QJsonObject, so a failed parse shows up as
    // missing keys.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

class ManagerTest : public testing::Test {
protected:
    ManagerTest()
    {
        settings.SetEnv("username", "");
        settings.SetEnv("USER", "clerk");
        // The defaults are applied first, and the audio directory then points into the temporary
        // work folder with its %js% part left in the pattern.
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = work.path() + "/%js%";
        // The engine shares the same configuration object, so later changes made through app, such
        // as SetState, reach it without being assigned again.
        engine.config = app;
        SetState([](CVTXBancoraStateCfg& s) { s.roomName = "Sal 3"; });
    }

    // The master state as the engine stores it: defaults, then the changes.
    void SetState(const std::function<void(CVTXBancoraStateCfg&)>& edit)
    {
        // Each call starts again from the defaults, so edits from earlier calls do not carry over.
        CVTXBancoraStateCfg state;
        state.setDefaults();
        edit(state);
        StoreBancoraState(state, app->Preferences().ApplicationState());
    }
    // This leaves no stored state at all, unlike SetState with an empty edit, which stores the
    // defaults.
    void ClearState() { app->Preferences().ApplicationState().state.clear(); }

    // This is the work folder plus the room name that the constructor stores in the state.
    std::string Room() const { return work.path() + "/Sal 3"; }

    // A session folder with Audio, Export (unless left out) and its main file.
    std::string MakeSession(const std::string& parent, const std::string& name, const std::string& author = "Clerk",
                            bool withExport = true, const std::string& date = "2024-03-05",
                            const std::string& time = "09-30")
    {
        // For example, MakeSession(Room(), "A") makes Room()/A with Audio, Export, A.ntJednani and
        // Audio/A.w64.
        const std::string folder = parent + "/" + name;
        std::filesystem::create_directories(folder + "/Audio");
        if (withExport)
            std::filesystem::create_directories(folder + "/Export");
        WriteMainFile(folder + "/" + name + ".ntJednani", author, date, time);
        // The recording is 100 bytes of 'x', not readable audio; WriteRecording makes a real one
        // where it is needed.
        WriteFile(folder + "/Audio/" + name + ".w64", std::string(100, 'x'));
        return folder;
    }

    void WriteMainFile(const std::string& path, const std::string& author, const std::string& date = "2024-03-05",
                       const std::string& time = "09-30")
    {
        CVTXProgramCfg program;
        program.setDefaults();
        CVTXSessionPropertiesCfg& p = program.Properties();
        p.author = author;
        p.date = date;
        p.time = time;
        p.delkaJednani = 3600.5;
        // As in WriteRecording, a failed save ends only this helper, not the test.
        ASSERT_EQ(program.getDictionary()->SaveToFile(path), 0);
    }

    void MakeExport(const std::string& parent, const std::string& name, bool singleFile)
    {
        // The export folder holds name.ntMMono and, when singleFile is set, also a
        // name.ntSingleFile containing "<dict/>".
        const std::string folder = parent + "/" + name;
        std::filesystem::create_directories(folder);
        CVTXExportedSessionDesc description;
        description.setDefaults();
        description.SessionProperties().sessionName = "Session " + name;
        description.SessionProperties().author = "Exporter";
        description.SessionProperties().date = "2024-03-06";
        description.SessionProperties().time = "14-05";
        description.SessionProperties().delkaJednani = 60.0;
        ASSERT_EQ(description.getDictionary()->SaveToFile(folder + "/" + name + ".ntMMono"), 0);
        if (singleFile)
            WriteFile(folder + "/" + name + ".ntSingleFile", "<dict/>");
    }

    // The texts of the error events the GUI side sent, in order.
    std::vector<std::string> Errors() const
    {
        // Every error event's routing is checked with EXPECT, so a wrongly routed error fails the
        // test but its text is still listed.
        std::vector<std::string> out;
        for (const auto& m : engine.Messages())
            if (m.eventID == EventID::ErrorMEssage) {
                EXPECT_EQ(m.eventType, EventType::ApplicationEvent);
                EXPECT_EQ(m.address, kWholeConfigAddress);
                EXPECT_EQ(m.sender, "Session Manager");
                EXPECT_EQ(m.connection, kGUIConnection);
                out.push_back(static_cast<CVTXDataEvent<std::string>&>(*m.message).GetData());
            }
        return out;
    }

    // Members are built in declaration order: the sandbox comes first, and gui must precede engine
    // because the engine is constructed from it.
    GuiTest::CSettingsSandbox settings;
    GuiTest::CGuiSide gui;
    GuiTest::CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    TempDir work;
};

}  // namespace SessionsTest
}  // namespace Veltrix

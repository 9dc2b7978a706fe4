/*
 * Points the platform's machine settings store at small INI files and checks that the API token
 * and the certificate authority file are read from one fixed section. Both come back empty when
 * the key has no value, when the key sits under another section, or when the file is empty or
 * absent.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "VTXPlatformRegistry.h"
#include "VTXTranscriptionSettings.h"

using namespace Veltrix;

TEST(TranscriptionSettings, TokenAndAuthoritiesFromTheMachineStore)
{
    TempDir dir;
    struct Case {
        const char* content;
        std::string token;
        std::string caFile;
    } cases[] = {
        {"[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=transcription_token 0123\n"
         "TranscriptionCAFile=/etc/ssl/court.pem\n",
         "transcription_token 0123", "/etc/ssl/court.pem"},
        {"[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=\n", "", ""},
        {"[Software\\Veltrona\\Other]\nBeeyAPIToken=elsewhere\n", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, dir.Write("machine.ini", c.content));
        EXPECT_EQ(GetBeeyApiToken(), c.token) << c.content;
        EXPECT_EQ(GetTranscriptionCaFile(), c.caFile) << c.content;
    }
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, dir / "absent.ini");
    EXPECT_EQ(GetBeeyApiToken(), "");
    // Points the machine store at an empty path, so later tests do not read this test's files.
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, "");
}

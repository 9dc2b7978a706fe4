#pragma once

#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

// Settings of the streaming plug-in for one session. "BeeyAPItoken" is a
// secret: error lines show it masked, and what is stored with a session
// should be written with SaveToStringWithoutToken.
class CVTXAudioStreamerCfg : public CVTXRecord<CVTXAudioStreamerCfg> {
public:
    CVTXAudioStreamerCfg();
    CVTXAudioStreamerCfg(const CVTXAudioStreamerCfg&) = delete;
    CVTXAudioStreamerCfg& operator=(const CVTXAudioStreamerCfg& o);
    void mergeMembers(const CVTXAudioStreamerCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The one-line text without the token, for state kept in files (a session
    // program, preferences); the plug-in takes the token from the setting at
    // run time. This record is left as it is. 0 on success.
    int SaveToStringWithoutToken(std::string& out) const;

    std::string serverAddress;
    std::string serverPort;  // decimal text
    std::string apiToken;    // "BeeyAPItoken"
    std::string sessionName;
    std::string userIdentification;
    std::string workFolder;
    boost::logic::tribool enabled;
    std::vector<std::string> channelsNames;
    std::vector<std::string> projectIds;  // "BeeyProjectsIds"; the last one is the current project
};

// The payload of the messages between the main program and the streaming
// plug-in: texts and two codes whose meaning depends on the address.
class CVTXAudioStreamerCommunicationMsg : public CVTXRecord<CVTXAudioStreamerCommunicationMsg> {
public:
    CVTXAudioStreamerCommunicationMsg();
    CVTXAudioStreamerCommunicationMsg(const CVTXAudioStreamerCommunicationMsg&) = delete;
    CVTXAudioStreamerCommunicationMsg& operator=(const CVTXAudioStreamerCommunicationMsg& o);
    void mergeMembers(const CVTXAudioStreamerCommunicationMsg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::vector<std::string> messages;
    VTXLong iCode1;
    VTXLong iCode2;
};

}  // namespace Veltrix

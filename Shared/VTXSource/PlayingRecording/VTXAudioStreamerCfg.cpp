/*
 * Implements the settings record of the streaming plug-in and the record for the messages
 * exchanged with it. The token's key is registered as a secret key exactly once, both during
 * static initialisation and from each settings constructor. Each constructor first sets the
 * members to unset values and then binds them to dictionary keys by address, so the dictionary
 * reads and writes the fields in place. SaveToStringWithoutToken serializes a copy whose token has
 * been cleared and leaves the original untouched.
 */
#include "PlayingRecording/VTXAudioStreamerCfg.h"

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

// One constant serves both as the key passed to RegisterSecretKey and as the attribute key of
// apiToken, so the registered key and the stored key cannot drift apart.
const char* const kTokenKey = "BeeyAPItoken";

bool RegisterTokenKey()
{
    // The function-local static runs RegisterSecretKey only on the first call, however often this
    // function is called. The comma expression lets a void call initialise a bool, and C++ makes
    // that first initialisation thread-safe.
    static const bool done = (RegisterSecretKey(kTokenKey), true);
    return done;
}

// Texts that carry the token may pass through before any record is made.
[[maybe_unused]] const bool kTokenKeyRegistered = RegisterTokenKey();

}  // namespace

CVTXAudioStreamerCfg::CVTXAudioStreamerCfg()
{
    // Also called here because a record may be built during another file's static initialisation,
    // before kTokenKeyRegistered has been set. The static inside RegisterTokenKey still keeps
    // registration to once.
    RegisterTokenKey();
    resetToUnset();
    declareAttributes();
}

CVTXAudioStreamerCfg& CVTXAudioStreamerCfg::operator=(const CVTXAudioStreamerCfg& o)
{
    // Copies the nine values one field at a time. The dictionary and its bindings are not touched,
    // so they keep pointing at this record's own members.
    serverAddress = o.serverAddress;
    serverPort = o.serverPort;
    apiToken = o.apiToken;
    sessionName = o.sessionName;
    userIdentification = o.userIdentification;
    workFolder = o.workFolder;
    enabled = o.enabled;
    channelsNames = o.channelsNames;
    projectIds = o.projectIds;
    return *this;
}

void CVTXAudioStreamerCfg::mergeMembers(const CVTXAudioStreamerCfg& o)
{
    MergeMember(serverAddress, o.serverAddress);
    MergeMember(serverPort, o.serverPort);
    MergeMember(apiToken, o.apiToken);
    MergeMember(sessionName, o.sessionName);
    MergeMember(userIdentification, o.userIdentification);
    MergeMember(workFolder, o.workFolder);
    MergeMember(enabled, o.enabled);
    MergeMember(channelsNames, o.channelsNames);
    MergeMember(projectIds, o.projectIds);
}

void CVTXAudioStreamerCfg::resetToUnset()
{
    serverAddress.clear();
    serverPort.clear();
    apiToken.clear();
    sessionName.clear();
    userIdentification.clear();
    workFolder.clear();
    // Empty strings and lists, plus an indeterminate enabled, mark every field as unset.
    enabled = boost::logic::indeterminate;
    channelsNames.clear();
    projectIds.clear();
}

void CVTXAudioStreamerCfg::declareAttributes()
{
    // Each attribute stores the address of a member. These bindings are therefore valid only for
    // this object's lifetime.
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("ServerAddress", &serverAddress));
    d.AddAttribute(new CVTXAttribute<std::string>("ServerPort", &serverPort));
    // The token is stored under the registered secret key.
    d.AddAttribute(new CVTXAttribute<std::string>(kTokenKey, &apiToken));
    d.AddAttribute(new CVTXAttribute<std::string>("SessionName", &sessionName));
    d.AddAttribute(new CVTXAttribute<std::string>("UserIdentification", &userIdentification));
    d.AddAttribute(new CVTXAttribute<std::string>("WorkFolder", &workFolder));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Enabled", &enabled));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("ChannelsNames", &channelsNames));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("BeeyProjectsIds", &projectIds));
}

void CVTXAudioStreamerCfg::setDefaults()
{
    resetToUnset();
    // Only enabled receives a real default (false). All texts and lists stay empty, as
    // resetToUnset left them.
    enabled = false;
}

int CVTXAudioStreamerCfg::SaveToStringWithoutToken(std::string& out) const
{
    // A fully constructed record, so it has its own dictionary bound to its own members. Assigning
    // into it and clearing its token leaves *this unchanged, which is why the method can be const.
    CVTXAudioStreamerCfg copy;
    copy = *this;
    copy.apiToken.clear();
    // Returns whatever code SaveToString returns, unchanged.
    return copy.getDictionary()->SaveToString(out);
}

CVTXAudioStreamerCommunicationMsg::CVTXAudioStreamerCommunicationMsg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioStreamerCommunicationMsg& CVTXAudioStreamerCommunicationMsg::operator=(
    const CVTXAudioStreamerCommunicationMsg& o)
{
    messages = o.messages;
    iCode1 = o.iCode1;
    iCode2 = o.iCode2;
    return *this;
}

void CVTXAudioStreamerCommunicationMsg::mergeMembers(const CVTXAudioStreamerCommunicationMsg& o)
{
    MergeMember(messages, o.messages);
    MergeMember(iCode1, o.iCode1);
    MergeMember(iCode2, o.iCode2);
}

void CVTXAudioStreamerCommunicationMsg::resetToUnset()
{
    messages.clear();
    // kVTXUnsetLong marks a code as unset, which is distinct from the 0 that setDefaults writes.
    iCode1 = kVTXUnsetLong;
    iCode2 = kVTXUnsetLong;
}

void CVTXAudioStreamerCommunicationMsg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Messages", &messages));
    d.AddAttribute(new CVTXAttribute<VTXLong>("iCode1", &iCode1));
    d.AddAttribute(new CVTXAttribute<VTXLong>("iCode2", &iCode2));
}

void CVTXAudioStreamerCommunicationMsg::setDefaults()
{
    // Defaults are an empty message list and both codes set to 0.
    messages.clear();
    iCode1 = 0;
    iCode2 = 0;
}

}  // namespace Veltrix

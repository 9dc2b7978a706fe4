/*
 * Defaults and copy, merge and reset rules for two settings records: the sound signals of the main
 * window and the link to the speech-to-text service. Each record goes through three states: the
 * constructor leaves every member unset and binds it to a key, setDefaults fills in the values of
 * a fresh installation, and mergeMembers or operator= carry values between records. Unset means an
 * empty string, kVTXUnsetLong or an indeterminate tribool, so it is distinct from a real value
 * such as "-" or false.
 */
#include "VTXSignalsTranscriptionCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

using boost::logic::tribool;

const char* const kTranscriptionDefaultServerAddress = "transcription.invalid";

namespace {

// setDefaults puts this in all six sound members, so an installation plays no signal until a sound
// is chosen.
const char kNoSound[] = "-";
// The volume setDefaults gives every signal, in the same unit as the volume members.
const VTXLong kDefaultSignalVolume = -6;

}  // namespace

// ---- CVTXAudioSignalsSetupCfg ----

CVTXAudioSignalsSetupCfg::CVTXAudioSignalsSetupCfg()
{
    // Members start unset rather than at their defaults; only a later setDefaults call gives them
    // values.
    resetToUnset();
    declareAttributes();
}

// Copies the twelve values one by one and leaves the dictionary alone, whose attributes hold the
// addresses of this object's own members and so keep pointing at them.
CVTXAudioSignalsSetupCfg& CVTXAudioSignalsSetupCfg::operator=(const CVTXAudioSignalsSetupCfg& o)
{
    dictOn = o.dictOn;
    dictOff = o.dictOff;
    witnessOff = o.witnessOff;
    errorKALX = o.errorKALX;
    errorNoSignal = o.errorNoSignal;
    errorBRProblems = o.errorBRProblems;
    volumeDictOn = o.volumeDictOn;
    volumeDictOff = o.volumeDictOff;
    volumeWitnessOff = o.volumeWitnessOff;
    volumeErrorKALX = o.volumeErrorKALX;
    volumeErrorNoSignal = o.volumeErrorNoSignal;
    volumeErrorBRProblems = o.volumeErrorBRProblems;
    return *this;
}

void CVTXAudioSignalsSetupCfg::mergeMembers(const CVTXAudioSignalsSetupCfg& o)
{
    // Each member is passed with its counterpart in o to MergeMember, six sounds first and then
    // six volumes; the rule for which value wins lives in MergeMember.
    MergeMember(dictOn, o.dictOn);
    MergeMember(dictOff, o.dictOff);
    MergeMember(witnessOff, o.witnessOff);
    MergeMember(errorKALX, o.errorKALX);
    MergeMember(errorNoSignal, o.errorNoSignal);
    MergeMember(errorBRProblems, o.errorBRProblems);
    MergeMember(volumeDictOn, o.volumeDictOn);
    MergeMember(volumeDictOff, o.volumeDictOff);
    MergeMember(volumeWitnessOff, o.volumeWitnessOff);
    MergeMember(volumeErrorKALX, o.volumeErrorKALX);
    MergeMember(volumeErrorNoSignal, o.volumeErrorNoSignal);
    MergeMember(volumeErrorBRProblems, o.volumeErrorBRProblems);
}

void CVTXAudioSignalsSetupCfg::resetToUnset()
{
    // An empty sound means unset here, while "-" is the set value for no sound, so the two must
    // not be confused.
    for (std::string* s : {&dictOn, &dictOff, &witnessOff, &errorKALX, &errorNoSignal, &errorBRProblems})
        s->clear();
    for (VTXLong* v : {&volumeDictOn, &volumeDictOff, &volumeWitnessOff, &volumeErrorKALX, &volumeErrorNoSignal,
                       &volumeErrorBRProblems})
        *v = kVTXUnsetLong;
}

void CVTXAudioSignalsSetupCfg::declareAttributes()
{
    // Every attribute pairs a key with the address of a member; the quoted names are the keys the
    // values are stored under, so renaming one changes which stored value the member meets.
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Dict ON", &dictOn));
    d.AddAttribute(new CVTXAttribute<std::string>("Dict OFF", &dictOff));
    d.AddAttribute(new CVTXAttribute<std::string>("Witness OFF", &witnessOff));
    d.AddAttribute(new CVTXAttribute<std::string>("Error KALX", &errorKALX));
    d.AddAttribute(new CVTXAttribute<std::string>("Error No Signal", &errorNoSignal));
    d.AddAttribute(new CVTXAttribute<std::string>("Error BR Problems", &errorBRProblems));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Dict ON", &volumeDictOn));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Dict OFF", &volumeDictOff));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Witness OFF", &volumeWitnessOff));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Error KALX", &volumeErrorKALX));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Error No Signal", &volumeErrorNoSignal));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Volume Error BR Problems", &volumeErrorBRProblems));
}

void CVTXAudioSignalsSetupCfg::setDefaults()
{
    // For example, after setDefaults dictOn is "-" and volumeDictOn is -6, and every other pair
    // matches.
    for (std::string* s : {&dictOn, &dictOff, &witnessOff, &errorKALX, &errorNoSignal, &errorBRProblems})
        *s = kNoSound;
    for (VTXLong* v : {&volumeDictOn, &volumeDictOff, &volumeWitnessOff, &volumeErrorKALX, &volumeErrorNoSignal,
                       &volumeErrorBRProblems})
        *v = kDefaultSignalVolume;
}

// ---- BeeyAutomaticTranscriptionSetupCfg ----

BeeyAutomaticTranscriptionSetupCfg::BeeyAutomaticTranscriptionSetupCfg()
{
    // Same order as the other record: reset to unset first, then declare the attributes.
    resetToUnset();
    declareAttributes();
}

BeeyAutomaticTranscriptionSetupCfg& BeeyAutomaticTranscriptionSetupCfg::operator=(
    const BeeyAutomaticTranscriptionSetupCfg& o)
{
    // Only the four values are copied; the attribute bindings stay with this object.
    serverAddress = o.serverAddress;
    serverPort = o.serverPort;
    globalEnabled = o.globalEnabled;
    newSessionEnabledDefault = o.newSessionEnabledDefault;
    return *this;
}

void BeeyAutomaticTranscriptionSetupCfg::mergeMembers(const BeeyAutomaticTranscriptionSetupCfg& o)
{
    MergeMember(serverAddress, o.serverAddress);
    MergeMember(serverPort, o.serverPort);
    MergeMember(globalEnabled, o.globalEnabled);
    MergeMember(newSessionEnabledDefault, o.newSessionEnabledDefault);
}

void BeeyAutomaticTranscriptionSetupCfg::resetToUnset()
{
    serverAddress.clear();
    serverPort.clear();
    // The third tribool state marks the switches as unset, which is distinct from false, the value
    // setDefaults gives them.
    globalEnabled = boost::logic::indeterminate;
    newSessionEnabledDefault = boost::logic::indeterminate;
}

void BeeyAutomaticTranscriptionSetupCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("ServerAddress", &serverAddress));
    // The port is bound as text, so a stored port reaches serverPort as written, without
    // conversion to a number.
    d.AddAttribute(new CVTXAttribute<std::string>("ServerPort", &serverPort));
    d.AddAttribute(new CVTXAttribute<tribool>("Global Enabled", &globalEnabled));
    d.AddAttribute(new CVTXAttribute<tribool>("New Session Enabled Default", &newSessionEnabledDefault));
}

void BeeyAutomaticTranscriptionSetupCfg::setDefaults()
{
    // Both switches become definitely false rather than indeterminate, so a fresh installation
    // keeps transcription off for the program and for new sessions.
    globalEnabled = false;
    newSessionEnabledDefault = false;
    serverAddress = kTranscriptionDefaultServerAddress;
    serverPort = "443";
}

}  // namespace Veltrix

#pragma once

// What the streaming plug-in's tests share: a home folder and machine
// settings of their own (the environment also makes the Qt application the
// engine lives on), and the answers the processor sent, read back.

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "FrameworkTestHost.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXDictionary.h"
#include "VTXMessage.h"

namespace streamerplugintest {

// The temporary home of this test program, and the folder Qt's system and
// user settings come from (machine settings: <folder>/Veltrona/Registry.ini).
const std::string& HomeFolder();
const std::string& SettingsFolder();

// One message the processor sent, as the host reads it.
struct Answer {
    std::string bytes;
    boost::shared_ptr<Veltrix::CVTXConfigMessage> message;

    const std::string& Data() const { return message->GetConfigText(); }
};

inline std::vector<Answer> Answers(const fwtest::RecordingPoint& peer)
{
    std::vector<Answer> answers;
    for (const auto& r : peer.received) {
        Answer a;
        a.bytes = r.bytes;
        a.message = boost::make_shared<Veltrix::CVTXConfigMessage>();
        a.message->DeserializeFromString(r.bytes);
        answers.push_back(a);
    }
    return answers;
}

template <class Record>
boost::shared_ptr<Record> ReadRecord(const std::string& text)
{
    auto record = boost::make_shared<Record>();
    record->getDictionary()->LoadFromString(text);
    return record;
}

}  // namespace streamerplugintest

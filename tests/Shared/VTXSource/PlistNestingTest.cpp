#include <gtest/gtest.h>

#include <tinyxml.h>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXDictionary.h"

using namespace Veltrix;

namespace {

std::string Nested(int depth, const std::string& open, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

std::string Repeated(int count, const std::string& part)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

}  // namespace

// The XML library recurses once per nesting level while it parses and frees a
// document, so text from outside must not nest without bound.
TEST(PlistNesting, DeepTextIsRefusedBeforeParsing)
{
    struct Case {
        const char* what;
        std::string text;
        bool within;
    } cases[] = {
        {"plain record", "<dict><key>Name</key><string>a</string></dict>", true},
        {"at the limit", Nested(kMaxPlistNesting, "<dict>", "</dict>"), true},
        {"one beyond", Nested(kMaxPlistNesting + 1, "<dict>", "</dict>"), false},
        {"self-closing elements do not nest", "<dict>" + Repeated(10000, "<dict /><array/>") + "</dict>", true},
        {"comments, declarations and CDATA do not nest",
         "<?xml version=\"1.0\" ?><!DOCTYPE plist><!-- <dict><dict> --><dict><string><![CDATA[<dict><dict>]]>"
         "</string></dict>",
         true},
        {"a million levels", Nested(1000000, "<dict>", "</dict>"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NestingWithinLimit(c.text), c.within) << c.what;

    const std::string deep = Nested(500000, "<dict><key>Markers</key>", "</dict>");
    CVTXAudioTrackCfg track;
    StderrCapture err;
    EXPECT_EQ(track.getDictionary()->LoadFromString(deep), 1);
    EXPECT_EQ(err.Take(), "Error when deserializing from the String: " + deep);

    TiXmlDocument tree;
    tree.Parse("<dict><key>Preferences</key><dict /></dict>");
    std::string out;
    EXPECT_EQ(ExtractAddressedSubtreeText(tree, Nested(100000, "<dict><key>Preferences</key>", "</dict>"), out), 1);
    EXPECT_EQ(ExtractAddressedSubtreeText(tree, "<dict><key>Preferences</key></dict>", out), 0);
    EXPECT_EQ(out, "<dict />");
}

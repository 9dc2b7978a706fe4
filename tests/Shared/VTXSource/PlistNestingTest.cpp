/*
 * Tests NestingWithinLimit, which counts element nesting in raw text so that no document deeper
 * than kMaxPlistNesting reaches the XML library. Each case runs under both the default and the
 * UTF-8 encoding. Short texts that pass are then parsed, and the real tree depth is compared with
 * what the check counted. It then checks that LoadFromString and ExtractAddressedSubtreeText
 * refuse texts nested too deep, and that a refused load reports the whole text in a single error
 * message.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "NestingTexts.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXDictionary.h"

using namespace Veltrix;

namespace {

// Builds depth opening tags followed by as many closing ones, e.g. Nested(2, "<a>", "</a>") is
// "<a><a></a></a>".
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

// Every case is checked under both encodings, since they treat a byte order mark differently.
const int kEncodings[] = {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8};

}  // namespace

// The XML library recurses once per nesting level while it parses and frees a
// document, so text from outside must not nest without bound.
TEST(PlistNesting, DeepTextIsRefusedBeforeParsing)
{
    // "At the limit" passes and "one beyond" fails, so exactly kMaxPlistNesting levels are
    // allowed.
    const int limit = kMaxPlistNesting;
    const std::string beyond = Nested(limit + 1, "<dict>", "</dict>");
    // within is the expected verdict. The cases require that self-closing tags, comments,
    // declarations, processing instructions and CDATA add no level. A stray closing tag must be
    // refused outright, so it cannot lower the count to make room for deeper levels.
    struct Case {
        const char* what;
        std::string text;
        bool within;
    } cases[] = {
        {"plain record", "<dict><key>Name</key><string>a</string></dict>", true},
        {"at the limit", Nested(limit, "<dict>", "</dict>"), true},
        {"one beyond", beyond, false},
        {"self-closing elements do not nest", "<dict>" + Repeated(10000, "<dict /><array/>") + "</dict>", true},
        {"comments, declarations and CDATA do not nest",
         "<?xml version=\"1.0\" ?><!DOCTYPE plist><!-- <dict><dict> --><dict><string><![CDATA[<dict><dict>]]>"
         "</string></dict>",
         true},
        {"a million levels", Nested(1000000, "<dict>", "</dict>"), false},
        {"quoted /> is no self-closing tag", AttributeTrickNesting(limit + 1), false},
        {"quoted /> below the limit", AttributeTrickNesting(limit - 1), true},
        {"attribute values with > and the other quote",
         "<plist version=\"1.0\" a='\">' b=\"'/>\"><dict c = '<x>' d=plain/></plist>", true},
        {"unquoted attribute values", Nested(limit + 1, "<a x=1>", "</a>"), false},
        {"stray closing tags before the levels", StrayClosingNesting(limit), false},
        {"one stray closing tag", "<dict></dict></dict>", false},
        {"closing tags inside a comment that starts <!-->",
         "<dict><!--></a></a>-->" + Nested(limit - 1, "<a>", "</a>") + "</dict>", true},
        {"a comment <!---> ends only at a later -->",
         "<dict><!---></a></a></a>-->" + Nested(limit, "<a>", "</a>") + "</dict>", false},
        {"other processing instructions end at the first >", "<?pi >" + beyond + "?>", false},
        {"a DOCTYPE ends at the first >", "<!DOCTYPE x [ >" + beyond + "]>", false},
        {"CDATA hides levels", "<string><![CDATA[" + Repeated(limit + 1, "<dict>") + "]]></string>", true},
        {"the declaration's quoted version may hold >",
         "<?xml version=\"></dict></dict>\" ?>" + Nested(limit, "<dict>", "</dict>"), true},
        {"a byte order mark in the declaration in UTF-8",
         "\xEF\xBB\xBF<?xml \xEF\xBB\xBFversion=\"></a>\" ?>" + Nested(limit, "<a>", "</a>"), true},
        {"a byte order mark before a tag's end", "<a \xEF\xBB\xBF>" + Nested(limit, "<a>", "</a>") + "</a>", false},
        {"a text in another encoding reads a mark as a name",
         "<?xml encoding=\"latin2\" ?><?xml \xEF\xBB\xBFversion=\"></a></a>\" ?>" + beyond, false},
        {"an escaped encoding name", "<?xml encoding=\"UTF&#45;8\" ?><dict/>", false},
        {"text after a NUL is not read", std::string("<dict/>\0", 8) + beyond, true},
    };
    for (const Case& c : cases) {
        for (const int encoding : kEncodings) {
            const bool within = NestingWithinLimit(c.text, encoding);
            // Texts that start with a byte order mark are compared only under UTF-8; under the
            // default encoding their verdict is not checked.
            if (c.text.compare(0, 3, "\xEF\xBB\xBF") != 0 || encoding == TIXML_ENCODING_UTF8) {
                EXPECT_EQ(within, c.within) << c.what << " (encoding " << encoding << ")";
            }
            // Refused texts are never parsed, and texts over 20000 bytes, such as the 10000
            // self-closing elements, skip the parse.
            if (!within || c.text.size() > 20000)
                continue;
            // Whatever passes nests no deeper in the library than the check
            // counted; the innermost element may be a self-closing one.
            TiXmlDocument doc;
            doc.Parse(c.text.c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
            const int depth = XmlTreeDepth(doc);
            // One level beyond the limit is allowed because the innermost element may be
            // self-closing.
            EXPECT_LE(depth, limit + 1) << c.what;
            if (depth > 1) {
                // With depth - 2 as the limit the check must refuse, proving it counted at least
                // depth - 1 levels; a tree of depth 5 must fail a limit of 3.
                EXPECT_FALSE(NestingWithinLimit(c.text, encoding, depth - 2)) << c.what << " counted too few";
            }
        }
    }

    // 500000 levels, each holding a key, loaded into a real track configuration.
    const std::string deep = Nested(500000, "<dict><key>Markers</key>", "</dict>");
    CVTXAudioTrackCfg track;
    {
        StderrCapture err;
        EXPECT_EQ(track.getDictionary()->LoadFromString(deep), 1);
        // The message must be exactly the prefix and the full text, so only one error is printed.
        EXPECT_EQ(err.Take(), "Error when deserializing from the String: " + deep);
    }
    // Texts of 40000 levels built to mislead a simple tag scanner must also be refused.
    for (const std::string& crafted : {AttributeTrickNesting(40000), StrayClosingNesting(40000)}) {
        StderrCapture err;
        EXPECT_EQ(track.getDictionary()->LoadFromString(crafted), 1);
        EXPECT_TRUE(err.Take() == "Error when deserializing from the String: " + crafted);
    }

    TiXmlDocument tree;
    tree.Parse("<dict><key>Preferences</key><dict /></dict>");
    std::string out;
    // The address text is nesting-checked as well: a 100000-level address returns 1, while a
    // one-level address picks out the Preferences child, printed as "<dict />".
    EXPECT_EQ(ExtractAddressedSubtreeText(tree, Nested(100000, "<dict><key>Preferences</key>", "</dict>"), out), 1);
    EXPECT_EQ(ExtractAddressedSubtreeText(tree, "<dict><key>Preferences</key></dict>", out), 0);
    EXPECT_EQ(out, "<dict />");
}

/*
 * Tests the chain records. These are chains numbered in CVTXChainsCfg, chain contents numbered in
 * CVTXChainContentsCfg, contents holding numbered effect modules and an application id child,
 * modules holding audio parameters, and chains holding colour records. The tests check exact
 * written forms and what setDefaults and resetToUnset keep. For equality, an indeterminate flag
 * matches any value, while colour and parameter children compare as pointers and a numbered map is
 * checked only from the left side's numbers. Merges replace lists only with non-empty ones and
 * clone incoming children, and copies and assignments clone children at every level. Parameter,
 * Effect and Color build the child records the tests use.
 */
#include <gtest/gtest.h>

#include "RecordTestHelpers.h"
#include "VTXAccountCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

// Every member is set so that kParameterLine shows every key; Parameter(0.25) produces exactly
// that line.
boost::shared_ptr<CVTXAudioParameterCfg> Parameter(double value)
{
    boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
    p->defaultValue = 0.5;
    p->value = value;
    p->minValue = 0;
    p->maxValue = 100;
    p->step = 0.25;
    p->shortName = "Gain";
    p->units = {"dB"};
    p->name = "Input Gain";
    p->controlType = 1;
    p->curve = 4;
    p->group = 2;
    p->readOnly = false;
    return p;
}

boost::shared_ptr<CVTXEffectModuleCfg> Effect(const std::string& name)
{
    boost::shared_ptr<CVTXEffectModuleCfg> e(new CVTXEffectModuleCfg());
    e->name = name;
    return e;
}

// Starts from colour defaults and changes only alpha, which the tests use to tell records apart.
boost::shared_ptr<CVTXColorCfg> Color(double alpha)
{
    boost::shared_ptr<CVTXColorCfg> c(new CVTXColorCfg());
    c->setDefaults();
    c->alpha = alpha;
    return c;
}

// The keys follow a fixed order, which the effect module's expected text reuses inside its
// Parameters array.
const char kParameterLine[] =
    "<dict><key>Default Value</key><real>0.5</real><key>Value</key><real>0.25</real><key>Min Value</key>"
    "<real>0</real><key>Max Value</key><real>100</real><key>Step</key><real>0.25</real><key>Short Name</key>"
    "<string>Gain</string><key>Units</key><array><string>dB</string></array><key>Name</key>"
    "<string>Input Gain</string><key>Control Type</key><integer>1</integer><key>Curve</key><integer>4</integer>"
    "<key>Group</key><integer>2</integer><key>Read Only</key><false /></dict>";

}  // namespace

TEST(ChainCfg, WrittenForms)
{
    CVTXChainContentCfg content;
    // A fresh content record still writes its Application Id child as an empty dictionary.
    EXPECT_EQ(Line(content), "<dict><key>Application Id</key><dict /></dict>");

    CVTXChainsCfg chains;
    // The chains are inserted as 3 then 0 but written in numeric order, with three-digit
    // zero-padded keys such as "Chain Config 003".
    chains.chains[3].reset(new CVTXChainCfg());
    chains.chains[0].reset(new CVTXChainCfg());
    EXPECT_EQ(Line(chains), "<dict><key>Chain Config 000</key><dict /><key>Chain Config 003</key><dict /></dict>");

    EXPECT_EQ(Line(*Parameter(0.25)), kParameterLine);

    // Every key of an effect module, in order; state bytes as base64.
    CVTXEffectModuleCfg effect;
    effect.name = "Carvelle U";
    effect.editorWindowOpen = false;
    effect.bypass = false;
    effect.parameters = {Parameter(0.25)};
    // The state bytes are written as base64 inside a data element.
    const std::string stateText = "<dict />";
    effect.state.assign(stateText.begin(), stateText.end());
    effect.processing = true;
    effect.solo = false;
    effect.lastProgramNo = 0;
    effect.lastProgramName = "Default";
    effect.identifier = "ID";
    effect.windowPositionX = 10;
    effect.windowPositionY = -20;
    effect.windowPositionWidth = 100;
    effect.windowPositionHeight = 200;
    effect.loaded = true;
    effect.inputSideChainIDs = {1};
    effect.sideChainIDs = {2, 3};
    effect.factoryPresets = {"A", "B"};
    effect.hasEditor = true;
    effect.filePath = "/usr/lib/vst3/Carvelle_U.vst3";
    effect.vendor = "Veltrona";
    effect.sdkVersion = "VST 3.7";
    effect.vendorVersion = "1.0.0";
    effect.category = "Effect";
    EXPECT_EQ(Line(effect),
              std::string("<dict><key>Name</key><string>Carvelle U</string><key>Editor Window Open</key><false />"
                          "<key>Bypass</key><false /><key>Parameters</key><array>") +
                  kParameterLine +
                  "</array><key>State</key><data>PGRpY3QgLz4=</data><key>Processing</key><true /><key>Solo</key>"
                  "<false /><key>Last Program No.</key><integer>0</integer><key>Last Program Name</key>"
                  "<string>Default</string><key>Identifier</key><string>ID</string><key>Window Position X</key>"
                  "<integer>10</integer><key>Window Position Y</key><integer>-20</integer>"
                  "<key>Window Position Width</key><integer>100</integer><key>Window Position Height</key>"
                  "<integer>200</integer><key>Loaded</key><true /><key>Input Side Chain IDs</key><array><integer>1"
                  "</integer></array><key>Side Chain IDs</key><array><integer>2</integer><integer>3</integer>"
                  "</array><key>Factory Presets</key><array><string>A</string><string>B</string></array>"
                  "<key>Has Editor</key><true /><key>File Path</key><string>/usr/lib/vst3/Carvelle_U.vst3</string>"
                  "<key>Vendor</key><string>Veltrona</string><key>SDK Version</key><string>VST 3.7</string>"
                  "<key>Vendor Version</key><string>1.0.0</string><key>Category</key><string>Effect</string></dict>");

    CVTXEffectModuleCfg back;
    // Reading the line back returns 0 and writes the same text again.
    EXPECT_EQ(LoadLine(back, Line(effect)), 0);
    EXPECT_EQ(Line(back), Line(effect));
}

TEST(ChainCfg, Defaults)
{
    CVTXEffectModuleCfg effect;
    effect.name = "x";
    effect.filePath = "/p";
    effect.state = {'a'};
    effect.parameters = {Parameter(0.25)};
    // setDefaults unsets name, filePath and state but keeps the parameter list; the window size
    // defaults to 100 by 100 and Has Editor to true.
    effect.setDefaults();
    EXPECT_EQ(Line(effect),
              std::string("<dict><key>Editor Window Open</key><true /><key>Bypass</key><false />"
                          "<key>Parameters</key><array>") +
                  kParameterLine +
                  "</array><key>Processing</key><false /><key>Solo</key><false /><key>Last Program No.</key>"
                  "<integer>0</integer><key>Window Position X</key><integer>0</integer><key>Window Position Y</key>"
                  "<integer>0</integer><key>Window Position Width</key><integer>100</integer>"
                  "<key>Window Position Height</key><integer>100</integer><key>Loaded</key><false />"
                  "<key>Has Editor</key><true /></dict>");

    CVTXChainCfg chain;
    chain.chainName = "Input";
    chain.chainType = "Input";
    chain.channelNames = {"a"};
    chain.channelColors = {Color(0.5)};
    auto color = chain.channelColors[0];
    // The colour record keeps its pointer but its values are reset, so alpha 0.5 becomes 1;
    // channelNames is dropped while the name and type stay.
    chain.setDefaults();
    EXPECT_EQ(chain.channelColors[0], color);
    EXPECT_EQ(Line(chain),
              "<dict><key>Chain Name</key><string>Input</string><key>Chain Type</key><string>Input</string>"
              "<key>Content ID</key><integer>0</integer><key>Solo</key><false /><key>Mute</key><false />"
              "<key>Link</key><false /><key>Meters Enabled</key><true /><key>Pan</key><real>0</real>"
              "<key>Channel Colors</key><array><dict><key>Alpha</key><real>1</real><key>Brightness</key>"
              "<real>0.60999999999999999</real><key>Hue</key><real>0.33000000000000002</real><key>Saturation</key>"
              "<real>0.75</real></dict></array></dict>");

    CVTXChainContentCfg content;
    content.name = "Channel 1";
    content.effectModules[1] = Effect("e");
    content.ApplicationId().name = "app";
    // The name and the numbered effects stay, each effect gets its defaults (hasEditor true), and
    // the application id child loses its name.
    content.setDefaults();
    EXPECT_EQ(content.name, "Channel 1");
    EXPECT_TRUE(content.ApplicationId().name.empty());
    EXPECT_TRUE(content.GetEffect(1)->hasEditor == true);

    CVTXChainsCfg chains;
    chains.chains[0].reset(new CVTXChainCfg());
    CVTXChainContentsCfg contents;
    contents.contents[0].reset(new CVTXChainContentCfg());
    // setDefaults empties both numbered maps.
    chains.setDefaults();
    contents.setDefaults();
    EXPECT_TRUE(chains.chains.empty());
    EXPECT_TRUE(contents.contents.empty());
}

TEST(ChainCfg, Comparisons)
{
    using boost::logic::indeterminate;
    CVTXChainCfg a, b;
    a.chainName = b.chainName = "Main Group";
    // An indeterminate flag on either side matches any value, element by element in lists, but
    // list lengths must still be equal.
    a.solo = indeterminate;
    b.solo = true;
    a.channelsMute = {true, indeterminate};
    b.channelsMute = {indeterminate, false};
    EXPECT_TRUE(a == b);
    b.channelsMute.push_back(false);
    EXPECT_FALSE(a == b);
    b.channelsMute.pop_back();
    // Colours with the same values are still other objects.
    a.channelColors = {Color(1)};
    b.channelColors = {Color(1)};
    EXPECT_FALSE(a == b);
    b.channelColors = a.channelColors;
    EXPECT_TRUE(a == b);
    b.inputLevels = {0.5f};
    EXPECT_TRUE(a != b);

    // Effect modules compare their parameters as objects.
    CVTXEffectModuleCfg e1, e2;
    e1.parameters = {Parameter(0.25)};
    // Assignment clones the parameter records, and since parameters compare as pointers, the clone
    // is not equal to the original.
    e2 = e1;
    EXPECT_FALSE(e1 == e2);
    EXPECT_NE(e2.parameters[0], e1.parameters[0]);
    e2.GetParameter(0)->value = 0.75;
    EXPECT_EQ(e1.GetParameter(0)->value, 0.25);
    CVTXEffectModuleCfg none1, none2;
    none1.name = none2.name = "n";
    // Modules without parameters compare equal when their values match.
    EXPECT_TRUE(none1 == none2);

    // Numbered children: the left side's numbers must exist on the right.
    CVTXChainContentCfg two, three;
    for (VTXLong n : {0, 1}) {
        two.effectModules[n] = Effect("e" + std::to_string(n));
        // Both contents hold the same effect pointers for numbers 0 and 1.
        three.effectModules[n] = two.effectModules[n];
    }
    three.effectModules[2] = Effect("e2");
    // two equals three because every number in two exists in three with the same pointer; the
    // reverse fails because three's number 2 is missing from two.
    EXPECT_TRUE(two == three);
    EXPECT_FALSE(three == two);
    three.ApplicationId().name = "other";
    // A differing application id name makes the contents unequal.
    EXPECT_FALSE(two == three);

    CVTXAudioParameterCfg p1, p2;
    p1.readOnly = true;
    // A readOnly set on one side only does not break equality, but a value set on one side only
    // does.
    EXPECT_TRUE(p1 == p2);
    p2.value = 0.1;
    EXPECT_FALSE(p1 == p2);
}

TEST(ChainCfg, MergeAndReset)
{
    CVTXChainCfg chain;
    chain.chainName = "Main Output";
    chain.chainType = "Output";
    chain.contentID = 7;
    chain.mute = true;
    chain.channelNames = {"L", "R"};
    chain.channelColors = {Color(1), Color(0.5)};
    // resetToUnset keeps the chain's name and type and unsets everything else, lists included.
    chain.resetToUnset();
    EXPECT_EQ(Line(chain), "<dict><key>Chain Name</key><string>Main Output</string><key>Chain Type</key>"
                           "<string>Output</string></dict>");

    // Lists and colours are replaced only by non-empty ones; colours by copies.
    chain.channelColors = {Color(1)};
    CVTXChainCfg update;
    update.pan = -0.5;
    // The update's colour list is empty, so the chain keeps its one colour while taking the pan.
    EXPECT_EQ(chain.mergeFrom(&update), 0);
    EXPECT_EQ(chain.channelColors.size(), 1u);
    EXPECT_EQ(chain.pan, -0.5);
    update.channelColors = {Color(0.1), Color(0.2)};
    EXPECT_EQ(chain.mergeFrom(&update), 0);
    ASSERT_EQ(chain.channelColors.size(), 2u);
    // The incoming colours are cloned, not shared.
    EXPECT_NE(chain.channelColors[0], update.channelColors[0]);
    EXPECT_EQ(static_cast<CVTXColorCfg&>(*chain.channelColors[1]).alpha, 0.2);

    CVTXEffectModuleCfg effect;
    effect.parameters = {Parameter(0.1), Parameter(0.2), Parameter(0.3)};
    CVTXEffectModuleCfg noParameters;
    noParameters.bypass = true;
    // An empty parameter list keeps the three existing parameters.
    EXPECT_EQ(effect.mergeFrom(&noParameters), 0);
    EXPECT_EQ(effect.parameters.size(), 3u);
    EXPECT_TRUE(effect.bypass == true);
    CVTXEffectModuleCfg twoParameters;
    twoParameters.parameters = {Parameter(0.8), Parameter(0.9)};
    // Two incoming parameters replace all three, as clones.
    EXPECT_EQ(effect.mergeFrom(&twoParameters), 0);
    ASSERT_EQ(effect.parameters.size(), 2u);
    EXPECT_NE(effect.parameters[0], twoParameters.parameters[0]);
    EXPECT_EQ(effect.GetParameter(1)->value, 0.9);

    // Chain contents merge by number.
    CVTXChainContentsCfg contents;
    for (VTXLong n : {0, 1, 2}) {
        contents.contents[n].reset(new CVTXChainContentCfg());
        contents.GetContent(n)->name = "c" + std::to_string(n);
    }
    auto keep0 = contents.contents[0];
    CVTXChainContentsCfg only2;
    only2.contents[2].reset(new CVTXChainContentCfg());
    only2.GetContent(2)->effectModules[3] = Effect("added");
    // Merging by number leaves content 0's pointer as it is and merges content 2 in place: its
    // name stays, and effect 3 arrives as a clone.
    EXPECT_EQ(contents.mergeFrom(&only2), 0);
    EXPECT_EQ(contents.contents[0], keep0);
    EXPECT_EQ(contents.GetContent(2)->name, "c2");
    ASSERT_TRUE(contents.GetContent(2)->GetEffect(3));
    EXPECT_NE(contents.GetContent(2)->effectModules[3], only2.GetContent(2)->effectModules[3]);
    CVTXChainContentsCfg only5;
    only5.contents[5].reset(new CVTXChainContentCfg());
    only5.GetContent(5)->name = "five";
    // Number 5 is new to the target, so a clone of it is added, giving four contents.
    EXPECT_EQ(contents.mergeFrom(&only5), 0);
    ASSERT_EQ(contents.contents.size(), 4u);
    EXPECT_NE(contents.contents[5], only5.contents[5]);
    EXPECT_EQ(contents.GetContent(5)->name, "five");

    // A content reset keeps its identity child with its values.
    CVTXChainContentCfg content;
    content.name = "n";
    content.ApplicationId().version = "2";
    content.effectModules[0] = Effect("e");
    auto id = content.applicationId;
    // resetToUnset keeps the application id pointer and its values but drops the name and the
    // effects.
    content.resetToUnset();
    EXPECT_EQ(content.applicationId, id);
    EXPECT_EQ(Line(content), "<dict><key>Application Id</key><dict><key>Version</key><string>2</string></dict></dict>");
}

TEST(ChainCfg, AssignmentNeverSharesChildren)
{
    CVTXChainContentsCfg source;
    source.contents[1].reset(new CVTXChainContentCfg());
    auto content = source.GetContent(1);
    content->name = "Channel 1";
    content->ApplicationId().name = "app";
    content->effectModules[0] = Effect("Kestrin U");
    content->GetEffect(0)->parameters = {Parameter(0.5)};

    CVTXChainContentsCfg copy;
    copy.contents[9].reset(new CVTXChainContentCfg());
    // copyFrom removes number 9, which the source lacks, and clones contents, id children, effects
    // and parameters.
    EXPECT_EQ(copy.copyFrom(&source), 0);
    EXPECT_EQ(copy.contents.count(9), 0u);
    EXPECT_EQ(Line(copy), Line(source));
    auto copied = copy.GetContent(1);
    EXPECT_NE(copied, content);
    EXPECT_NE(copied->applicationId, content->applicationId);
    EXPECT_NE(copied->GetEffect(0), content->GetEffect(0));
    EXPECT_NE(copied->GetEffect(0)->parameters[0], content->GetEffect(0)->parameters[0]);

    CVTXChainsCfg chains, chainsCopy;
    chains.chains[0].reset(new CVTXChainCfg());
    chains.GetChain(0)->channelColors = {Color(0.3)};
    // Assignment clones the colour records just as copyFrom does.
    chainsCopy = chains;
    EXPECT_NE(chainsCopy.GetChain(0)->channelColors[0], chains.GetChain(0)->channelColors[0]);
    EXPECT_EQ(Line(chainsCopy), Line(chains));

    CVTXChainCfg notContents;
    // A chain is not a contents record, so both calls return 1.
    EXPECT_EQ(copy.copyFrom(&notContents), 1);
    EXPECT_EQ(copy.mergeFrom(&notContents), 1);
}

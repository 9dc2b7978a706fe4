/*
 * Round-trips text values. Random texts from a seeded generator are put into every record class
 * and every message kind. They are saved in the one-line, file and message forms, read back into
 * fresh objects, and saved again. FillTexts and CollectTexts walk a record's attributes by type:
 * the first writes texts and creates children, the second lists the texts with name markers so two
 * records can be compared. Further tests cover bytes that are not UTF-8, values of the wrong kind,
 * and how two file loaders handle unusual files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <boost/make_shared.hpp>

#include "RecordClasses.h"
#include "RecordForms.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXAttribute.h"
#include "VTXMessage.h"
#include "VTXUtf8.h"

using namespace Veltrix;

namespace {

// ---------------------------------------------------------------- texts

class TextSource {
public:
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    explicit TextSource(std::uint32_t seed) : m_rng(seed) {}

    // Valid UTF-8 made of the pieces that have broken plist texts before.
    std::string Text()
    {
        static const char* const kPieces[] = {
            "a", "Z", "0", " ", "  ", "\t", "\n", "\r", "\x01", "\x05", "\x1F", "\"", "'", "&", "<", ">", "&#x05;",
            "&amp;", "&#65;", "]]>", "<![CDATA[", "<!--", "ř", "Š", "ů", "č", "ě", "ł", "ż", "ą", "Ś", "ń", "€",
            "\xF0\x9F\x8E\x99", "\xEF\xBF\xBD", "Sal", "%d", "Marker 001"};
        // One time in eight the text is blanks only. Otherwise 0 to 11 pieces are joined, so the
        // empty text also occurs.
        if (m_rng() % 8 == 0)
            return Blanks();
        std::string out;
        const int n = static_cast<int>(m_rng() % 12);
        for (int i = 0; i < n; ++i)
            out += kPieces[m_rng() % (sizeof kPieces / sizeof *kPieces)];
        return out;
    }
    std::string NonEmptyText()
    {
        std::string t = Text();
        return t.empty() ? std::string("x") : t;
    }
    std::string Blanks()
    {
        static const char kBlanks[] = {' ', '\t', '\n', '\r'};
        // Between 1 and 4 characters, each a space, a tab, a newline or a carriage return.
        std::string out(1 + m_rng() % 4, ' ');
        for (char& c : out)
            c = kBlanks[m_rng() % 4];
        return out;
    }

private:
    std::mt19937 m_rng;
};

// ------------------------------------------------- walking a record's texts

template <class T>
T* Member(IVTXAttribute* a)
{
    // Returns null when the attribute holds another type, which lets the walkers try one type
    // after another.
    auto* typed = dynamic_cast<CVTXAttribute<T>*>(a);
    return typed ? typed->GetTypedMember() : nullptr;
}

template <class T>
VTXCreator CreatorOf(IVTXAttribute* a)
{
    auto* typed = dynamic_cast<CVTXAttribute<T>*>(a);
    return typed ? typed->GetCreator() : nullptr;
}

// Puts texts into every text value of the record and of one child per child
// member, down to `depth` levels.
void FillTexts(CVTXSerializableClass& r, TextSource& texts, int depth)
{
    // A missing child is made with the attribute's creator, when it has one, even at depth 0. It
    // is filled only while depth remains.
    auto fillChild = [&](CVTXSerializablePtr& child, VTXCreator create) {
        if (!child && create)
            child.reset(create());
        if (child && depth > 0)
            FillTexts(*child, texts, depth - 1);
    };
    for (IVTXAttribute* a : r.getDictionary()->GetAttributes()) {
        if (a->GetName() == "Password")
            continue;  // left out of job files on purpose
        // Each kind of text value is replaced whole: a text; a list of two random texts and an
        // empty one; a map from 1 and -7 to non-empty texts; or a map from one non-empty text to
        // 3.
        if (auto* s = Member<std::string>(a)) {
            *s = texts.Text();
        } else if (auto* list = Member<std::vector<std::string>>(a)) {
            *list = {texts.Text(), texts.Text(), ""};
        } else if (auto* map = Member<std::map<VTXLong, std::string>>(a)) {
            *map = {{1, texts.NonEmptyText()}, {-7, texts.NonEmptyText()}};
        } else if (auto* map = Member<std::map<std::string, VTXLong>>(a)) {
            *map = {{texts.NonEmptyText(), 3}};
        } else if (auto* child = Member<CVTXSerializablePtr>(a)) {
            fillChild(*child, CreatorOf<CVTXSerializablePtr>(a));
        } else if (auto* children = Member<VTXObjectList>(a)) {
            // Child lists and child maps get one child only while depth remains. The numbered map
            // always uses key 2.
            if (depth > 0) {
                children->resize(1);
                fillChild(children->front(), CreatorOf<VTXObjectList>(a));
            }
        } else if (auto* numbered = Member<VTXLongToObjectMap>(a)) {
            if (depth > 0)
                fillChild((*numbered)[2], CreatorOf<VTXLongToObjectMap>(a));
        } else if (auto* named = Member<VTXStringToObjectMap>(a)) {
            if (depth > 0)
                fillChild((*named)[texts.NonEmptyText()], CreatorOf<VTXStringToObjectMap>(a));
        }
    }
}

// Every text value of the record and its children, in declaration order.
void CollectTexts(const CVTXSerializableClass& r, std::vector<std::string>& out)
{
    auto collectChild = [&](const CVTXSerializablePtr& child) {
        out.push_back(child ? "<child>" : "<none>");
        if (child)
            CollectTexts(*child, out);
    };
    for (IVTXAttribute* a : r.getDictionary()->GetAttributes()) {
        // Each attribute's name goes in first, so a value that moves to another attribute also
        // changes the list.
        out.push_back("@" + a->GetName());
        if (auto* s = Member<std::string>(a)) {
            out.push_back(*s);
        } else if (auto* list = Member<std::vector<std::string>>(a)) {
            out.insert(out.end(), list->begin(), list->end());
        } else if (auto* map = Member<std::map<VTXLong, std::string>>(a)) {
            for (const auto& e : *map)
                out.push_back(std::to_string(e.first) + "=" + e.second);
        } else if (auto* map = Member<std::map<std::string, VTXLong>>(a)) {
            for (const auto& e : *map)
                out.push_back(e.first + "=" + std::to_string(e.second));
        } else if (auto* child = Member<CVTXSerializablePtr>(a)) {
            collectChild(*child);
        } else if (auto* children = Member<VTXObjectList>(a)) {
            for (const auto& c : *children)
                collectChild(c);
        } else if (auto* numbered = Member<VTXLongToObjectMap>(a)) {
            for (const auto& c : *numbered) {
                out.push_back(std::to_string(c.first));
                collectChild(c.second);
            }
        } else if (auto* named = Member<VTXStringToObjectMap>(a)) {
            for (const auto& c : *named) {
                out.push_back(c.first);
                collectChild(c.second);
            }
        }
    }
}

std::vector<std::string> Texts(const CVTXSerializableClass& r)
{
    std::vector<std::string> out;
    CollectTexts(r, out);
    return out;
}

// A record of numbered children alone reads them but reports 1: they never
// count as a read key.
int LoadStatusFor(const CVTXSerializableClass& r)
{
    // Also returns 1 for a class with no attributes, because the loop then never returns 0.
    for (IVTXAttribute* a : r.getDictionary()->GetAttributes())
        if (!Member<VTXLongToObjectMap>(a))
            return 0;
    return 1;
}

std::string WriteFile(const CVTXSerializableClass& r, const std::string& path)
{
    // Saving must succeed. The bytes are returned so that two saves can be compared exactly.
    EXPECT_EQ(r.getDictionary()->SaveToFile(path), 0);
    return test::ReadFileBytes(path);
}

}  // namespace

// Random texts in every text value of every record class survive two hops
// through the one-line form and the file form, and the second save is
// byte-identical to the first.
TEST(TextRoundTrip, EveryRecordClassKeepsEveryText)
{
    TextSource texts(20261213);
    test::ScratchDir dir;
    const std::string path = dir.File("r.plist");
    // Four rounds per class, each filling new texts down to two levels of children.
    for (const SRecordClass& c : AllRecordClasses()) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            CVTXSerializablePtr first(c.create());
            FillTexts(*first, texts, 2);
            const std::vector<std::string> values = Texts(*first);

            const std::string line1 = LineForm(*first);
            if (line1 == "<dict />")
                break;  // no text value anywhere
            CVTXSerializablePtr second(c.create());
            // The expected load result is 0 for most classes, and 1 for classes made only of
            // numbered child maps.
            const int status = LoadStatusFor(*first);
            ASSERT_EQ(LoadLine(*second, line1), status) << line1;
            EXPECT_EQ(Texts(*second), values);
            const std::string line2 = LineForm(*second);
            // The second one-line form must match the first byte for byte, and a third load must
            // give the same texts again.
            EXPECT_EQ(line2, line1);
            CVTXSerializablePtr third(c.create());
            ASSERT_EQ(LoadLine(*third, line2), status);
            EXPECT_EQ(Texts(*third), values);

            // The same checks through the file form. One scratch path is reused, so each save
            // overwrites the one before.
            const std::string file1 = WriteFile(*first, path);
            CVTXSerializablePtr fromFile(c.create());
            ASSERT_EQ(fromFile->getDictionary()->LoadFromFile(path), status) << file1;
            EXPECT_EQ(Texts(*fromFile), values);
            const std::string file2 = WriteFile(*fromFile, path);
            EXPECT_EQ(file2, file1);
            CVTXSerializablePtr fromFile2(c.create());
            ASSERT_EQ(fromFile2->getDictionary()->LoadFromFile(path), status);
            EXPECT_EQ(Texts(*fromFile2), values);
        }
    }
}

namespace {

struct SMessageFields {
    std::vector<std::string> values;
};

// Lists every text field the message holds. Each dynamic_cast that matches adds its fields, so a
// text event adds both the event fields and its data.
std::vector<std::string> Fields(const CVTXMessage& m)
{
    std::vector<std::string> out = {m.GetConnectionID(), m.GetSenderID(), m.GetAddress(),
                                    std::to_string(m.GetCommand()), std::to_string(m.GetMessageType())};
    if (const auto* e = dynamic_cast<const CVTXEvent*>(&m)) {
        out.push_back(e->GetEventType());
        out.push_back(e->GetEventID());
    }
    if (const auto* t = dynamic_cast<const CVTXDataEvent<std::string>*>(&m))
        out.push_back(t->GetData());
    if (const auto* r = dynamic_cast<const CVTXDataEvent<CVTXSerializablePtr>*>(&m)) {
        if (r->GetData())
            CollectTexts(*r->GetData(), out);
    }
    if (const auto* c = dynamic_cast<const CVTXConfigMessage*>(&m)) {
        out.push_back(c->GetKeyAddress());
        if (c->GetConfig())
            CollectTexts(*c->GetConfig(), out);
    }
    return out;
}

}  // namespace

// Every message kind: random texts in every text field, written, read into a
// fresh message of the kind and written again, twice over.
TEST(TextRoundTrip, EveryMessageKindKeepsEveryText)
{
    TextSource t(7);
    using Make = std::function<boost::shared_ptr<CVTXMessage>(bool fresh)>;
    // With fresh set, an empty message is built to read into. Without it, every text is random.
    auto text = [&](bool fresh) { return fresh ? std::string() : t.Text(); };
    // The record carried by record events and configuration messages is filled one level deep.
    auto record = [&](bool fresh) {
        auto r = boost::make_shared<CVTXProgramCfg>();
        if (!fresh)
            FillTexts(*r, t, 1);
        return r;
    };
    const std::vector<std::pair<const char*, Make>> kinds = {
        {"message", [&](bool f) { return boost::make_shared<CVTXMessage>(text(f), text(f), text(f)); }},
        {"event",
         [&](bool f) { return boost::make_shared<CVTXEvent>(text(f), text(f), text(f), text(f), text(f)); }},
        {"text event",
         [&](bool f) {
             auto e = boost::make_shared<CVTXDataEvent<std::string>>(text(f), text(f), text(f), text(f), text(f));
             e->SetData(text(f));
             return e;
         }},
        {"record event",
         [&](bool f) {
             auto e = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(text(f), text(f), text(f), text(f),
                                                                             text(f));
             e->SetData(record(f));
             return e;
         }},
        {"integer event",
         [&](bool f) {
             auto e = boost::make_shared<CVTXDataEvent<VTXLong>>(text(f), text(f), text(f), text(f), text(f));
             // The integer data is always 5; only the texts vary.
             e->SetData(5);
             return e;
         }},
        {"config with record",
         [&](bool f) {
             return boost::make_shared<CVTXConfigMessage>(text(f), text(f), text(f), text(f), CmdUpdate, record(f));
         }},
        {"message event",
         [&](bool f) {
             auto carried = boost::make_shared<CVTXMessage>(text(f), text(f), text(f));
             // A fresh message event carries no message. A filled one carries a message with its
             // own three texts.
             return boost::make_shared<CVTXMessageEvent>(text(f), text(f), text(f), text(f), text(f),
                                                         f ? IVTXMessagePtr() : IVTXMessagePtr(carried));
         }},
    };
    for (const auto& kind : kinds) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(kind.first) + " round " + std::to_string(round));
            auto first = kind.second(false);
            std::string once;
            ASSERT_EQ(first->SerializeToString(once), 0);
            auto second = kind.second(true);
            ASSERT_EQ(second->DeserializeFromString(once), 0) << once;
            EXPECT_EQ(Fields(*second), Fields(*first));
            std::string twice;
            ASSERT_EQ(second->SerializeToString(twice), 0);
            auto third = kind.second(true);
            ASSERT_EQ(third->DeserializeFromString(twice), 0);
            EXPECT_EQ(Fields(*third), Fields(*first));
            std::string thrice;
            ASSERT_EQ(third->SerializeToString(thrice), 0);
            EXPECT_EQ(thrice, twice);
        }
    }
    // A configuration message without a record keeps the record's text.
    for (int round = 0; round < 20; ++round) {
        // Here the configuration is given as text rather than as a record, and GetConfigText must
        // return it unchanged after one hop.
        auto r = record(false);
        const std::string recordText = LineForm(*r);
        CVTXConfigMessage m(t.Text(), t.Text(), t.Text(), t.Text(), CmdSet, recordText);
        std::string once;
        ASSERT_EQ(m.SerializeToString(once), 0);
        CVTXConfigMessage back;
        ASSERT_EQ(back.DeserializeFromString(once), 0);
        EXPECT_EQ(back.GetConfigText(), recordText);
        std::string twice;
        ASSERT_EQ(back.SerializeToString(twice), 0);
        EXPECT_EQ(twice, once);
    }
}

// Text that is not UTF-8 changed on every hop (a stray lead byte swallowed the
// escape after it) and made the XML library read past the end of the text.
// Now the parse entries refuse it, and the writer turns such bytes into U+FFFD
// once, so what was written reads back and writes again unchanged.
TEST(TextRoundTrip, BytesThatAreNotUtf8)
{
    // A message field, a record text and a file, each over two hops.
    const struct {
        const char* what;
        std::string value;
        std::string expected;
    } cases[] = {
        {"lead byte before a control", "a\xE6\x05s", "a\xEF\xBF\xBD\x05s"},
        {"lead byte before an ampersand", "Sal\xE1&B", "Sal\xEF\xBF\xBD&B"},
        {"two-byte lead before a tab", "x\xC3\ty", "x\xEF\xBF\xBD\ty"},
        {"lone continuation byte", "\x80", "\xEF\xBF\xBD"},
        {"lead byte at the end", "abc\xF0", "abc\xEF\xBF\xBD"},
    };
    test::ScratchDir dir;
    // Each case goes through a message field, a program record's one-line form and its file form.
    // The first write must already hold the expected replacement, and every later write must match
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVTXMessage m("", c.value, "");
        std::string hop1;
        ASSERT_EQ(m.SerializeToString(hop1), 0);
        // The written message is valid UTF-8 even though its input was not.
        ASSERT_TRUE(utf8util::IsValidUtf8(hop1));
        CVTXMessage read1("", "", "");
        ASSERT_EQ(read1.DeserializeFromString(hop1), 0);
        EXPECT_EQ(read1.GetSenderID(), c.expected);
        std::string hop2;
        ASSERT_EQ(read1.SerializeToString(hop2), 0);
        EXPECT_EQ(hop2, hop1);

        CVTXProgramCfg program;
        program.programName = c.value;
        const std::string line = LineForm(program);
        CVTXProgramCfg back;
        ASSERT_EQ(LoadLine(back, line), 0);
        EXPECT_EQ(back.programName, c.expected);
        EXPECT_EQ(LineForm(back), line);

        const std::string path = dir.File("p.plist");
        const std::string file1 = WriteFile(program, path);
        CVTXProgramCfg fromFile;
        ASSERT_EQ(fromFile.getDictionary()->LoadFromFile(path), 0);
        EXPECT_EQ(fromFile.programName, c.expected);
        EXPECT_EQ(WriteFile(fromFile, path), file1);
    }
}

TEST(TextRoundTrip, TextThatIsNotUtf8IsRefusedBeforeParsing)
{
    // Each ends in or holds a byte sequence that is not UTF-8; the last ones
    // end in a lead byte, which made the XML library read past the text.
    const std::string texts[] = {
        "<dict><key>Sender ID</key><string>a\xE6&#x05;s</string></dict>",
        "<dict><key>Program Name</key><string>Sal\xE1&amp;B</string></dict>",
        "<dict><key>Program Name</key><string>\xC0\xAF</string></dict>",
        "<dict><key>Program Name</key><string>x</string></dict>\xE6",
        "<dict><key>Program Name</key><string>x</string></dict><\xF0",
        "<dict><key>Program Name</key><string>&\xE1",
        "<\xC3",
    };
    test::ScratchDir dir;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CVTXProgramCfg record;
        StderrCapture recordErr;
        // These texts are refused before parsing, so every load returns 1.
        EXPECT_EQ(LoadLine(record, text), 1);
        EXPECT_EQ(recordErr.Take(), "Error when deserializing from the String: " + text);
        // The record's program name stays empty, and the message's sender keeps "kept", so a
        // refused text changes nothing.
        EXPECT_EQ(record.programName, "");

        CVTXMessage message("", "kept", "");
        StderrCapture messageErr;
        EXPECT_EQ(message.DeserializeFromString(text), 1);
        EXPECT_EQ(messageErr.Take(), "Error when deserializing CVTXMessage from the String: " + text);
        EXPECT_EQ(message.GetSenderID(), "kept");

        const std::string path = dir.File("bad.plist");
        // The file form wraps the same text in the plist head and the closing tag.
        test::WriteFileBytes(path, std::string(PlistHead()) + text + "</plist>\n");
        StderrCapture fileErr;
        EXPECT_EQ(record.getDictionary()->LoadFromFile(path), 1);
        EXPECT_EQ(fileErr.Take(), "Error when deserializing from the file: " + path);
    }
}

// A text that loads saves to a text that loads again.
TEST(TextRoundTrip, AValueOfAnotherKindIsNotARead)
{
    // Known keys whose values are of another kind: nothing is read, so the
    // text fails as one without keys does.
    const struct {
        const char* what;
        CVTXSerializablePtr record;
        std::string text;
    } cases[] = {
        {"tri-state as text", boost::make_shared<CVTXNetworkCfg>(),
         "<dict><key>Server Enabled</key><string>yes</string></dict>"},
        {"text as integer", boost::make_shared<CVTXCourtDescCfg>(),
         "<dict><key>Abbreviation</key><integer>5</integer></dict>"},
        {"list as dict", boost::make_shared<CVTXCourtsDescriptionsCfg>(), "<dict><key>Courts</key><dict /></dict>"},
    };
    // No key reads, so the load returns 1, yet nothing is printed, unlike the refused texts above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StderrCapture err;
        EXPECT_EQ(LoadLine(*c.record, c.text), 1);
        EXPECT_EQ(err.Take(), "");
        CVTXSerializablePtr fresh(c.record->Clone());
        EXPECT_EQ(LineForm(*c.record), LineForm(*fresh));
    }
    // Beside a key that reads, the load succeeds and the saved text loads.
    CVTXNetworkCfg network;
    ASSERT_EQ(LoadLine(network, "<dict><key>Server Enabled</key><string>yes</string>"
                                "<key>Server IP Address</key><string>h</string></dict>"),
              0);
    CVTXNetworkCfg again;
    EXPECT_EQ(LoadLine(again, LineForm(network)), 0);
    // The text "yes" never reached the tri-state field, so it stays indeterminate through the save
    // and the load.
    EXPECT_TRUE(boost::logic::indeterminate(again.serverEnabled));
}

TEST(TextRoundTrip, ACourtListWhoseCourtsAreNotAListIsSetAside)
{
    test::ScratchDir dir;
    const std::string path = dir.File("CourtsList.plist");
    const std::string content =
        std::string(PlistHead()) + "    <dict>\n        <key>Courts</key>\n        <string>KSBR</string>\n"
                                   "    </dict>\n</plist>\n";
    test::WriteFileBytes(path, content);
    CVTXCourtsDescriptionsCfg list;
    StderrCapture err;
    // Courts holding a string makes the load return 1. The file is copied byte for byte to
    // path.bad, and standard error names that copy.
    EXPECT_EQ(list.LoadCourtsListFile(path), 1);
    EXPECT_NE(err.Take().find("kept as " + path + ".bad"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(path + ".bad"), content);
    // The test expects 20 courts in the list after the failed load.
    EXPECT_EQ(list.courts.size(), 20u);
}

TEST(TextRoundTrip, AnFXkeyMappingWithoutDescriptionLoadsAsSaved)
{
    test::ScratchDir dir;
    const std::string path = dir.File("FxMapping.plist");
    CVTXFXkeyMappingCfg saved;
    saved.setDefaults();
    // With an empty description, the saved file has no Description key at all.
    saved.description.clear();
    static_cast<CVTXFXkeyMapCfg&>(*saved.keys.at(0)).assignedKeyAction = 3;
    ASSERT_EQ(saved.getDictionary()->SaveToFile(path), 0);
    ASSERT_EQ(test::ReadFileBytes(path).find("Description"), std::string::npos);

    CVTXFXkeyMappingCfg held;
    // The load must clear this prior description, even though the file has no key for it.
    held.description = "held";
    ASSERT_EQ(LoadFXkeyMapping(path, held), FXkeyMappingLoad::Loaded);
    EXPECT_EQ(held.description, "");
    ASSERT_EQ(held.keys.size(), 12u);
    EXPECT_EQ(static_cast<CVTXFXkeyMapCfg&>(*held.keys.at(0)).assignedKeyAction, 3);
    EXPECT_EQ(LineForm(held), LineForm(saved));
}

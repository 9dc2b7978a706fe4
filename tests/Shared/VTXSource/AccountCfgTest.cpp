/*
 * Tests the application account, account list and identity records. It checks their default file
 * form, line-form round trips, merge, copy, comparison, and refusal of another class or null. An
 * account list holds account objects through CVTXSerializablePtr, plus a currentAccount object.
 * The tests show that this current object stays the same through load, reset, merge and copy, and
 * only its name changes. Account lists compare their accounts by object, not by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "StderrCapture.h"
#include "VTXAccountCfg.h"

using namespace Veltrix;

namespace {

// Makes a new account object through the class's create factory and sets its name through a cast.
CVTXSerializablePtr Account(const std::string& name)
{
    CVTXSerializablePtr a(CVTXApplicationAccountCfg::create());
    static_cast<CVTXApplicationAccountCfg&>(*a).accountName = name;
    return a;
}

// Lists account names in order; every element is assumed to be an account object.
std::vector<std::string> Names(const CVTXApplicationAccountsCfg& r)
{
    std::vector<std::string> out;
    for (const auto& a : r.accounts)
        out.push_back(static_cast<const CVTXApplicationAccountCfg&>(*a).accountName);
    return out;
}

// Relies on currentAccount being non-null, which a freshly built list already holds.
CVTXApplicationAccountCfg& Current(CVTXApplicationAccountsCfg& r)
{
    return static_cast<CVTXApplicationAccountCfg&>(*r.currentAccount);
}

// Line form of two accounts with the second as current. The round-trip test also expects LineForm
// to produce exactly this text, so key order and spacing matter.
const char kTwoAccounts[] =
    "<dict><key>Accounts</key><array>"
    "<dict><key>Account Name</key><string>Senat 12</string></dict>"
    "<dict><key>Account Name</key><string>Obhajoba</string></dict>"
    "</array><key>Current Account</key><dict><key>Account Name</key><string>Obhajoba</string></dict></dict>";

}  // namespace

TEST(AccountCfg, DefaultRecordsFileForm)
{
    const std::string emptyDict = std::string(PlistHead()) + "    <dict />\n</plist>\n";
    CVTXApplicationAccountCfg account;
    account.accountName = "x";
    account.setDefaults();
    // After setDefaults the name set just before is no longer written, leaving an empty dict.
    EXPECT_EQ(FileForm(account), emptyDict);

    CVTXApplicationIdCfg id;
    id.name = "x";
    id.setDefaults();
    EXPECT_EQ(FileForm(id), emptyDict);

    CVTXApplicationAccountsCfg accounts;
    accounts.setDefaults();
    // The list still writes Current Account, as an empty dict, even with no accounts.
    EXPECT_EQ(FileForm(accounts), std::string(PlistHead()) +
                                      "    <dict>\n"
                                      "        <key>Current Account</key>\n"
                                      "        <dict />\n"
                                      "    </dict>\n"
                                      "</plist>\n");
}

TEST(AccountCfg, FreshAccountListHoldsOnlyTheCurrentAccount)
{
    CVTXApplicationAccountsCfg r;
    ASSERT_TRUE(r.currentAccount);
    // A fresh list writes no Accounts key at all.
    EXPECT_EQ(LineForm(r), "<dict><key>Current Account</key><dict /></dict>");
}

TEST(AccountCfg, DefaultsKeepTheAccountsButEmptyTheirNames)
{
    CVTXApplicationAccountsCfg r;
    ASSERT_EQ(LoadLine(r, kTwoAccounts), 0);
    const auto first = r.accounts[0];
    r.setDefaults();
    ASSERT_EQ(r.accounts.size(), 2u);
    // setDefaults keeps the same account objects and only empties their names and the current
    // name.
    EXPECT_EQ(r.accounts[0], first);
    EXPECT_EQ(Names(r), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(r.currentAccountName(), "");
}

TEST(AccountCfg, FilledRecordsRoundTrip)
{
    CVTXApplicationAccountsCfg r;
    r.accounts = {Account("Senat 12"), Account("Obhajoba")};
    Current(r).accountName = "Obhajoba";
    EXPECT_EQ(LineForm(r), kTwoAccounts);
    CVTXApplicationAccountsCfg back;
    ASSERT_EQ(LoadLine(back, LineForm(r)), 0);
    EXPECT_EQ(Names(back), Names(r));
    EXPECT_EQ(back.currentAccountName(), "Obhajoba");

    CVTXApplicationIdCfg id;
    id.name = "Notavi KALX";
    id.version = "1.2.3";
    id.platform = "Linux x86_64";
    // The variant holds XML special characters, which must survive writing and reading back.
    id.variant = "Court <Room> & \"Hall\"";
    CVTXApplicationIdCfg idBack;
    ASSERT_EQ(LoadLine(idBack, LineForm(id)), 0);
    EXPECT_TRUE(idBack == id);
}

TEST(AccountCfg, ReadingKeepsTheCurrentAccountObject)
{
    CVTXApplicationAccountsCfg r;
    const auto current = r.currentAccount;
    ASSERT_EQ(LoadLine(r, kTwoAccounts), 0);
    // Loading fills the existing current object instead of replacing it.
    EXPECT_EQ(r.currentAccount, current);
    r.resetToUnset();
    EXPECT_TRUE(r.accounts.empty());
    EXPECT_EQ(r.currentAccount, current);
    // resetToUnset clears the list but leaves the current account's name in place.
    EXPECT_EQ(r.currentAccountName(), "Obhajoba");
}

TEST(AccountCfg, AccountListMerge)
{
    struct Case {
        const char* name;
        std::vector<std::string> srcAccounts;
        std::string srcCurrent;
        std::vector<std::string> expectedAccounts;
        std::string expectedCurrent;
    };
    // Target before each merge: accounts A, B; current A.
    const Case cases[] = {
        {"no accounts, current set", {}, "C", {"A", "B"}, "C"},
        {"no accounts, current empty", {}, "", {"A", "B"}, "A"},
        {"accounts replace the list", {"X"}, "", {"X"}, "A"},
        {"accounts and current", {"X", "Y", "Z"}, "Y", {"X", "Y", "Z"}, "Y"},
    };
    // A non-empty source list replaces the target's list and a non-empty source current name
    // replaces the target's. The target keeps its own current object, and copied accounts are new
    // objects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXApplicationAccountsCfg target, src;
        target.accounts = {Account("A"), Account("B")};
        Current(target).accountName = "A";
        for (const auto& n : c.srcAccounts)
            src.accounts.push_back(Account(n));
        Current(src).accountName = c.srcCurrent;
        const auto ownCurrent = target.currentAccount;
        EXPECT_EQ(target.mergeFrom(&src), 0);
        EXPECT_EQ(Names(target), c.expectedAccounts);
        EXPECT_EQ(target.currentAccountName(), c.expectedCurrent);
        EXPECT_EQ(target.currentAccount, ownCurrent);
        for (std::size_t i = 0; i < src.accounts.size(); ++i)
            EXPECT_NE(target.accounts[i], src.accounts[i]) << "account objects are never shared";
    }
}

TEST(AccountCfg, AssignmentMakesNewAccountObjects)
{
    CVTXApplicationAccountsCfg src, target;
    src.accounts = {Account("Senat 12"), Account("Obhajoba")};
    Current(src).accountName = "Senat 12";
    target.accounts = {Account("Old")};
    const auto ownCurrent = target.currentAccount;

    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(Names(target), Names(src));
    EXPECT_EQ(target.currentAccountName(), "Senat 12");
    EXPECT_EQ(target.currentAccount, ownCurrent);
    EXPECT_NE(target.accounts[0], src.accounts[0]);
    // Unequal even with equal names, because lists compare account objects and the copies are new
    // objects.
    EXPECT_FALSE(target == src);

    // Assigning a record without accounts or current name empties both.
    CVTXApplicationAccountsCfg empty;
    target = empty;
    EXPECT_TRUE(target.accounts.empty());
    EXPECT_EQ(target.currentAccountName(), "");
    // Equal because both lists are empty and both current names are empty.
    EXPECT_TRUE(target == empty);
}

TEST(AccountCfg, AccountListComparesAccountsAsObjects)
{
    const auto shared = Account("A");
    struct Case {
        const char* name;
        VTXObjectList a;
        std::string currentA;
        VTXObjectList b;
        std::string currentB;
        bool equal;
    };
    // Lists are equal only with the same length, the same account object at each index and the
    // same current name. For example, "equal names, other objects" holds two different objects
    // both named A, so it compares false.
    const Case cases[] = {
        {"both empty", {}, "", {}, "", true},
        {"both empty, current names differ", {}, "A", {}, "B", false},
        {"same account objects", {shared}, "A", {shared}, "A", true},
        {"equal names, other objects", {shared}, "A", {Account("A")}, "A", false},
        {"different lengths", {shared}, "", {shared, shared}, "", false},
        {"same objects, current names differ", {shared}, "A", {shared}, "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXApplicationAccountsCfg x, y;
        x.accounts = c.a;
        Current(x).accountName = c.currentA;
        y.accounts = c.b;
        Current(y).accountName = c.currentB;
        EXPECT_EQ(x == y, c.equal);
        EXPECT_EQ(x != y, !c.equal);
    }
}

TEST(AccountCfg, AccountAndIdentityMergeAndCompare)
{
    CVTXApplicationAccountCfg account, other;
    account.accountName = "Senat 12";
    // An empty source name leaves the target's name; a non-empty one overwrites it.
    EXPECT_EQ(account.mergeFrom(&other), 0);
    EXPECT_EQ(account.accountName, "Senat 12");
    other.accountName = "Obhajoba";
    EXPECT_FALSE(account == other);
    EXPECT_EQ(account.mergeFrom(&other), 0);
    EXPECT_TRUE(account == other);
    other.accountName = "obhajoba";
    EXPECT_TRUE(account != other) << "names compare with case";

    struct Case {
        const char* name;
        CVTXApplicationIdCfg src;
        const char* expected[4];
    };
    // Each source field that is non-empty overwrites the target's field and empty ones keep it.
    // The source fields are filled in below because Case builds each src from {}.
    Case cases[4] = {{"nothing set", {}, {"N", "V", "P", "R"}},
                     {"only version", {}, {"N", "2.0", "P", "R"}},
                     {"empty version keeps the target's", {}, {"M", "V", "Q", "S"}},
                     {"all set", {}, {"M", "2.0", "Q", "S"}}};
    cases[1].src.version = "2.0";
    cases[2].src.name = "M";
    cases[2].src.platform = "Q";
    cases[2].src.variant = "S";
    cases[3].src.name = "M";
    cases[3].src.version = "2.0";
    cases[3].src.platform = "Q";
    cases[3].src.variant = "S";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXApplicationIdCfg target;
        target.name = "N";
        target.version = "V";
        target.platform = "P";
        target.variant = "R";
        EXPECT_EQ(target.mergeFrom(&c.src), 0);
        EXPECT_EQ(target.name, c.expected[0]);
        EXPECT_EQ(target.version, c.expected[1]);
        EXPECT_EQ(target.platform, c.expected[2]);
        EXPECT_EQ(target.variant, c.expected[3]);
    }
}

TEST(AccountCfg, IdentityComparison)
{
    const char* const fields[] = {"name", "version", "platform", "variant"};
    // -1 means no field differs. Otherwise field i is emptied in b only, so each of the four
    // fields alone must make the records unequal.
    for (int differing = -1; differing < 4; ++differing) {
        SCOPED_TRACE(differing < 0 ? "none differs" : fields[differing]);
        CVTXApplicationIdCfg a, b;
        std::string* am[] = {&a.name, &a.version, &a.platform, &a.variant};
        std::string* bm[] = {&b.name, &b.version, &b.platform, &b.variant};
        for (int i = 0; i < 4; ++i) {
            *am[i] = fields[i];
            *bm[i] = i == differing ? "" : fields[i];
        }
        EXPECT_EQ(a == b, differing < 0);
        EXPECT_EQ(a != b, differing >= 0);
    }
}

TEST(AccountCfg, OtherClassOrNullIsRefused)
{
    TestChild other;
    CVTXApplicationAccountCfg account;
    account.accountName = "A";
    CVTXApplicationAccountsCfg accounts;
    accounts.accounts = {Account("A")};
    CVTXApplicationIdCfg id;
    id.name = "N";
    CVTXSerializableClass* records[] = {&account, &accounts, &id};
    // Merge and copy from another class or from null must return 1 and leave the line form
    // unchanged.
    for (CVTXSerializableClass* r : records) {
        const std::string before = LineForm(*r);
        EXPECT_EQ(r->mergeFrom(&other), 1);
        EXPECT_EQ(r->copyFrom(&other), 1);
        EXPECT_EQ(r->mergeFrom(nullptr), 1);
        EXPECT_EQ(r->copyFrom(nullptr), 1);
        EXPECT_EQ(LineForm(*r), before);
    }
    // Account and identity records are different classes, so they refuse each other as well.
    EXPECT_EQ(account.mergeFrom(&id), 1);
    EXPECT_EQ(id.copyFrom(&account), 1);
}


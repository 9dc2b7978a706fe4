/*
 * Implements three records: a single account name, the account list together with the current
 * account, and the four-string application identity. Each constructor calls resetToUnset before
 * declareAttributes, so every member is in its unset state when its attribute is registered.
 * Assignment copies fields directly, and merging goes through MergeMember for plain fields and
 * MergeChild for child records. The accounts record makes sure it always holds a current-account
 * object: assignment and resetToUnset create one when the pointer is empty.
 */
#include "VTXAccountCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

// ---- CVTXApplicationAccountCfg ----

CVTXApplicationAccountCfg::CVTXApplicationAccountCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXApplicationAccountCfg& CVTXApplicationAccountCfg::operator=(const CVTXApplicationAccountCfg& o)
{
    accountName = o.accountName;
    return *this;
}

void CVTXApplicationAccountCfg::mergeMembers(const CVTXApplicationAccountCfg& o)
{
    MergeMember(accountName, o.accountName);
}

void CVTXApplicationAccountCfg::resetToUnset()
{
    accountName.clear();
}

void CVTXApplicationAccountCfg::declareAttributes()
{
    // The attribute keeps the member's address, so the key "Account Name" stays bound to this
    // object's field.
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Account Name", &accountName));
}

void CVTXApplicationAccountCfg::setDefaults()
{
    // Does the same as resetToUnset, so an account's default name is empty.
    accountName.clear();
}

bool CVTXApplicationAccountCfg::operator==(const CVTXApplicationAccountCfg& o) const
{
    return accountName == o.accountName;
}

// ---- CVTXApplicationAccountsCfg ----

namespace {

// Builds a new list with one CloneChild result per source entry, in source order; reserve sizes it
// once because the final count is already known.
VTXObjectList CopyAccounts(const VTXObjectList& src)
{
    VTXObjectList out;
    out.reserve(src.size());
    for (const CVTXSerializablePtr& account : src)
        out.push_back(CloneChild(account, &CVTXApplicationAccountCfg::create));
    return out;
}

}  // namespace

CVTXApplicationAccountsCfg::CVTXApplicationAccountsCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXApplicationAccountsCfg& CVTXApplicationAccountsCfg::operator=(const CVTXApplicationAccountsCfg& o)
{
    // Returns early on self-assignment so the current account is never copied onto itself.
    if (this == &o)
        return *this;
    accounts = CopyAccounts(o.accounts);
    // Creates a current account first if the pointer is empty, so the copy below has a target and
    // the record keeps holding one.
    if (!currentAccount)
        currentAccount.reset(CVTXApplicationAccountCfg::create());
    // If the other record has no current account, ours is reset to unset instead of being
    // released, so the pointer stays non-null.
    if (o.currentAccount)
        currentAccount->copyFrom(o.currentAccount.get());
    else
        currentAccount->resetToUnset();
    return *this;
}

void CVTXApplicationAccountsCfg::mergeMembers(const CVTXApplicationAccountsCfg& o)
{
    // An empty incoming list leaves ours unchanged, and a non-empty one replaces ours completely;
    // for example, ours [A, B] merged with [C] becomes one clone of C, with A and B dropped.
    if (!o.accounts.empty())
        accounts = CopyAccounts(o.accounts);
    MergeChild(currentAccount, o.currentAccount);
}

void CVTXApplicationAccountsCfg::resetToUnset()
{
    accounts.clear();
    // An existing current account is kept as it is; its name is not cleared here, and an account
    // is only created when the pointer is empty.
    if (!currentAccount)
        currentAccount.reset(CVTXApplicationAccountCfg::create());
}

void CVTXApplicationAccountsCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXObjectList>("Accounts", &accounts, &CVTXApplicationAccountCfg::create));
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Current Account", &currentAccount, &CVTXApplicationAccountCfg::create));
}

void CVTXApplicationAccountsCfg::setDefaults()
{
    // Null entries in the list are skipped.
    for (const CVTXSerializablePtr& account : accounts)
        if (account)
            account->setDefaults();
    if (currentAccount)
        currentAccount->setDefaults();
}

std::string CVTXApplicationAccountsCfg::currentAccountName() const
{
    // The cast gives null when the pointer is empty or holds another type, and the name is then
    // returned empty.
    const auto* account = dynamic_cast<const CVTXApplicationAccountCfg*>(currentAccount.get());
    return account ? account->accountName : std::string();
}

bool CVTXApplicationAccountsCfg::operator==(const CVTXApplicationAccountsCfg& o) const
{
    // The current accounts are compared by name only. Two records whose lists were each filled by
    // CopyAccounts from the same source compare unequal, because each holds its own clones.
    return accounts == o.accounts && currentAccountName() == o.currentAccountName();
}

// ---- CVTXApplicationIdCfg ----

CVTXApplicationIdCfg::CVTXApplicationIdCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXApplicationIdCfg& CVTXApplicationIdCfg::operator=(const CVTXApplicationIdCfg& o)
{
    name = o.name;
    version = o.version;
    platform = o.platform;
    variant = o.variant;
    return *this;
}

void CVTXApplicationIdCfg::mergeMembers(const CVTXApplicationIdCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(version, o.version);
    MergeMember(platform, o.platform);
    MergeMember(variant, o.variant);
}

void CVTXApplicationIdCfg::resetToUnset()
{
    name.clear();
    version.clear();
    platform.clear();
    variant.clear();
}

void CVTXApplicationIdCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Version", &version));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Platform", &platform));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Variant", &variant));
}

void CVTXApplicationIdCfg::setDefaults()
{
    // The default identity is the unset one: four empty strings.
    resetToUnset();
}

bool CVTXApplicationIdCfg::operator==(const CVTXApplicationIdCfg& o) const
{
    return name == o.name && version == o.version && platform == o.platform && variant == o.variant;
}

}  // namespace Veltrix

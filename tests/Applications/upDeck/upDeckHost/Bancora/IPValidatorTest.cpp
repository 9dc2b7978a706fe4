/*
 * Checks, one row at a time, the state the IP validator gives to text typed into an address field,
 * with the cursor at the end of the text. Empty text and four complete octets are acceptable. A
 * prefix that could still grow into an address is intermediate. Anything that can never become one
 * is invalid. Neither validate nor fixup may change the text.
 */
#include <gtest/gtest.h>

#include "GuiFixtures.h"
#include "VTXIPValidator.h"

using namespace Veltrix;

TEST(IPValidator, StatesOfTypedAddresses)
{
    // Each row pairs a typed text with the state it must get: "192." can still grow into an
    // address, so it is Intermediate, while "1.2.3.4." already starts a fifth part, so it is
    // Invalid.
    struct Case {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"", QValidator::Acceptable},
        {"192.168.1.100", QValidator::Acceptable},
        {"0.0.0.0", QValidator::Acceptable},
        {"255.255.255.255", QValidator::Acceptable},
        {"010.1.1.1", QValidator::Acceptable},
        {"192.168.1", QValidator::Intermediate},
        {"192", QValidator::Intermediate},
        {"192.", QValidator::Intermediate},
        {"192.168..1", QValidator::Intermediate},
        {".", QValidator::Intermediate},
        {"...", QValidator::Intermediate},
        {"1.2.3.4.5", QValidator::Invalid},
        {"1.2.3.4.", QValidator::Invalid},
        {"....", QValidator::Invalid},
        {"256.1.1.1", QValidator::Invalid},
        {"1.2.3.1000", QValidator::Invalid},
        {"1.2.-3.4", QValidator::Invalid},
        {"1.2.a.4", QValidator::Invalid},
        {"1.2.3x.4", QValidator::Invalid},
        {"1. 2.3.4", QValidator::Invalid},
        {"1.+2.3.4", QValidator::Invalid},
        {"99999999999999999999", QValidator::Invalid},
    };
    CVTXIPValidator validator;
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        // The cursor sits after the last character, as it does just after typing.
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text;
        // The text is compared after both calls, so a validator that rewrites its argument fails
        // here even when the state is right.
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << "validation never changes the text";
        validator.fixup(text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << "fixup does nothing";
    }
}

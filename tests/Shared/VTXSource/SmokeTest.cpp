/*
 * Checks that a default-constructed record's one-line form is an empty dict.
 */
#include <gtest/gtest.h>
#include "AllKindsRecord.h"
using namespace Veltrix;
TEST(Smoke, EmptyRecord) { AllKindsRecord r; EXPECT_EQ(ToLine(r), "<dict />"); }

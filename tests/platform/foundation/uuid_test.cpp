// UUIDs read from their standard text form and written back.
#include "platform/foundation/uuid.h"

#include <gtest/gtest.h>

#include "platform/foundation/text.h"

namespace corvella::platform {
namespace {

TEST(Uuid, ReadsTheStandardFormInEitherCaseAndWritesItInUpperCase) {
  auto uuid = Uuid::parse("f7826da6-4fa2-4e98-8024-bc5b71e0893e");
  ASSERT_TRUE(uuid);
  EXPECT_EQ(uuid->bytes[0], 0xF7);
  EXPECT_EQ(uuid->bytes[15], 0x3E);
  EXPECT_EQ(uuid->text(), "F7826DA6-4FA2-4E98-8024-BC5B71E0893E");
  EXPECT_EQ(Uuid::parse("F7826DA6-4FA2-4E98-8024-BC5B71E0893E"), uuid);
  for (int i = 0; i < 10; ++i) {
    const std::string made = uuidString();
    auto read = Uuid::parse(made);
    ASSERT_TRUE(read) << made;
    EXPECT_EQ(read->text(), made);
  }
}

TEST(Uuid, RefusesEveryOtherText) {
  for (const char* refused : {
           "",
           "F7826DA64FA24E988024BC5B71E0893E",        // no dashes
           "F7826DA6-4FA2-4E98-8024-BC5B71E0893",     // a digit short
           "F7826DA6-4FA2-4E98-8024-BC5B71E0893EE",   // a digit over
           "{F7826DA6-4FA2-4E98-8024-BC5B71E0893E}",  // braces
           "F7826DA-64FA2-4E98-8024-BC5B71E0893E",    // a dash misplaced
           "G7826DA6-4FA2-4E98-8024-BC5B71E0893E",    // not hexadecimal
           " F7826DA6-4FA2-4E98-8024-BC5B71E0893",    // blank
       }) {
    EXPECT_FALSE(Uuid::parse(refused)) << refused;
  }
}

}  // namespace
}  // namespace corvella::platform

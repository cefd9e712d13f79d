/*
 * Checks that FixedText::set writes only the new characters plus a terminator, and cuts longer
 * text at the capacity.
 */
#include <gtest/gtest.h>

#include "store/fixed_text.h"

namespace kes {

TEST(FixedText, SetKeepsBytesAfterTheTerminator) {
  FixedText<8> text;
  text.set("abcdefgh");
  text.set("xy");
  EXPECT_EQ(text.str(), "xy");
  EXPECT_EQ(text.bytes[3], 'd');  // only the terminator was written
}

TEST(FixedText, SetCutsAtCapacity) {
  FixedText<4> text;
  text.set("abcdefgh");
  EXPECT_EQ(text.str(), "abcd");
}

}  // namespace kes

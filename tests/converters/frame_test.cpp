#include <gtest/gtest.h>

#include "converters/dblisting.h"
#include "converters/frame.h"
#include "converter_run.h"

namespace {

TEST(ParseNumber, AcceptsAndRefusesTheForms) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Value;
  };
  const Case cases[] = {
      {"16", true, 16},
      {"   16", true, 16},
      {"+16", true, 16},
      {"$10", true, 16},
      {"-1", true, -1},
      {"-$10", true, -16},
      {"+$1f", true, 31},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"$000000010", true, 16},
      {"0016", true, 16},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"272", true, 272},
      {"16 ", false, 0},
      {"$", false, 0},
      {"16a", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"$-1", false, 0},
      {"\t16", false, 0},
      {"1 6", false, 0},
      {"$100000000", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$G", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.Text, value), c.Ok) << '"' << c.Text << '"';
    if (c.Ok) {
      EXPECT_EQ(value, c.Value) << '"' << c.Text << '"';
    }
  }
}

// The listing formats whole lines at once where it can; whatever way the bytes arrive,
// the text must be the one the line rules give.
TEST(DbListing, TextMatchesTheLineRulesForEveryHeightAndSplit) {
  const int heights[] = {0, 1, 2, 3, 7, 14, 16, 17, 255};
  const size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4096, 5000};
  const size_t splits[] = {1, 3, 5, 8, 100, 100000};
  Frame.PendingError = 0;
  for (int height : heights)
    for (size_t size : sizes)
      for (size_t split : splits) {
        std::string bytes = PatternBytes(size, static_cast<unsigned>(size + height));
        DbListing d{};
        StartListing(d, 0, static_cast<uint8_t>(height / 2), height == 16);
        for (size_t at = 0; at < size; at += split) {
          size_t n = std::min(split, size - at);
          WriteDataBytes(d, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
        }
        size_t perLine = height / 2 == 0 ? 256 : static_cast<size_t>(height / 2);
        ASSERT_EQ(std::string(d.Text.data(), d.Fill), ReferenceListing(bytes, perLine, height == 16))
            << "height " << height << " size " << size << " split " << split;
      }
}

}  // namespace

/*
 * Tests LoadOptionalLibrary against the C library, with each case varying only the library name or
 * the symbol name. Each case calls the loader twice on the same OptionalLibrary, so the result and
 * the name in the error must hold on the repeat call too. On success the symbol's address is
 * written through the slot pointer given in the LoadedSymbol table.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/optional.h"

namespace {

// The C library is always there; what is asked of it decides each case.
TEST(OptionalLibraryTest, LoadsSymbolsOrNamesWhatIsMissingOnEveryCall) {
  struct Case {
    const char* Label;
    const char* Library;
    const char* Symbol;
    bool Loads;
    const char* InError;
  } cases[] = {
      {"present", "libc.so.6", "strlen", true, ""},
      {"no such library", "libglyf-none.so.9", "strlen", false, "libglyf-none.so.9"},
      {"no such symbol", "libc.so.6", "GlyfNoSuchFunction", false, "GlyfNoSuchFunction"},
  };
  for (const Case& c : cases) {
    OptionalLibrary library = {c.Library};
    void* slot = nullptr;
    const LoadedSymbol symbols[] = {{c.Symbol, &slot}};
    // The second call reuses the library object left by the first load or failure.
    for (int call = 1; call <= 2; ++call) {
      std::string error;
      EXPECT_EQ(LoadOptionalLibrary(library, symbols, error), c.Loads) << c.Label << ", call " << call;
      if (c.Loads) {
        EXPECT_NE(slot, nullptr) << c.Label;
      } else {
        EXPECT_NE(error.find(c.InError), std::string::npos) << c.Label << ", call " << call << ": " << error;
      }
    }
  }
}

}  // namespace

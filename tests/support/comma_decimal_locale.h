#pragma once
// A numeric locale whose decimal separator is a comma (Danish), for tests that show number
// texts do not follow the locale an application chose. The locale is compiled once per
// process with localedef into a temporary folder, so the machine needs no locale installed;
// where it cannot be made (no localedef or no locale sources), the test skips and says why.
//
//   CommaDecimalLocale comma;
//   if (!comma.active()) GTEST_SKIP() << comma.unavailableReason();
//   ... the calling thread now formats 55.6 as "55,600000" with printf("%f")
#include <clocale>
#include <string>

namespace corvella::testing {

class CommaDecimalLocale {
 public:
  // Switches the calling thread's numeric locale (uselocale: other threads keep theirs).
  CommaDecimalLocale();
  // Gives the calling thread its previous locale back.
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  bool active() const { return previous_ != nullptr; }
  const std::string& unavailableReason() const;

 private:
  locale_t previous_ = nullptr;
};

}  // namespace corvella::testing

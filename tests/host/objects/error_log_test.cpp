#include "interfaces/host/error_log.h"
#include "platform/text/encoding.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

#include <string>

namespace hx::test {
namespace {

using ErrorLogTest = HostTest;

/// The log keeps this many of the latest entries.
constexpr LONG kKept = 1000;

TEST_F(ErrorLogTest, AFullLogKeepsItsLatestEntriesAndCountsEachKindThatItLetGo)
{
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    // Entry n is a user's warning where n is even, a developer's error where it is odd, until the
    // last 10, which are information for the user.
    constexpr LONG kAdded = kKept + 25;
    for (LONG n = 0; n < kAdded; ++n) {
        const bool last = n >= kAdded - 10;
        log.AddEntry(FromUtf8(std::to_string(n)),
                     last ? hxlsInformation : (n % 2 == 0 ? hxlsWarning : hxlsError), n,
                     last || n % 2 == 0 ? hxlaUser : hxlaDeveloper);
    }
    ASSERT_EQ(log.Count(), kKept);
    EXPECT_EQ(std::tuple(log.Text(0), log.Code(0)), std::tuple(u"25", 25));
    EXPECT_EQ(log.Text(kKept - 1), u"1024");
    // Entries 0 to 24 went: 13 warnings and 12 errors.
    EXPECT_EQ(log.Dropped(hxlsWarning, hxlaUser), 13);
    EXPECT_EQ(log.Dropped(hxlsError, hxlaDeveloper), 12);
    EXPECT_EQ(log.Dropped(hxlsInformation, hxlaUser), 0);
    EXPECT_EQ(log.Dropped(hxlsWarning, hxlaDeveloper), 0);
    EXPECT_EQ(log.Dropped(hxLogSeverity(7), hxlaUser), 0);

    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.Dropped(hxlsWarning, hxlaUser), 0);
    log.AddEntry(u"again", hxlsWarning, 1, hxlaUser);
    EXPECT_EQ(std::tuple(log.Count(), log.Dropped(hxlsWarning, hxlaUser)), std::tuple(1, 0));
}

} // namespace
} // namespace hx::test

/*
 * Follows an error from the method that raises it to the caller, the thread's error object, the
 * host and the host's log. The tester object raises a given code, and the helper below collects
 * the returned code together with the description left on the thread. The tests cover how codes
 * are rewritten, where their text comes from, and what changes on a worker thread or when no host
 * is registered. For the last case the test program starts a copy of itself in a folder of its
 * own.
 */
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "platform/automation/error_info.h"
#include "platform/base/library_folder.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"
#include "tests/host/objects/meter/interfaces/meter.h"
#include "tests/support/host.h"
#include "tests/support/process.h"

#include <fmt/format.h>

#include <thread>

namespace hx::test {
namespace {

constexpr LONG kBrokenMeter = 101;

/// What the caller of a failing method gets.
struct Report {
    ULONG code;
    std::string text;

    bool operator==(const Report&) const = default;
    friend void PrintTo(const Report& report, std::ostream* out)
    {
        *out << std::hex << report.code << ' ' << report.text;
    }
};

// Makes the call first and then takes the error from the thread, which also removes it there.
// Calling value() requires that the failing method has left an error.
Report Raise(const api::Tester& tester, HRESULT code, std::u16string_view detail = {})
{
    const HRESULT result = tester->Raise(code, Bstr(detail).Get());
    return {ULONG(result), ToUtf8(TakeThreadError().value().description)};
}

class ErrorReport : public HostTest {
protected:
    const api::Tester tester = Create<api::Tester>(u"HxTester");
};

TEST_F(ErrorReport, OwnCodesAreRewrittenAndTakeTheirTextFromTheLibraryOrTheHost)
{
    // A raised code 0x8C400065 loses the bit 0x08000000 and becomes 0x84400065. Small numbers such
    // as 0x65 and negative ones such as 0xFFFFFE28 keep their low 16 bits under 0x8400. A code
    // already in the final form, as in the last row, passes unchanged and gets no text from the
    // library, although the second row ends in the same code with one.
    const std::pair<ULONG, Report> kCases[] = {
        {0x8C400065, {0x84400065, "The meter is broken"}},
        {0x00000065, {0x84000065, "The meter is broken"}},
        {0x8C20FE20, {0x8420FE20, "The image has no frames."}},
        {0xFFFFFE28, {0x8400FE28, "The object cannot do this in its present state."}},
        {0x8C00FF80, {0x8410FF80, "The operation was cancelled."}},
        {0x8007000E, {0x8480FF81, "There is not enough memory."}},
        {0x8C000999, {0x84000999, "Error 0x84000999"}},
        {0x84000065, {0x84000065, "Error 0x84000065"}},
    };
    for (const auto& [raised, expected] : kCases) {
        // The host remembers the text of a reported code. Without the reset, the text from the
        // second row could answer for 0x84000065 in the last.
        engine.Reset();
        EXPECT_EQ(Raise(tester, raised), expected);
    }
    EXPECT_EQ(Raise(tester, kBrokenMeter, u"It fell.").text, "The meter is broken\nIt fell.");
}

TEST_F(ErrorReport, AForeignCodeTakesTheFirstTextOfTheErrorTheThreadTheSystemAndTheHost)
{
    constexpr HRESULT kUnknown = 0x84008C82;

    SetThreadError({.description = u"of the thread"});
    EXPECT_EQ(Raise(tester, E_ACCESSDENIED, u"of the error"), (Report{0x80070005, "of the error"}));
    // The call above was given its own text, so the thread's text is set afresh for the next one.
    // That call uses it up, and the one after it falls back on the system's message.
    SetThreadError({.description = u"of the thread"});
    EXPECT_EQ(Raise(tester, E_ACCESSDENIED).text, "of the thread");
    EXPECT_EQ(Raise(tester, E_ACCESSDENIED).text, SystemMessage(E_ACCESSDENIED));

    // No source knows this code yet, so the number itself is shown until the host records a text.
    EXPECT_EQ(Raise(tester, kUnknown).text, "Error 0x84008c82");
    application.RecordError(kUnknown, u"of the host");
    EXPECT_EQ(Raise(tester, kUnknown).text, "of the host");
}

TEST_F(ErrorReport, NamesItsSourceAndHelpAndReachesTheHostAndItsLog)
{
    constexpr HRESULT kReported = 0x84400065;
    // Message 101 is 0x65, the low part of the reported code.
    ASSERT_EQ(tester->RaiseMessage(kBrokenMeter), kReported);

    const ErrorDetails details = TakeThreadError().value();
    EXPECT_EQ(details.iid, IID_IHxTester);
    EXPECT_EQ(details.source, u"HxMeterLib.HxTester.1");
    EXPECT_EQ(details.helpFile, u"Vesl.chm");
    EXPECT_EQ(details.helpContext, 12u);
    EXPECT_EQ(application.LastErrorCode(), kReported);
    EXPECT_EQ(application.LastErrorText(), u"The meter is broken");

    const api::ErrorLog log = engine.ErrorLog();
    ASSERT_EQ(log.Count(), 1);
    // The log entry adds the source and the help context to the description; context 12 appears as
    // 0xc.
    EXPECT_EQ(ToUtf8(log.Text(0)), "The meter is broken\nError Source: HxMeterLib.HxTester.1."
                                   "{9D4B6E18-2C7A-4F35-B1D8-5E0A7C3F6200}.0xc");
    EXPECT_EQ(log.Code(0), kReported);

    const auto support = Query<ISupportErrorInfo>(tester.Raw());
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IHxTester), S_OK);
    // Only interfaces that report errors in this way may answer S_OK, since callers ask this
    // before they trust the thread's error object.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IHxHasObject), S_FALSE);
}

TEST_F(ErrorReport, AWorkerThreadGetsTheSameReportButLogsNothing)
{
    // The thread creates its own tester instead of using the one from the fixture. It is joined
    // before the log is read, so the count of zero covers all it did.
    std::thread([] {
        const auto own = api::Tester::Create(CLSID_HxTester);
        EXPECT_EQ(Raise(own, hxheNoFrames), (Report{0x8420FE20, "The image has no frames."}));
        EXPECT_ERROR(E_NOINTERFACE, own.As<api::HasObject>().ObjectRegistry());
    }).join();
    EXPECT_EQ(engine.ErrorLog().Count(), 0);
}

/// Runs the current test once more, in an installation where no host is registered.
void RepeatWithoutHost()
{
    // Builds a small installation with the program in bin and the libraries in lib. Nothing is
    // registered there, so the copy finds no host and runs the real test instead of starting yet
    // another copy.
    const ScratchFolder root;
    create_directory(root / "bin");
    create_directory(root / "lib");
    for (const char* file : {"libhx_platform.so", "HxMeterLib.so", "HxMeterLib.tlb",
                             "HxImageLib.tlb", "HxRecordLib.tlb"})
        copy_file(LibraryFolder() / file, root / "lib" / file);
    // On Linux this path leads to the running executable, whatever name it was started by.
    copy_file("/proc/self/exe", root / "bin/test");

    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    // The filter limits the copy to the suite of the current test.
    const ProgramResult result =
        RunProgram(root / "bin/test", {fmt::format("--gtest_filter={}.*", test.test_suite_name())});
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    // The registry file shows that the copy registered the library in its own folder.
    EXPECT_TRUE(exists(root / "lib/registry.txt"));
}

TEST(WithoutHost, ALibraryStillReportsItsErrorsAndKnowsItsOwnMembers)
{
    // With a host present the check is handed to the copy, and its exit code decides the result.
    if (!ProgIdOf(CLSID_HxApplication).empty())
        return RepeatWithoutHost();

    RegisterServer(LibraryFolder() / "HxMeterLib.so");
    const auto tester = api::Tester::Create(CLSID_HxTester);
    EXPECT_EQ(Raise(tester, 0x8C400065), (Report{0x84400065, "The meter is broken"}));
    EXPECT_EQ(Raise(tester, E_OUTOFMEMORY), (Report{0x8480FF81, "There is not enough memory."}));
    EXPECT_TRUE(FindMember(tester.Raw(), u"companion"));
    // The tester's own members are still found, but without a host an unknown name does not become
    // a new user value.
    EXPECT_FALSE(FindMember(tester.Raw(), u"Remark"));
    EXPECT_ERROR(E_NOINTERFACE, tester.As<api::HasObject>().ObjectRegistry());
}

} // namespace
} // namespace hx::test

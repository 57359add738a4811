#include "tests/support/mutations.h"

#include "platform/base/error.h"
#include "platform/base/scope.h"
#include "platform/files/replacement.h"
#include "platform/text/numbers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <csignal>
#include <fstream>
#include <random>

namespace hx::test {
namespace {

constexpr std::uint32_t kDefaultCases = 150;
constexpr int kMostFailures = 5;

/// The limits of one case. They are wide because a small file may validly hold a blank image of
/// 64 MB, which is slow to decode without optimisation and under the sanitizers.
constexpr int kProcessorSeconds = 60;
constexpr int kWaitingSeconds = 200;
constexpr std::int64_t kFilledBytes = 512 << 20;

constexpr std::string_view kExtremeNumbers[] = {"0",
                                                "-1",
                                                "1",
                                                "255",
                                                "256",
                                                "32768",
                                                "65535",
                                                "65536",
                                                "1000000",
                                                "100000000",
                                                "2147483647",
                                                "-2147483648",
                                                "2147483648",
                                                "4294967295",
                                                "4294967296",
                                                "1e9",
                                                "-1e9",
                                                "3e38",
                                                "1e39",
                                                "1e308",
                                                "-1e308",
                                                "1e999",
                                                "1e-320",
                                                "nan",
                                                "inf",
                                                "0x7FFFFFFF",
                                                "0xFFFFFFFF",
                                                "1073741824",
                                                "99999999999",
                                                "9223372036854775807",
                                                "99999999999999999999999"};

class Mutator {
public:
    Mutator(Bytes bytes, std::uint32_t seed) : bytes_(std::move(bytes)), random_(seed) {}

    Bytes Run() &&
    {
        // Most cases have one edit, since a second one is seldom reached after a refusal.
        do
            Edit();
        while (Below(3) == 0);
        return std::move(bytes_);
    }

private:
    /// Not a distribution of the standard library, whose results differ between its versions.
    std::size_t Below(std::size_t limit) { return random_() % limit; }

    template <class T, std::size_t Count>
    T OneOf(const T (&values)[Count])
    {
        return values[Below(Count)];
    }

    void Edit()
    {
        if (bytes_.empty())
            return;
        const std::size_t place = Place();
        const std::size_t stretch = std::min(1 + Below(Below(2) ? 4 : 64), bytes_.size() - place);
        const auto first = bytes_.begin() + place;
        switch (Below(16)) {
        case 0:
            return bytes_.resize(place);
        case 1:
        case 2:
            *first ^= 1 << Below(8);
            return;
        case 3:
            std::generate_n(first, stretch, std::ref(random_));
            return;
        case 4:
        case 5:
            *first = Extreme<std::uint8_t>();
            return;
        case 6:
            return Splice(place, stretch, {});
        case 7:
            return Splice(place, 0, Bytes(first, first + stretch));
        case 8:
        case 9:
        case 10:
            if (ReplaceNumber(place))
                return;
            [[fallthrough]];
        default:
            return OverwriteField(place);
        }
    }

    /// Headers lie at either end of a file, and fields where the padding is interrupted.
    std::size_t Place()
    {
        const std::size_t size = bytes_.size();
        const std::size_t reach = std::min(size, OneOf<std::size_t>({64, 256, 1024, size, size}));
        const bool fromEnd = Below(4) == 0;
        std::size_t place = 0;
        for (int attempt = Below(8) == 0 ? 1 : 30; attempt > 0; --attempt) {
            place = fromEnd ? size - 1 - Below(reach) : Below(reach);
            if (place == 0 || bytes_[place] != bytes_[place - 1])
                break;
        }
        return place;
    }

    template <class Word>
    Word Extreme()
    {
        constexpr Word kAll = ~Word{}, kSign = kAll / 2 + 1;
        const Word power = Word{1} << Below(8 * sizeof(Word));
        return OneOf<Word>({0, 1, kAll, kSign, kSign - 1, Word(kAll - Below(16)), Word(Below(33)),
                            power, Word(power - 1), Word(bytes_.size() - Below(8))});
    }

    template <class Real>
    Real ExtremeReal()
    {
        using Limits = std::numeric_limits<Real>;
        return OneOf<Real>({Limits::quiet_NaN(), Limits::infinity(), Limits::max(),
                            Limits::lowest(), Limits::denorm_min(), 3e9, -1e9});
    }

    void OverwriteField(std::size_t place)
    {
        switch (Below(9)) {
        case 0:
            return Overwrite(place, Extreme<std::uint64_t>());
        case 1:
            return Below(2) ? Overwrite(place, ExtremeReal<float>())
                            : Overwrite(place, ExtremeReal<double>());
        case 2:
        case 3:
        case 4:
            return Overwrite(place, Extreme<std::uint16_t>());
        default:
            return Overwrite(place, Extreme<std::uint32_t>());
        }
    }

    template <class Field>
    void Overwrite(std::size_t place, Field value)
    {
        if (Below(2))
            place -= place % sizeof value;
        if (place + sizeof value <= bytes_.size())
            Store(&bytes_[place], value, Below(2) ? ByteOrder::Little : ByteOrder::Big);
    }

    /// Replaces the next written number, if there is one. Half of the time nothing else moves, for
    /// the sake of fixed columns and of offsets.
    bool ReplaceNumber(std::size_t place)
    {
        constexpr std::string_view kDigits = "0123456789.";
        const std::string_view text = AsText(bytes_);
        const std::size_t digit = text.find_first_of(kDigits, place);
        if (digit == text.npos)
            return false;
        const std::size_t start = text.find_last_not_of(kDigits, digit) + 1;
        const std::size_t end = std::min(text.find_first_not_of(kDigits, digit), text.size());

        const std::string_view number = OneOf(kExtremeNumbers);
        const std::size_t replaced = Below(2) ? end - start : std::min(end, number.size());
        Splice(end - replaced, replaced, BytesOf(number));
        return true;
    }

    void Splice(std::size_t place, std::size_t removed, const Bytes& inserted)
    {
        const auto first = bytes_.begin() + place;
        bytes_.insert(bytes_.erase(first, first + removed), inserted.begin(), inserted.end());
    }

    Bytes bytes_;
    std::mt19937 random_;
};

std::uint32_t Setting(const char* variable, std::uint32_t fallback)
{
    const char* value = std::getenv(variable);
    return value ? LeadingInt(std::string_view(value)) : fallback;
}

std::int64_t ResidentBytes(pid_t process)
{
    std::int64_t mappedPages = 0, residentPages = 0;
    std::ifstream(fmt::format("/proc/{}/statm", process)) >> mappedPages >> residentPages;
    return residentPages * getpagesize();
}

bool HasLeaked()
{
#ifdef __SANITIZE_ADDRESS__
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

int FailuresSoFar()
{
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

using Seed = std::atomic<std::uint32_t>;
using Case = std::function<void(std::uint32_t seed)>;

struct Fault {
    /// The end of the range for a leak, which is looked for only after the last case.
    std::uint32_t seed;
    std::string what;
};

/// The life of the child process. It leaves `seed` at the case that failed, or else at `end`.
[[noreturn]] void RunCases(Seed& seed, std::uint32_t end, const Case& runCase) noexcept
{
    const int earlierFailures = FailuresSoFar();
    for (; seed < end; ++seed) {
        const itimerval limit{.it_value = {kProcessorSeconds}};
        setitimer(ITIMER_PROF, &limit, nullptr);
        alarm(kWaitingSeconds);
        EXPECT_NO_THROW(AllowRefusal([&] { runCase(seed); }));
        if (FailuresSoFar() > earlierFailures)
            break;
    }
    std::fflush(nullptr);
    _exit(seed < end || HasLeaked() ? EXIT_FAILURE : EXIT_SUCCESS);
}

/// Waits for the child, and tells what went wrong with it; nothing if all went well.
std::string Supervise(pid_t child, const Seed& seed)
{
    constexpr int kPollMicroseconds = 10'000;
    std::optional<std::uint32_t> watched;
    std::int64_t residentAtStart = 0;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        const std::int64_t resident = ResidentBytes(child);
        if (const std::uint32_t current = seed; std::exchange(watched, current) != current)
            residentAtStart = resident;
        if (resident - residentAtStart > kFilledBytes) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return "filled the memory";
        }
        usleep(kPollMicroseconds);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == EXIT_SUCCESS ? "" : "failed as shown above";
    return WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGALRM ? "hung" : "crashed";
}

/// Runs the cases from `first` up to `end` in a child process, as far as they go well.
std::optional<Fault> FindFault(std::uint32_t first, std::uint32_t end, const Case& runCase)
{
    void* shared =
        mmap(nullptr, sizeof(Seed), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    Require(shared != MAP_FAILED, E_OUTOFMEMORY);
    const ScopeExit unmap([&] { munmap(shared, sizeof(Seed)); });
    Seed& seed = *new (shared) Seed(first);

    std::fflush(nullptr);
    const pid_t child = fork();
    Require(child >= 0, E_FAIL, "No process could be started.");
    if (child == 0)
        RunCases(seed, end, runCase);
    const std::string what = Supervise(child, seed);
    return what.empty() ? std::nullopt : std::optional(Fault{seed, what});
}

std::string SaveCopy(const Bytes& bytes, std::uint32_t seed)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const auto file = std::filesystem::temp_directory_path() /
                      fmt::format("hx-{}.{}-{}", test.test_suite_name(), test.name(), seed);
    WriteWholeFile(file, bytes);
    return file;
}

} // namespace

void AllowRefusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Error& error) {
        // These are what an interface method makes of an exception that nobody meant to throw.
        if (error.Code() == E_OUTOFMEMORY || error.Code() == E_UNEXPECTED)
            throw;
    }
}

void ExpectSurvives(const std::function<void()>& read)
{
    if (const auto fault = FindFault(0, 1, [&](auto) { read(); }))
        ADD_FAILURE() << "The reader " << fault->what << ".";
}

void ExpectSurvivesDamage(const std::vector<Bytes>& intact,
                          const std::function<void(const Bytes&)>& read)
{
    for (const Bytes& bytes : intact)
        ASSERT_NO_THROW(read(bytes)) << "with intact input " << &bytes - intact.data();
    const auto copyOf = [&](std::uint32_t seed) {
        return Mutator(intact[seed % intact.size()], seed).Run();
    };

    std::uint32_t first = Setting("HX_MUTATION_SEED", 0);
    const std::uint32_t end = first + Setting("HX_MUTATIONS", kDefaultCases);
    for (int failures = 0; first < end && failures < kMostFailures; ++failures) {
        const auto fault = FindFault(first, end, [&](auto seed) { read(copyOf(seed)); });
        if (!fault)
            return;
        ASSERT_LT(fault->seed, end) << "A case from seed " << first << " on leaked memory.";
        ADD_FAILURE() << fmt::format("The reader {}. Its input is in {}; to repeat the case, set "
                                     "HX_MUTATION_SEED={} HX_MUTATIONS=1.",
                                     fault->what, SaveCopy(copyOf(fault->seed), fault->seed),
                                     fault->seed);
        first = fault->seed + 1;
    }
}

} // namespace hx::test

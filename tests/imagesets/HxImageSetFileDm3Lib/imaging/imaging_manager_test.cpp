/*
 * Checks the shared imaging manager as the source of type descriptors, conversions and extensions,
 * and the functions that lay an array out in memory. Fixture helpers turn numeric codes into
 * descriptors, which then go to FindConversion, Convert or ComputeArrayLayout. Descriptors and
 * conversions are compared by address, which works because they come from one manager. The log
 * kind tests build registries of their own, so that numbering starts afresh and the manager's
 * registry is left as it was.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/log_kinds.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/array_layout.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hx::dm {
namespace {

class Manager : public testing::Test {
protected:
    const DataTypeDescriptor& Type(std::uint32_t code) const
    {
        return *manager_->GetDataTypeDescriptor(code);
    }
    const DataTypeConversion* Find(std::uint32_t from, std::uint32_t to) const
    {
        return manager_->FindConversion(Type(from), Type(to));
    }
    // The hexadecimal digits of a key are the category, the numeric kind, the layout and, in the
    // last two, the bits of a component. Code 16 has category 3, kind 2, layout 1 and 8-bit
    // components, which makes 0x32108.
    const DataTypeDescriptor* ByKey(std::uint32_t key) const
    {
        return GetDataTypeByCode(*manager_, key);
    }

    std::shared_ptr<ImagingManager> manager_ = ImageUtilGlobals::Instance()->GetImagingManager();
};

TEST_F(Manager, FindsConversionsWithinCategories)
{
    // A single conversion object serves the multi-component pairs below, so its address tells
    // whether a pair is handled by component or by a scalar conversion.
    const DataTypeConversion* tuple = Find(3, 13);
    ASSERT_NE(tuple, nullptr);
    EXPECT_NE(Find(1, 2), nullptr);
    EXPECT_NE(Find(1, 2), tuple);
    EXPECT_NE(Find(2, 2), tuple);
    // A real widens to a complex through the tuple conversion, but the reverse has no conversion.
    EXPECT_EQ(Find(2, 13), tuple);
    EXPECT_EQ(Find(3, 2), nullptr);
    EXPECT_EQ(Find(15, 25), tuple);
    EXPECT_EQ(Find(25, 15), tuple);
    // Points and rects do not convert into each other, nor does a real into an RGB, whereas RGB
    // and RGBA convert both ways.
    EXPECT_EQ(Find(29, 34), nullptr);
    EXPECT_EQ(Find(2, 18), nullptr);
    EXPECT_EQ(Find(15, 16), tuple);
    EXPECT_EQ(Find(3, 3), tuple);
}

TEST_F(Manager, FindsTypesByTheirProperties)
{
    EXPECT_EQ(ByKey(0x13040), &Type(12));
    EXPECT_EQ(ByKey(0x32108), &Type(16));
    EXPECT_EQ(ByKey(0x61110), &Type(34));
    EXPECT_EQ(ByKey(0x53020), &Type(32));
    EXPECT_EQ(ByKey(0x63120), &Type(36));
    EXPECT_EQ(ByKey(0x63020), &Type(37));
    EXPECT_EQ(ByKey(0x53040), &Type(33));
    EXPECT_EQ(ByKey(0x63040), &Type(38));
    // No type matches these keys: there is no 16-bit real, no 16-bit rect in layout 0 and no point
    // of 32-bit integers.
    EXPECT_EQ(ByKey(0x13010), nullptr);
    EXPECT_EQ(ByKey(0x61010), nullptr);
    EXPECT_EQ(ByKey(0x51020), nullptr);
}

TEST_F(Manager, IsOneAndAnswersItsExtensions)
{
    EXPECT_EQ(ImageUtilGlobals::Instance(), ImageUtilGlobals::Instance());
    EXPECT_EQ(ImageUtilGlobals::Instance()->GetImagingManager(), manager_);
    // This copy is made before the count is read, so the later rise by one comes from the pointer
    // that QueryExtension returns.
    const std::shared_ptr<I_ObjectExtension> self = manager_;
    const long before = manager_.use_count();
    const auto asked = manager_->QueryExtension(self, kImagingManagerId);
    EXPECT_EQ(asked, self);
    EXPECT_EQ(manager_.use_count(), before + 1);
    EXPECT_EQ(manager_->QueryExtension(self, kObjectExtensionId), self);
    // An identifier that the manager does not answer gives null.
    EXPECT_EQ(manager_->QueryExtension(self, kBufferId), nullptr);
    EXPECT_EQ(manager_->GetHeapAllocator(), manager_->GetHeapAllocator());
}

TEST_F(Manager, ConvertsTuplesByComponent)
{
    // Components are matched by index, not by byte. Layout 1 stores them in reverse, so the 10 at
    // byte 0 lands at byte 2.
    const std::uint8_t rgb[3] = {10, 20, 30};
    std::uint8_t reversed[3] = {};
    Find(15, 16)->Convert(Type(15), Type(16), 1, rgb, 3, reversed, 3);
    EXPECT_EQ(reversed[0], 30);
    EXPECT_EQ(reversed[2], 10);
    // Values are not rescaled between ranges: 65535 stays 65535.0. The source has no alpha, so the
    // destination's alpha is set to 0 in place of the 9 it held.
    const std::uint16_t wide[3] = {1, 2, 65535};
    float rgba[4] = {9, 9, 9, 9};
    Find(17, 25)->Convert(Type(17), Type(25), 1, wide, 6, rgba, 16);
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_EQ(rgba[2], 65535.0f);
    EXPECT_EQ(rgba[3], 0.0f);
    // The absent imaginary part is likewise written as 0.
    const float real = 2.5f;
    double complex[2] = {9, 9};
    Find(2, 13)->Convert(Type(2), Type(13), 1, &real, 4, complex, 16);
    EXPECT_EQ(complex[0], 2.5);
    EXPECT_EQ(complex[1], 0.0);
}

TEST_F(Manager, KeepsTheLogKinds)
{
    // A new registry already holds the default kind 1, so the first kind registered gets number 2.
    LogKindRegistry registry;
    EXPECT_EQ(registry.DefaultKind(), 1);
    const auto writer = [](std::span<const std::uint64_t>, std::span<std::uint8_t>) {
        return std::uint64_t{0};
    };
    const auto reader = [](std::span<const std::uint8_t>, std::span<char>) {
        return std::uint64_t{0};
    };
    EXPECT_EQ(registry.RegisterLogKind(5, writer, reader), 2);
    EXPECT_EQ(registry.RegisterLogKind(6, writer, reader), 3);
    // A freed number is handed out again before higher ones. The count is then 3: the default, the
    // reused 2 and the 3.
    registry.UnregisterLogKind(2);
    EXPECT_EQ(registry.RegisterLogKind(7, writer, reader), 2);
    EXPECT_EQ(registry.KindCount(), 3u);
    EXPECT_NE(manager_->GetLogKindRegistry(), nullptr);
}

TEST(LogKinds, StopAt65533)
{
    LogKindRegistry registry;
    const auto writer = [](std::span<const std::uint64_t>, std::span<std::uint8_t>) {
        return std::uint64_t{0};
    };
    const auto reader = [](std::span<const std::uint8_t>, std::span<char>) {
        return std::uint64_t{0};
    };
    // Fills the registry to its limit, so that the next registration is the one that must throw.
    while (registry.KindCount() < LogKindRegistry::kMostKinds)
        registry.RegisterLogKind(0, writer, reader);
    try {
        registry.RegisterLogKind(0, writer, reader);
        // Reached when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE();
    } catch (const FoundationError& error) {
        EXPECT_STREQ(error.what(), "File \"HighResolutionLogger\", Line 60: Assertion "
                                   "\"fLogKinds.size() < (LogKinds::size_type) ( "
                                   "std::numeric_limits<uint16>::max() - 2 )\" Failed!");
    }
}

// One layout request with the expected total size in bytes and the expected count and byte stride
// per dimension. The first dimension is the innermost.
struct LayoutCase {
    const char* name;
    std::vector<std::uint64_t> extents;
    std::uint32_t code;
    std::array<std::uint32_t, 6> alignment;
    LayoutMode mode;
    std::uint64_t size;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> strides;
};

TEST_F(Manager, LaysOutArrays)
{
    // In the aligned case the alignment entry widens the 40-byte row to 48, so 20 rows take 960
    // bytes. Half plus one turns 9 into 9 / 2 + 1 = 5 elements of 8 bytes, and 4 rows of 40 make
    // 160. Half skips the leading extent of 1 and halves the 8, which gives 4 x 16 = 64 bytes a
    // row and 128 in all. Without extents there is one element and no dimension.
    const LayoutCase cases[] = {
        {"plain", {10, 20}, 7, {}, LayoutMode::Plain, 800, {10, 20}, {4, 40}},
        {"aligned", {10, 20}, 7, {0, 4}, LayoutMode::Plain, 960, {10, 20}, {4, 48}},
        {"half plus one", {9, 4}, 3, {}, LayoutMode::HalfPlusOne, 160, {5, 4}, {8, 40}},
        {"half", {1, 8, 2}, 13, {}, LayoutMode::Half, 128, {4, 2}, {16, 64}},
        {"none", {}, 12, {}, LayoutMode::Plain, 8, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayLayout layout;
        EXPECT_EQ(ComputeArrayLayout(c.extents, &Type(c.code), c.alignment, c.mode, layout),
                  c.size);
        // Must stop the test on a mismatch, because the loop reads as many dimensions as are
        // expected.
        ASSERT_EQ(layout.dimensionCount, c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            EXPECT_EQ(layout.dimensions[i].count, c.counts[i]);
            EXPECT_EQ(layout.dimensions[i].stride, c.strides[i]);
        }
    }
    // Extents 8 and 9 both give 5 elements in this mode, so the flag records which of them it was.
    ArrayLayout layout;
    ComputeArrayLayout(std::vector<std::uint64_t>{9}, &Type(3), {}, LayoutMode::HalfPlusOne,
                       layout);
    EXPECT_TRUE(layout.oddExtent);
    // An empty product is 1: an array without dimensions holds one element.
    EXPECT_EQ(ElementCount(std::vector<std::uint64_t>{}), 1u);
    EXPECT_EQ(ElementCount(std::vector<std::uint64_t>{3, 4}), 12u);
}

TEST_F(Manager, RefusesLayoutsItCannotMake)
{
    // Returns the code of the exception, or 0 when the layout was made.
    const auto code = [&](std::vector<std::uint64_t> extents, const DataTypeDescriptor* type,
                          LayoutMode mode) {
        ArrayLayout layout;
        try {
            ComputeArrayLayout(extents, type, {}, mode, layout);
        } catch (const ImagingException& error) {
            return error.Code();
        }
        return 0;
    };
    EXPECT_EQ(code({2}, nullptr, LayoutMode::Plain), 170);
    // After the leading 1 the extent to halve is 7, which is odd, hence 1402. The next case fails
    // with 1401 because its type is real, not complex.
    EXPECT_EQ(code({1, 7}, &Type(3), LayoutMode::Half), 1402);
    EXPECT_EQ(code({8}, &Type(2), LayoutMode::Half), 1401);
    EXPECT_EQ(code({1, 1, 1, 1, 1, 1}, &Type(2), LayoutMode::Plain), 1401);
    // 2^40 x 2^40 elements overflow a 64-bit size.
    EXPECT_EQ(code({1ull << 40, 1ull << 40}, &Type(2), LayoutMode::Plain), 1401);
    EXPECT_STREQ(ImagingException(1402).what(), "ImagingException (1402)");
}

} // namespace
} // namespace hx::dm

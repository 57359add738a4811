#pragma once

#include "tests/support/samples.h"
#include "tests/support/streams.h"

namespace hx::test {

/// A sample file and what it must read as. The hash is given where it is not the manifest's.
struct SampleVariant {
    std::string_view name;
    hxPixelTypeCode type;
    std::string_view pixelSha256 = {};
};

/// Reads each file whole and in parts.
inline void ExpectReads(StreamTest& test, std::span<const SampleVariant> variants)
{
    for (const auto& [name, type, pixelSha256] : variants) {
        const api::Image image = test.Read(Sample(name));
        EXPECT_EQ(image.TypeCode(), type) << name;
        EXPECT_TRUE(MatchesSample(image, name, pixelSha256));
        test.ExpectPartialReadsAgree(Sample(name));
    }
}

} // namespace hx::test

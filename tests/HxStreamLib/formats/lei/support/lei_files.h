#pragma once

// Leica series descriptions as the tests write them.

#include "platform/base/byte_order.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hx::test {

struct LeiDimension {
    std::uint32_t id;
    int size;
    std::u16string length;
    std::u16string origin;
};

struct LeiSetting {
    std::u16string key;
    std::uint16_t type;
    double number;
    std::u16string text;
};

/// A description of planes of 9 x 6 pixels, in "p0.tif", "p1.tif" and so on.
struct LeiSeries {
    int planes = 1;
    int bits = 8;
    int samples = 1;
    /// Those beyond x and y.
    std::vector<LeiDimension> dimensions;
    std::vector<LeiSetting> settings;
    std::vector<std::u16string> stamps;
    std::uint32_t version = 0x2600'0000;
    std::u16string extension = u"TIF";
    int nameLength = 10;
    std::uint32_t nextDirectory = 0;
    /// The id of a block that the directory names a second time, after all the others.
    std::uint32_t repeatedBlock = 0;
};

/// The description file of the series, without its planes.
Bytes LeiOf(const LeiSeries& series);

} // namespace hx::test

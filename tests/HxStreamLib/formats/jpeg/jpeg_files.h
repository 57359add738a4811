/*
 * Gives the JPEG tests a fixture that builds a small grey picture with chosen markers.
 */
#pragma once

#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/support/streams.h"

namespace hx::test {

struct JpegTest : StreamTest {
    enum MarkerCode : std::uint8_t { kApp1 = 0xE1, kApp13 = 0xED, kComment = 0xFE };

    struct Marker {
        MarkerCode code;
        std::string content;
    };

    JpegTest() : StreamTest(u"HxStreamLib.HxStreamjpg") {}

    /// A small picture that starts with these markers.
    std::filesystem::path FileWith(const std::vector<Marker>& markers) const
    {
        // The first two bytes are the start-of-image marker, which has to stay in front of the
        // added ones.
        const Bytes plain = ReadWholeFile(Write("plain.jpg", NewImage(hxptGray8, 8, 8)));
        ByteWriter out(ByteOrder::Big);
        out.Append(std::span(plain).first(2));
        // The length counts its own two bytes but not the marker code: "first" gets 7.
        for (const auto& [code, content] : markers)
            out.U8(0xFF).U8(code).U16(content.size() + 2).Text(content);
        return MakeFile("marked.jpg", out.Append(std::span(plain).subspan(2)).Data());
    }
};

} // namespace hx::test

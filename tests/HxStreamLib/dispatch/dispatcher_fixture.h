/*
 * Gives the dispatcher tests one stream object and two image files to work on. The stream is
 * shared by all calls within a test, so names, formats and settings carry over from one helper
 * call to the next.
 */
#pragma once

#include "platform/files/paths.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {

class DispatcherTest : public StreamTest {
protected:
    DispatcherTest() : StreamTest(u"HxStreamLib.HxStream") {}

    /// Opens, reads and closes with the test's one stream.
    api::Image ReadWithStream(const Variant& source) const
    {
        stream.Open(source);
        api::Image image = stream.Read();
        stream.Close();
        return image;
    }

    void WriteWithStream(const Variant& destination, const api::Image& image) const
    {
        stream.Open(destination, hxSTREAM_WRITE);
        stream.Write(image);
        stream.Close();
    }

    std::u16string PathOf(const std::filesystem::path& name) const
    {
        return PathText(folder / name);
    }

    // Members are initialised in this order, and the files need their images first. The images
    // differ in size and pixel type, so mixing them up shows.
    const api::Stream stream = NewStream();
    const api::Image small = NoiseImage(hxptGray8, 7, 5);
    const api::Image large = NoiseImage(hxptRGB16, 31, 18);
    const std::filesystem::path smallFile = Write("small.png", small);
    const std::filesystem::path largeFile = Write("large.png", large);
};

} // namespace hx::test

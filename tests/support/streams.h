#pragma once

// Image files in tests. The test program lists HxStreamLib among its SERVERS.

#include "HxStreamLib/core/messages.h"
#include "interfaces/HxStreamLib/stream.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/samples.h"

namespace hx::test {

/// What Write raises when the format refuses an image or fails: the bare message.
inline constexpr HRESULT kWriteRefused = HXU::MessageIdOf(stream::kInvalidDestination);

/// A sample file and what it must read as. The hash is given where it is not the manifest's.
struct SampleVariant {
    std::string_view name;
    hxPixelTypeCode type;
    std::string_view pixelSha256 = {};
};

/// Tests of one format class, or of the dispatcher:
///
///     struct PngTest : StreamTest {
///         PngTest() : StreamTest(u"HxStreamLib.HxStreampng") {}
///     };
class StreamTest : public HostTest {
protected:
    using Configure = std::function<void(const api::Stream&)>;

    explicit StreamTest(std::u16string_view progId) : progId_(progId) {}

    api::Stream NewStream() const;
    api::Stream Open(const std::filesystem::path& file, hxfmFileMode mode = hxSTREAM_READ) const;

    /// `configure` runs between Open and Read or Write.
    api::Image Read(const std::filesystem::path& file, const Configure& configure = {}) const;
    /// Writes all frames to a file of this name in `folder`, and returns its path.
    std::filesystem::path Write(const std::filesystem::path& name, const api::Image& image,
                                const Configure& configure = {}) const;

    /// A file of these bytes in `folder`.
    std::filesystem::path MakeFile(const std::filesystem::path& name, ByteSpan bytes) const;

    /// Expects a crop, a padded read, a preview, the last frame alone and a second read from the
    /// same stream to give what a whole read of the file has in those places.
    void ExpectPartialReadsAgree(const std::filesystem::path& file) const;

    /// Reads each file whole and in parts.
    void ExpectReadsSamples(std::span<const SampleVariant> variants) const;

    /// Reads copies of a small file that are cut short or have a byte changed, whole and as a
    /// preview. They may fail; a crash, a hang or a sanitizer's report is what this looks for.
    void ReadDamagedCopies(const std::filesystem::path& file, int copies = 60) const;

    const ScratchFolder folder;

private:
    std::u16string progId_;
};

} // namespace hx::test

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

/// A file and what it held when it was named, since builders use one name again and again.
struct Specimen {
    Specimen(std::filesystem::path file);

    std::filesystem::path file;
    Bytes bytes;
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

    /// Has the dispatcher give the file's properties, all of its pixels, a thumbnail and a crop.
    /// Of refusals, only that of the whole is thrown.
    void ReadInEveryWay(const std::filesystem::path& file) const;

    /// Reads damaged copies of small files, each in one of those ways; see mutations.h. They take
    /// the name of the first file. If they are companion files, `opened` is the one that they go
    /// with.
    void ReadDamagedCopies(const std::vector<Specimen>& variants,
                           const std::filesystem::path& opened = {}) const;

    /// How the whole of a valid file is read.
    virtual hxfmFileMode ReadingMode() const { return hxSTREAM_READ; }

    const ScratchFolder folder;

private:
    std::u16string progId_;
};

} // namespace hx::test

/*
 * Reads volumes kept as a text header and a separate file of raw samples. Opening by either name
 * finds both files, takes the dimensions from the header and the sample type from the length of
 * the data, and leaves the data file open for reading frames. Duplicate copies the pair under
 * matching names, and relies on the paths that opening has set.
 */
#include "HxStreamLib/core/file_duplication.h"
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/deblura/deblura_volume.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/deblura.h"
#include "platform/base/numeric.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/storage.h"

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
};

/// Deblura volumes, which open by the name of their header or of their data.
class CHxStreamdlh final : public CHxStreamCommon<IHxStreamdlh> {
public:
    CHxStreamdlh() : CHxStreamCommon(kTraits) {}

    HRESULT Duplicate(VARIANT destination) override;

private:
    void OpenFile(hxfmFileMode mode) override;
    // Only the data file is held open; the header is read whole while opening. The paths stay
    // behind, so an open data file is the sign of an open volume.
    void CloseFile() noexcept override { data_ = {}; }
    /// Both, whichever the volume was opened by.
    std::vector<std::filesystem::path> OtherFilesRead() const override
    {
        return {files_.header, files_.data};
    }
    void ReadFrameData(FrameTarget& target) override
    {
        // The data has no header of its own and its slices follow one another, so a frame starts
        // at its number times its size.
        target.ReadRaw(data_, CurrentFrame() * Layout().FrameBytes());
    }

    DebluraFiles files_;
    File data_;
};

HRESULT CHxStreamdlh::Duplicate(VARIANT destination)
{
    return Guarded(kIdDuplicate, [&] {
        Require(data_, kNotOpen);
        // A string is a path and no object, so it is dealt with before the destination is asked
        // for interfaces.
        if (Dereferenced(destination).vt == VT_BSTR)
            return files_.CopyTo(ToPath(As<std::u16string>(destination)));
        if (const auto storage = TryQuery<IStorage>(ObjectOf(destination)))
            return files_.CopyTo(*storage);

        const auto stream = TryQuery<IStream>(ObjectOf(destination));
        Require(stream, E_INVALIDARG);
        // The header is already in the stream when the call fails with E_POINTER, so a caller may
        // find it there despite the error.
        CopyFileToStream(files_.header, *stream);
        Throw(E_POINTER, "A stream takes only the header of a volume; its data needs a storage.");
    });
}

void CHxStreamdlh::OpenFile(hxfmFileMode mode)
{
    RefuseWriting(mode);
    const auto [headerPath, dataPath] = DebluraFiles::NamedBy(Path());
    // If no companion is found the implied name is kept, and opening the file then decides.
    files_ = {FindCompanion(headerPath).value_or(headerPath),
              FindCompanion(dataPath).value_or(dataPath)};
    data_ = File(files_.data);
    const DebluraHeader header = ParseDebluraHeader(AsText(ReadWholeFile(files_.header)));
    // From here on the path of the stream is that of the data, even if the header was named.
    ReplacePath(files_.data);

    // Only the length of the data tells the type of its samples.
    const auto size = static_cast<std::int64_t>(data_.Size());
    const std::int64_t samples = CheckedProduct(header.width, header.height, header.depth);
    // A volume of 512 * 512 * 10 has 2621440 samples: 10485760 bytes make 4 for each, so they are
    // floats. Any other quotient is read as bytes. The division drops a remainder, so a few extra
    // bytes at the end do not change the type, and a volume without samples is never divided by.
    const bool isFloat = samples > 0 && size / samples == sizeof(float);
    DescribeFile({
        .width = header.width,
        .height = header.height,
        .frames = header.depth,
        .dataType = isFloat ? DataType::Float : DataType::UnsignedChar,
        .colorModel = hxcmMinIsBlack,
        .availableBytes = size,
        .storedPlain = true,
    });
    // The keys of the header state micrometers, so the sizes pass unconverted.
    Calibrations().SetPixelSize(header.pixelWidth, header.pixelHeight, hxluMicrometer);
}

std::string RegistryScript()
{
    // All three extensions lead to this one class, because a volume can be opened by its header or
    // by its data.
    return FormatScript({
        .name = "dlh",
        .aliases = {"dlb", "dlv"},
        .description = "Deblura Image",
        .extensions = "*.dlv;*.dlb;*.dlh",
        .entries = {{.key = "DLB"}, {.key = "DLV"}, {.key = "DLH"}},
        .supports = {"ColorSpace Mono", "DataTypes 8Bit Unsigned", "DataTypes 32Bit Float",
                     "PixelTypes 8Bit", "Compression None", "Byte Order RGB", "Support Sequence",
                     "XYZ Position"},
        .denies = {"Compression Other"},
    });
}

} // namespace

HXU::ClassEntry DebluraClass()
{
    return {CLSID_HxStreamdlh, u"HxStreamLib.HxStreamdlh", Allocate<CHxStreamdlh>, RegistryScript};
}

} // namespace hx::stream

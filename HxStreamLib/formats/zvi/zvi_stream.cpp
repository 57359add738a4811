/*
 * Offers a ZVI file as a stream that gives properties and a thumbnail, but no pixels of its
 * frames. OpenFile parses the file into file_, describes its layout and sets the calibration; the
 * frame labels and the thumbnail are then served from file_ until CloseFile drops it. The
 * thumbnail methods can be called with no file open, and then give nothing.
 */
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/properties_only.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/zvi/zvi_file.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/zvi.h"
#include "platform/base/flags.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsHasObscureProperties |
                    hxsCanReadPropertiesOnly | hxsHasNativeImageThumbnail,
};

FileLayout LayoutOf(const ZviFile& file)
{
    // The names bind in the order in which Planes declares its members, so that order must not
    // change alone.
    const auto [width, height, format] = file.Largest();
    // A format outside the four known ones, such as the initial -1, counts as 8-bit grey with one
    // channel. kColor16 gives three channels of UnsignedShort.
    const bool isColor = format == ZviFile::kColor8 || format == ZviFile::kColor16;
    const bool hasWords = format == ZviFile::kGrey16 || format == ZviFile::kColor16;
    return {
        .width = width,
        .height = height,
        .channels = isColor ? 3 : 1,
        .frames = file.ItemCount(),
        .dataType = hasWords ? DataType::UnsignedShort : DataType::UnsignedChar,
        .colorModel = isColor ? hxcmRGB : hxcmMinIsBlack,
    };
}

/// The properties and the thumbnail of Zeiss ZVI files.
class CHxStreamZVI final : public CHxStreamCommon<IHxStreamZVI> {
public:
    CHxStreamZVI() : CHxStreamCommon(kTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { file_.reset(); }
    void ReadFrameProperties(const FrameTransfer& frame) override
    {
        file_->LabelsOf(frame.streamFrame).ApplyTo(frame.image.Frame(frame.imageFrame));
    }

    std::vector<HXU::tCHxPoint<LONG>> GetNativeThumbnailSizes(LONG frame) override;
    api::Image GetThumbnailImage(LONG, LONG&, LONG&, hxsgtControlFlags flags) override;

    std::optional<ZviFile> file_;
};

void CHxStreamZVI::OpenFile(hxfmFileMode mode)
{
    // Comes first, so that a refused mode leaves file_ empty.
    RefuseAllButProperties(mode);
    DescribeFile(LayoutOf(file_.emplace(Path())));
    // A file without scaling has x = 0 and gets no calibration, rather than pixels of no size. A
    // scaling without a unit is taken as millimetres.
    if (const auto& [x, y, unit] = file_->PixelSize(); x > 0)
        Calibrations().SetPixelSize(x, y, unit.empty() ? u"mm" : unit);
}

/// The one thumbnail stands for the whole file, and for none of its frames.
std::vector<HXU::tCHxPoint<LONG>> CHxStreamZVI::GetNativeThumbnailSizes(LONG frame)
{
    const ZviFile::Size size = file_ ? file_->ThumbnailSize() : ZviFile::Size();
    // A negative frame asks for the whole file. A width of 0 means that the stream was too short
    // to tell its size, or that no file is open.
    if (frame >= 0 || size.width == 0)
        return {};
    return {{size.width, size.height}};
}

api::Image CHxStreamZVI::GetThumbnailImage(LONG, LONG&, LONG&, hxsgtControlFlags flags)
{
    if (!file_ || HasAny(flags, hxsgtAlwaysSynthesize))
        return nullptr;

    // The stream stands alone: aggregated by the File of an image, it would read into that image.
    const auto bitmap = RequireHostEngine(ControllingUnknown())
                            .CreateObject(u"HxStreamLib.HxStreambmp")
                            .As<api::Stream>();
    api::Image thumbnail;
    // A failure in here is not passed on: the result is dropped, the caller gets an empty image,
    // and Close below still runs.
    ToHResult([&] {
        const TemporaryFile copy("HxS", ".bmp");
        // The File is a temporary that ends with this statement, so the copy is complete and
        // closed before the bitmap stream opens it.
        File(copy.Path(), File::Mode::Update).Write(file_->ReadThumbnail());
        bitmap.Open(PathText(copy.Path()), hxSTREAM_READ);
        thumbnail = bitmap.Read(hxicfTemporary);
    });
    bitmap.Close();
    return thumbnail;
}

} // namespace

HXU::ClassEntry ZviClass()
{
    return {CLSID_HxStreamZVI, u"HxStreamLib.HxStreamZVI", Allocate<CHxStreamZVI>,
            [] { return PropertiesOnlyScript("ZVI", "Zeiss ZVI"); }};
}

} // namespace hx::stream

/*
 * Offers a timing file as a stream that has properties but no pixels. OpenFile parses the whole
 * file into file_ and describes the stream from it; ReadFrameProperties later labels frames from
 * the same object, without going back to the disk, until CloseFile empties it.
 */
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/properties_only.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/tim/tim_file.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/tim.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

/// The properties in Perkin-Elmer timing files.
class CHxStreamTIM final : public CHxStreamCommon<IHxStreamTIM> {
public:
    CHxStreamTIM() : CHxStreamCommon(kPropertiesOnlyTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { file_ = {}; }
    void ReadFrameProperties(const FrameTransfer& frame) override
    {
        // The plane is looked up by its number in the stream, but the labels go to its place in
        // the image, which is a number of its own.
        file_.LabelsOf(frame.streamFrame).ApplyTo(frame.image.Frame(frame.imageFrame));
    }

    TimFile file_;
};

void CHxStreamTIM::OpenFile(hxfmFileMode mode)
{
    // Comes first, so a refused mode reads no file.
    RefuseAllButProperties(mode);
    file_ = ReadTimFile(Path());
    const std::int32_t bits = file_.bitDepth;
    // A depth of 0, when no entry gave one, also counts as 8 bits or fewer here.
    DescribeFile({
        .width = file_.width,
        .height = file_.height,
        .frames = PlausiblePlaneCount(file_.PlaneCount(), Path()),
        .dataType = bits <= 8 ? DataType::UnsignedChar : DataType::UnsignedShort,
        .bitDepth = bits,
        .colorModel = hxcmMinIsBlack,
        .imageBits = ImageBitsFor(bits),
    });
    if (const auto& size = file_.pixelSize)
        Calibrations().SetPixelSize(size->x, size->y, FromWindows1252(size->unit));
    // Without a date in the file name this is 0.
    Metadata().acquisitionDate = file_.date.value_or(0);
}

} // namespace

HXU::ClassEntry TimClass()
{
    return {CLSID_HxStreamTIM, u"HxStreamLib.HxStreamTIM", Allocate<CHxStreamTIM>,
            [] { return PropertiesOnlyScript("TIM", "Perkin-Elmer"); }};
}

} // namespace hx::stream

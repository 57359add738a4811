#include "HxStreamLib/core/frame_labels.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/properties_only.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/wavelength.h"
#include "common/deltavision/dv_header.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/deltavision.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/files/file.h"

#include <map>

namespace hx::stream {
namespace {

using HXU::DvHeader;

constexpr LONG kShortestWavelength = 300;
constexpr LONG kLongestWavelength = 800;
constexpr LONG kRampSteps = 256;

constexpr DataType kDataTypeOfMode[] = {
    DataType::UnsignedChar, DataType::SignedShort, DataType::Float,         DataType::UnsignedLong,
    DataType::Double,       DataType::SignedShort, DataType::UnsignedShort, DataType::UnsignedLong,
};

/// Of signed samples as they are raised.
ValueRange RangeOfAllWaves(const DvHeader& header)
{
    const double offset = header.IsSigned() ? 32768 : 0;
    ValueRange range{.minimum = 65535 + offset, .maximum = 0};
    for (const HXU::DvWave& wave : header.waves) {
        range.minimum = std::min<double>(range.minimum, wave.minimum + offset);
        range.maximum = std::max<double>(range.maximum, wave.maximum + offset);
    }
    return range.IsProper() ? range : ValueRange();
}

/// Nothing unless it is that of light; files use the field for other things too.
std::optional<LONG> WavelengthOf(const DvHeader& header, LONG wave)
{
    const LONG nanometers = EntryAt(header.waves, wave).value_or(HXU::DvWave()).nanometers;
    const bool isLight = nanometers >= kShortestWavelength && nanometers <= kLongestWavelength;
    return isLight ? std::optional(nanometers) : std::nullopt;
}

api::PseudoColor MakeRamp(LONG nanometers)
{
    const auto ramp = api::PseudoColor::Create(CLSID_HxPseudoColor);
    ramp.SetCount(kRampSteps);
    ramp.SetStartColor(0);
    ramp.SetEndColor(static_cast<LONG>(HxWavelengthToRgb(nanometers)));
    ramp.SetMode(hxpmRamp);
    ramp.SetActive(true);
    return ramp;
}

/// The properties of DeltaVision files. Z is taken to vary fastest, then time, then the wavelength.
class CHxStreamDV final : public CHxStreamCommon<IHxStreamDV> {
public:
    CHxStreamDV() : CHxStreamCommon(kPropertiesOnlyTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { ramps_.clear(); }
    void ReadFrameProperties(const FrameTransfer& transfer) override;

    const api::PseudoColor& RampOf(LONG wave, LONG nanometers);

    DvHeader header_;
    /// All planes of a wavelength share its colours.
    std::map<LONG, api::PseudoColor> ramps_;
};

void CHxStreamDV::OpenFile(hxfmFileMode mode)
{
    RefuseAllButProperties(mode);
    const File file(Path());
    header_ = HXU::ParseDvHeader(file.ReadAt(0, DvHeader::kSize));
    DescribeFile({
        .width = header_.width,
        .height = header_.height,
        .frames = PlausiblePlaneCount(header_.sections, Path()),
        .dataType = kDataTypeOfMode[static_cast<std::size_t>(header_.mode)],
        .bitDepth = header_.BitDepth(),
        .colorModel = hxcmMinIsBlack,
        .availableBytes = BytesAfter(file.Size(), header_.FirstPlaneOffset()),
        .storedPlain = true,
    });
    Metadata().valueRange = RangeOfAllWaves(header_);
    Calibrations().SetPixelSize(header_.pixelWidth, header_.pixelHeight, hxluMicrometer);
}

void CHxStreamDV::ReadFrameProperties(const FrameTransfer& transfer)
{
    const LONG zCount = header_.ZCount();
    const LONG z = transfer.streamFrame % zCount;
    const LONG time = transfer.streamFrame / zCount % header_.timeCount;
    const LONG wave = transfer.streamFrame / zCount / header_.timeCount;

    const api::Frame frame = transfer.image.Frame(transfer.imageFrame);
    FrameLabels labels;
    if (const std::optional<LONG> nanometers = WavelengthOf(header_, wave)) {
        labels.emissionWavelength = *nanometers;
        labels.channelName = WavelengthChannelName(*nanometers);
        frame.SetPseudoColor(RampOf(wave, *nanometers));
    } else if (wave < header_.waveCount) {
        labels.channelName = NumberedChannelName(wave);
    }
    if (zCount > 1)
        labels.z = header_.zOrigin + static_cast<float>(z) * header_.zStep;
    if (header_.timeCount > 1)
        labels.timePoint = time / kSecondsPerDay;
    labels.ApplyTo(frame);
}

const api::PseudoColor& CHxStreamDV::RampOf(LONG wave, LONG nanometers)
{
    api::PseudoColor& ramp = ramps_[wave];
    if (!ramp)
        ramp = MakeRamp(nanometers);
    return ramp;
}

} // namespace

HXU::ClassEntry DeltaVisionClass()
{
    return {CLSID_HxStreamDV, u"HxStreamLib.HxStreamDV", Allocate<CHxStreamDV>,
            [] { return PropertiesOnlyScript("DV", "DeltaVision"); }};
}

} // namespace hx::stream

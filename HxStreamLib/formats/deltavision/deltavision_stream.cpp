/*
 * Opens DeltaVision files for their properties alone. OpenFile parses the header, describes the
 * image from it and lets the file go; ReadFrameProperties then works from header_ without touching
 * the disk. It splits a frame number into Z, time and wavelength, and gives the frame its colour
 * ramp, attributes and Z position. What depends on the wavelength alone is cached in waveLabels_,
 * which belongs to the current header and is emptied whenever a file is opened or closed.
 */
#include "HxStreamLib/core/frame_labels.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/properties_only.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/wavelength.h"
#include "common/deltavision/dv_header.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/deltavision.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/files/file.h"

#include <vector>

namespace hx::stream {
namespace {

using HXU::DvHeader;

constexpr LONG kShortestWavelength = 300;
constexpr LONG kLongestWavelength = 800;
constexpr LONG kRampSteps = 256;

// Indexed by the header's mode, 0 to 7, so the order of the entries must not change.
constexpr DataType kDataTypeOfMode[] = {
    DataType::UnsignedChar, DataType::SignedShort, DataType::Float,         DataType::UnsignedLong,
    DataType::Double,       DataType::SignedShort, DataType::UnsignedShort, DataType::UnsignedLong,
};

/// Of signed samples as they are raised.
ValueRange RangeOfAllWaves(const DvHeader& header)
{
    const double offset = header.IsSigned() ? 32768 : 0;
    // Starts inverted, so that the first wave replaces both ends. A signed wave from -100 to 2000
    // gives 32668 to 34768.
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
    // A wave without an entry counts as a default DvWave. Both limits are inclusive: 300 and 800
    // pass, 299 and 801 do not.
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

/// What every plane of a wavelength is given. A file may have millions of planes and few
/// wavelengths, so this is made once for each.
struct WaveLabels {
    /// Empty for a wavelength without a name.
    Variant channelName;
    std::optional<double> emissionWavelength;
    /// Null without a wavelength of light.
    api::PseudoColor ramp;
};

// A wave of 525 nm gets a name, a wavelength and a ramp. One that is not of light gets just a
// numbered name, and beyond waveCount it gets nothing.
WaveLabels MakeWaveLabels(const DvHeader& header, LONG wave)
{
    WaveLabels labels;
    if (const std::optional<LONG> nanometers = WavelengthOf(header, wave)) {
        labels.channelName = Variant(WavelengthChannelName(*nanometers));
        labels.emissionWavelength = *nanometers;
        labels.ramp = MakeRamp(*nanometers);
    } else if (wave < header.waveCount) {
        labels.channelName = Variant(NumberedChannelName(wave));
    }
    return labels;
}

/// The properties of DeltaVision files. Z is taken to vary fastest, then time, then the wavelength.
class CHxStreamDV final : public CHxStreamCommon<IHxStreamDV> {
public:
    CHxStreamDV() : CHxStreamCommon(kPropertiesOnlyTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { waveLabels_.clear(); }
    void ReadFrameProperties(const FrameTransfer& transfer) override;

    // The reference points into waveLabels_, which may be reallocated by a call for a higher wave,
    // so use it before the next call.
    const WaveLabels& LabelsOf(LONG wave);

    DvHeader header_;
    /// By wavelength, each made when a plane of it is first read.
    std::vector<std::optional<WaveLabels>> waveLabels_;
};

void CHxStreamDV::OpenFile(hxfmFileMode mode)
{
    RefuseAllButProperties(mode);
    // Local, as nothing is read from the file once the header is parsed.
    const File file(Path());
    header_ = HXU::ParseDvHeader(file.ReadAt(0, DvHeader::kSize));
    // Labels of an earlier header would give this file's frames the wrong names and colours.
    waveLabels_.clear();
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
    // With 5 sections and 3 time points, frame 37 is z 2, time 1 and wave 2, as 37 = 2 * 15 + 1 *
    // 5 + 2. Both counts are divisors and must not be 0.
    const LONG zCount = header_.ZCount();
    const LONG z = transfer.streamFrame % zCount;
    const LONG time = transfer.streamFrame / zCount % header_.timeCount;
    // Not wrapped like the time, so surplus planes get a wave past waveCount instead of the labels
    // of an earlier one.
    const LONG wave = transfer.streamFrame / zCount / header_.timeCount;

    const WaveLabels& labels = LabelsOf(wave);
    const api::Frame frame = transfer.image.Frame(transfer.imageFrame);
    if (labels.ramp)
        frame.SetPseudoColor(labels.ramp);
    const bool named = !labels.channelName.IsEmpty();
    const bool timed = header_.timeCount > 1;
    if (named || labels.emissionWavelength || timed) {
        // The frame lists its attributes in the order in which they are first set.
        const api::Attributes attributes = frame.Attributes();
        if (named)
            attributes.SetValue(u"ChannelName", {}, labels.channelName);
        if (labels.emissionWavelength)
            attributes.SetValue(u"EmissionWavelength", {}, Variant(*labels.emissionWavelength));
        // The index of the time point, counted from 0, is divided as if it were in seconds.
        if (timed)
            attributes.SetValue(u"TimePoint", {}, Variant(time / kSecondsPerDay));
    }
    // A single section gets no Z. With an origin of 10 and a step of 0.2, section 2 lies at 10.4.
    if (zCount > 1)
        frame.SetZ(header_.zOrigin + static_cast<float>(z) * header_.zStep);
}

const WaveLabels& CHxStreamDV::LabelsOf(LONG wave)
{
    const auto index = static_cast<std::size_t>(wave);
    // Frames may be read in any order, so the vector grows to the highest wave asked for and
    // leaves gaps.
    if (index >= waveLabels_.size())
        waveLabels_.resize(index + 1);
    std::optional<WaveLabels>& labels = waveLabels_[index];
    // Labels that turn out empty are still stored, so they are not made again.
    if (!labels)
        labels = MakeWaveLabels(header_, wave);
    return *labels;
}

} // namespace

HXU::ClassEntry DeltaVisionClass()
{
    return {CLSID_HxStreamDV, u"HxStreamLib.HxStreamDV", Allocate<CHxStreamDV>,
            [] { return PropertiesOnlyScript("DV", "DeltaVision"); }};
}

} // namespace hx::stream

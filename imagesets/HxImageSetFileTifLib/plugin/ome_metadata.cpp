#include "imagesets/HxImageSetFileTifLib/plugin/ome_metadata.h"

#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <unordered_map>

namespace hx::tifset {
namespace {

constexpr double kNoDate = -1.0;

/// The properties of one group of the image's attributes.
class Properties {
public:
    Properties(const api::Image& image, std::u16string_view group)
        : attributes_(image.Attributes()), group_(group)
    {
    }

    void Text(std::u16string_view name, std::u16string_view value) const
    {
        if (!value.empty())
            attributes_.SetValue(name, group_, Variant(value));
    }

    void Positive(std::u16string_view name, double value) const
    {
        if (value > 0)
            attributes_.SetValue(name, group_, Variant(value));
    }

    /// A number written as text in the file; text without a number gives 0.
    void Number(std::u16string_view name, std::u16string_view value) const
    {
        if (!value.empty())
            attributes_.SetValue(name, group_, Variant(LeadingDouble(value)));
    }

    void NonZero(std::u16string_view name, std::u16string_view value) const
    {
        if (const double number = LeadingDouble(value); number != 0)
            attributes_.SetValue(name, group_, Variant(number));
    }

private:
    api::Attributes attributes_;
    std::u16string_view group_;
};

void ApplyObjective(const Properties& p, const OmeReadState& state, const OmeImage& image)
{
    if (image.ObjectiveRef.empty())
        return;
    const auto objective =
        std::find_if(state.Objectives.begin(), state.Objectives.end(),
                     [&](const OmeObjective& o) { return OmeNameIs(o.ID, image.ObjectiveRef); });
    if (objective == state.Objectives.end())
        return;
    p.Positive(u"RefractiveIndex", image.RefractiveIndex);
    p.Positive(u"NumericalAperture", objective->LensNA);
    p.Positive(u"Magnification", objective->NominalMagnification);
}

/// Files that describe channels by LogicalChannel name the detector of each.
void ApplyDetector(const Properties& p, const OmeReadState& state, std::int32_t c)
{
    const auto logical =
        std::find_if(state.LogicalChannels.begin(), state.LogicalChannels.end(),
                     [&](const OmeLogicalChannel& l) { return l.ChannelComponent == c; });
    if (logical == state.LogicalChannels.end())
        return;
    const auto detector =
        std::find_if(state.Detectors.begin(), state.Detectors.end(),
                     [&](const OmeDetector& d) { return OmeNameIs(d.ID, logical->DetectorRef); });
    if (detector == state.Detectors.end())
        return;
    p.NonZero(u"CaptureGain", detector->Gain);
    p.NonZero(u"CaptureOffset", detector->Offset);
    p.Text(u"Make", detector->Manufacturer);
    p.Text(u"CaptureDeviceModel", detector->Model);
    p.Text(u"Model", detector->Model);
    p.Text(u"CaptureDeviceUniqueID", detector->SerialNumber);
}

void ApplyChannel(const api::Image& image, const Properties& p, const OmeReadState& state,
                  const OmeDocument& d, std::int32_t c)
{
    if (std::size_t(c) >= d.Channels.size())
        return ApplyDetector(p, state, c);
    const OmeChannel& channel = d.Channels[c];
    p.Positive(u"EmissionWavelength", channel.EmissionWavelength);
    p.Positive(u"ExcitationWavelength", channel.ExcitationWavelength);
    p.Positive(u"CaptureGain", channel.DetectorGain);
    // The image takes the file's colour only; the set's channel also falls back on the light.
    if (channel.Color != -1)
        image.DisplayChannels().As<api::DisplayTint>().SetTint(channel.Color);
}

/// The planes of one channel by the Z and time indices that they carry.
class ChannelPlanes {
public:
    ChannelPlanes(const OmeDocument& d, std::int32_t c)
    {
        for (const OmePlane& plane : d.Planes) {
            if (plane.TheC == c)
                byIndex_.try_emplace(Key(plane.TheZ, plane.TheT), &plane);
        }
    }

    const OmePlane* Find(std::int32_t z, std::int32_t t) const
    {
        const auto found = byIndex_.find(Key(z, t));
        return found == byIndex_.end() ? nullptr : found->second;
    }

private:
    static std::uint64_t Key(std::int32_t z, std::int32_t t)
    {
        return std::uint64_t(std::uint32_t(z)) << 32 | std::uint32_t(t);
    }

    std::unordered_map<std::uint64_t, const OmePlane*> byIndex_;
};

/// The plane that describes frame i of channel c: the first whose indices are the frame's, or,
/// for planes that carry no indices, the one at the frame's place in the list.
const OmePlane* PlaneOfFrame(const OmeDocument& d, const ChannelPlanes& planes, std::int32_t c,
                             std::int32_t i)
{
    const std::int32_t z = i % d.SizeZ;
    const std::int32_t t =
        i / (d.SizeZ * std::max(d.ImageCount, 1) * std::max(d.AcquisitionCount, 1));
    if (const OmePlane* plane = planes.Find(z, t))
        return plane;
    const std::int32_t p = d.TiffDataList.empty() ? i : FindOmeTiffData(d, i, c);
    if (p < 0 || std::size_t(p) >= d.Planes.size())
        return nullptr;
    const OmePlane& plane = d.Planes[p];
    const bool unindexed = plane.TheC == -1 && plane.TheZ == -1 && plane.TheT == -1;
    return unindexed ? &plane : nullptr;
}

/// Stage positions and the first exposure of each frame, from its own plane when every frame has
/// one, else from the image's stage label or the Z spacing.
void ApplyFramePositions(const api::Image& image, const Properties& p, const OmeDocument& d,
                         std::int32_t c)
{
    const OmeImage& first = d.Images.front();
    const LONG n = image.FrameCount();
    const double dz = d.PhysicalSizeZ;
    const api::Frames frames = image.Frames({});
    if (d.Planes.size() == std::size_t(d.SizeC) * std::size_t(n)) {
        const ChannelPlanes planes(d, c);
        bool exposed = false;
        for (LONG i = 0; i < n; ++i) {
            const OmePlane* plane = PlaneOfFrame(d, planes, c, i);
            if (!plane)
                continue;
            const api::Frame frame = frames.Item(i);
            if (plane->HasPositionXY) {
                frame.SetX(plane->PositionX);
                frame.SetY(plane->PositionY);
            }
            if (plane->HasPositionZ)
                frame.SetZ(plane->PositionZ);
            else if (dz != 0)
                frame.SetZ(i * dz - n * dz / 2);
            if (plane->ExposureTime > 0 && !exposed) {
                p.Positive(u"CaptureExposure", plane->ExposureTime);
                exposed = true;
            }
        }
    } else if (!first.HasStagePosition && !first.HasStageZ) {
        for (LONG i = 0; i < n && dz > 0; ++i)
            frames.Item(i).SetZ(i * dz - (d.SizeZ - 1) * dz / 2);
    } else {
        for (LONG i = 0; i < n; ++i) {
            const api::Frame frame = frames.Item(i);
            if (first.HasStagePosition) {
                frame.SetX(first.StageX);
                frame.SetY(first.StageY);
            }
            if (first.HasStageZ)
                frame.SetZ(first.StageZ);
        }
    }
}

void ApplyEnvironment(const api::Image& image, const OmeImagingEnvironment& e)
{
    const Properties p(image, u"ImagingEnvironment");
    p.Number(u"AirPressure", e.AirPressure);
    p.Number(u"CO2Percent", e.CO2Percent);
    p.Number(u"Humidity", e.Humidity);
    p.Number(u"O2Percent", e.O2Percent);
    p.Number(u"Temperature", e.Temperature);
}

void ApplyLightSource(const api::Image& image, const OmeLightSource& light)
{
    const Properties p(image, u"LightSource");
    p.Text(u"ID", light.ID);
    p.Number(u"Intensity", light.Intensity);
    p.Text(u"LaserMedium", light.LaserMedium);
    p.Text(u"Manufacturer", light.Manufacturer);
    p.Text(u"Model", light.Model);
    p.Text(u"SerialNumber", light.SerialNumber);
    p.Text(u"Type", light.Type);
    p.Number(u"Wavelength", light.Wavelength);
}

} // namespace

LONG OmeChannelTint(const OmeChannel& channel)
{
    if (channel.Color >= 0)
        return channel.Color;
    if (channel.EmissionWavelength > 0)
        return LONG(imagesets::WavelengthToRgb(channel.EmissionWavelength));
    return -1;
}

void ApplyOmeMetadata(const api::Image& image, const OmeReadState& state,
                      const OmeDocument& document, std::int32_t c)
{
    if (document.Images.empty())
        return;
    const OmeImage& first = document.Images.front();
    if (first.AcquisitionDate != kNoDate)
        image.SetDate(-3, first.AcquisitionDate);
    const Properties p(image, u"");
    p.Text(u"Caption", first.Description);
    ApplyObjective(p, state, first);
    ApplyChannel(image, p, state, document, c);
    ApplyFramePositions(image, p, document, c);
    ApplyEnvironment(image, first.ImagingEnvironment);
    ApplyLightSource(image, first.LightSource);
}

} // namespace hx::tifset

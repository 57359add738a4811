/*
 * Carries the parsed records of an OME document over to a host image: date, caption, optics,
 * channel, frame positions, environment and light source. ApplyOmeMetadata drives it for one
 * channel and takes the image-wide values from the document's first image. Values pass through
 * Properties, which leaves out those that are absent, so an attribute that exists was given by the
 * file. FramePlanes finds the record that belongs to each frame.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/ome_metadata.h"

#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace hx::tifset {
namespace {

// The AcquisitionDate that means none was given; a date of 0 is still set.
constexpr double kNoDate = -1.0;

double FiniteNumber(std::u16string_view text)
{
    // Infinity and NaN become 0, which NonZero then drops and Number stores.
    const double value = LeadingDouble(text);
    return std::isfinite(value) ? value : 0;
}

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
        // NaN fails this comparison too, so it is left out together with zero and negative values.
        if (value > 0)
            attributes_.SetValue(name, group_, Variant(value));
    }

    /// A number written as text in the file; text without a number, or one beyond a double,
    /// gives 0.
    void Number(std::u16string_view name, std::u16string_view value) const
    {
        if (!value.empty())
            attributes_.SetValue(name, group_, Variant(FiniteNumber(value)));
    }

    // Differs from Number in how it treats zero: the text "0" is stored by Number and left out
    // here. An empty text is left out by both.
    void NonZero(std::u16string_view name, std::u16string_view value) const
    {
        if (const double number = FiniteNumber(value); number != 0)
            attributes_.SetValue(name, group_, Variant(number));
    }

private:
    api::Attributes attributes_;
    // A view, not a copy: the group's text must outlive the object, as the literals passed in this
    // code do.
    std::u16string_view group_;
};

void ApplyObjective(const Properties& p, const OmeReadState& state, const OmeImage& image)
{
    // An image without an objective reference, or with one that matches no objective, gets none of
    // the three values. That includes the refractive index, although it is kept in the image's own
    // record.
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
    // Goes in two steps, from the channel number to its LogicalChannel and from there by reference
    // to the detector. The first match counts in each, and a miss in either writes nothing.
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
    // The detector path serves only channels without a record; a channel that has one takes its
    // gain from that record.
    const OmeChannel* record = d.ChannelRecord(c);
    if (!record)
        return ApplyDetector(p, state, c);
    const OmeChannel& channel = *record;
    p.Positive(u"EmissionWavelength", channel.EmissionWavelength);
    p.Positive(u"ExcitationWavelength", channel.ExcitationWavelength);
    p.Positive(u"CaptureGain", channel.DetectorGain);
    // The image takes the file's colour only; the set's channel also falls back on the light.
    if (channel.Color != -1)
        image.DisplayChannels().As<api::DisplayTint>().SetTint(channel.Color);
}

/// The planes that describe the frames of one channel. A frame's plane is the first of the
/// frame's own image whose indices are the frame's; planes that carry no indices are taken by
/// the frame's place in the list.
class FramePlanes {
public:
    FramePlanes(const OmeDocument& d, std::int32_t c) : d_(d), c_(c)
    {
        // Every block starts out with image 0, so a TiffData that no image claims below is treated
        // as the first image's.
        imageOfBlock_.assign(d.TiffDataList.size(), 0);
        for (std::size_t m = 0; m < d.Images.size(); ++m) {
            const OmeImage& image = d.Images[m];
            for (std::int32_t k = 0; k < image.TiffDataCount; ++k) {
                // FirstTiffData is tested for its sign because the cast wraps: with -1 and k = 1
                // the sum would come out as 0 and claim a block that is not the image's.
                const std::size_t at = std::size_t(image.FirstTiffData) + std::size_t(k);
                if (image.FirstTiffData >= 0 && at < imageOfBlock_.size())
                    imageOfBlock_[at] = m;
            }
            for (std::int32_t p = 0; p < image.PlaneCount; ++p) {
                const std::size_t at = std::size_t(image.FirstPlane) + std::size_t(p);
                // Later planes of this image would lie past the end as well, so the loop stops
                // instead of skipping.
                if (image.FirstPlane < 0 || at >= d.Planes.size())
                    break;
                // With 3 samples per plane, channels 0 to 2 look for TheC 0 and channel 3 for TheC
                // 1. try_emplace keeps the first plane of a key, so duplicates later in the list
                // are ignored.
                const OmePlane& plane = d.Planes[at];
                // The samples of one plane share its Plane element.
                if (plane.TheC == c / std::max(d.SamplesPerPlane, 1))
                    byIndex_.try_emplace({m, plane.TheZ, plane.TheT}, &plane);
            }
        }
    }

    const OmePlane* Of(std::int32_t i) const
    {
        // Frames run through Z first, then images and acquisitions, then time. With SizeZ 5, two
        // images and one acquisition, frame 13 has z = 3 and t = 13 / 10 = 1. SizeZ must not be 0;
        // the other two counts are raised to 1 when they are smaller.
        const std::int32_t z = i % d_.SizeZ;
        const std::int32_t t =
            i / (d_.SizeZ * std::max(d_.ImageCount, 1) * std::max(d_.AcquisitionCount, 1));
        const std::int32_t k = d_.TiffDataList.empty() ? -1 : FindOmeTiffData(d_, i, c_);
        if (const auto found = byIndex_.find({ImageOf(i, k), z, t}); found != byIndex_.end())
            return found->second;
        // The fallback goes by position: the frame number without TiffData, else the number of the
        // frame's block. The plane found there is taken only if all three of its indices are -1,
        // since one with indices describes the frame that they name.
        const std::int32_t p = d_.TiffDataList.empty() ? i : k;
        if (p < 0 || std::size_t(p) >= d_.Planes.size())
            return nullptr;
        const OmePlane& plane = d_.Planes[p];
        const bool unindexed = plane.TheC == -1 && plane.TheZ == -1 && plane.TheT == -1;
        return unindexed ? &plane : nullptr;
    }

private:
    /// The image whose TiffData holds the frame, or else the one of its scan position.
    std::size_t ImageOf(std::int32_t i, std::int32_t block) const
    {
        if (!d_.TiffDataList.empty())
            return block >= 0 && std::size_t(block) < imageOfBlock_.size() ? imageOfBlock_[block]
                                                                           : 0;
        // With SizeZ 5 and two images, frame 7 gives 7 / 5 = 1, so image 1, and frame 13 gives 2 %
        // 2, so image 0.
        const std::size_t scan =
            std::size_t(i / d_.SizeZ) % std::size_t(std::max(d_.ImageCount, 1));
        return scan < d_.Images.size() ? scan : 0;
    }

    // Held by reference, and byIndex_ points into its Planes, so the document must outlive this
    // object and its plane list must not change meanwhile.
    const OmeDocument& d_;
    std::int32_t c_;
    std::vector<std::size_t> imageOfBlock_;
    std::map<std::tuple<std::size_t, std::int32_t, std::int32_t>, const OmePlane*> byIndex_;
};

/// Stage positions and the first exposure of each frame, from its own plane when every frame has
/// one, else from the image's stage label or the Z spacing.
void ApplyFramePositions(const api::Image& image, const Properties& p, const OmeDocument& d,
                         std::int32_t c)
{
    // Needs at least one image in the document, which ApplyOmeMetadata checks before it calls.
    const OmeImage& first = d.Images.front();
    const LONG n = image.FrameCount();
    const double dz = d.PhysicalSizeZ;
    const api::Frames frames = image.Frames({});
    // Channels that are samples of one plane share a record: 6 channels at 3 samples need 2 planes
    // per frame, so 10 frames need exactly 20 records. Any other number sends all frames to the
    // branches below.
    const std::size_t planesPerFrame = std::size_t(d.SizeC / std::max(d.SamplesPerPlane, 1));
    if (d.Planes.size() == planesPerFrame * std::size_t(n)) {
        const FramePlanes planes(d, c);
        bool exposed = false;
        for (LONG i = 0; i < n; ++i) {
            const OmePlane* plane = planes.Of(i);
            if (!plane)
                continue;
            const api::Frame frame = frames.Item(i);
            if (plane->HasPositionXY) {
                frame.SetX(plane->PositionX);
                frame.SetY(plane->PositionY);
            }
            // A recorded position goes before the spacing. From the spacing alone, 4 frames at a
            // dz of 2 get -4, -2, 0 and 2.
            if (plane->HasPositionZ)
                frame.SetZ(plane->PositionZ);
            else if (dz != 0)
                frame.SetZ(i * dz - n * dz / 2);
            // The exposure is an attribute of the whole image, so the first frame with a positive
            // time supplies it and later ones are passed over.
            if (plane->ExposureTime > 0 && !exposed) {
                p.Positive(u"CaptureExposure", plane->ExposureTime);
                exposed = true;
            }
        }
    } else if (!first.HasStagePosition && !first.HasStageZ) {
        // With no stage record only Z is set, centred on the stack: 5 frames of a SizeZ of 5 at a
        // dz of 2 get -4, -2, 0, 2 and 4. No positive spacing means no position.
        for (LONG i = 0; i < n && dz > 0; ++i)
            frames.Item(i).SetZ(i * dz - (d.SizeZ - 1) * dz / 2);
    } else {
        // The first image's stage record holds for the image as a whole, so every frame gets the
        // same values, and an axis that it lacks is not touched.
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
    // Written through Number, so a reading of "0" is kept as 0 and only one with no text at all is
    // left out.
    const Properties p(image, u"ImagingEnvironment");
    p.Number(u"AirPressure", e.AirPressure);
    p.Number(u"CO2Percent", e.CO2Percent);
    p.Number(u"Humidity", e.Humidity);
    p.Number(u"O2Percent", e.O2Percent);
    p.Number(u"Temperature", e.Temperature);
}

void ApplyLightSource(const api::Image& image, const OmeLightSource& light)
{
    // The group of its own keeps this Model apart from the Model that ApplyDetector writes to the
    // unnamed group.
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
    // A colour of 0 counts as given. Only without a colour does the emission wavelength decide,
    // and -1 tells the caller that neither is known.
    if (channel.Color >= 0)
        return channel.Color;
    if (channel.EmissionWavelength > 0)
        return LONG(imagesets::WavelengthToRgb(channel.EmissionWavelength));
    return -1;
}

void ApplyOmeMetadata(const api::Image& image, const OmeReadState& state,
                      const OmeDocument& document, std::int32_t c)
{
    // The helpers below take the first image for granted, so a document without images leaves the
    // host image as it was.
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

/*
 * Samples an image along the lines or regions above this object and keeps the profiles until
 * something they depend on changes. Work waits for a getter of results: SampleProfiles places the
 * samples, and ComputeProfileValues goes on to read the image there. Setters, events and
 * calibrations report to SetStale, which discards what is outdated in store_ and raises
 * valuesStale_, along with positionsStale_ when the samples have to be placed again. Each flag is
 * lowered only after its step has succeeded, so a failed or cancelled step is repeated at the next
 * use.
 */
#include "HxRegionLib/profiles/lines/line_profiles.h"

#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/change_reasons.h"
#include "HxRegionLib/profiles/change_as_one.h"
#include "HxRegionLib/profiles/classes.h"
#include "HxRegionLib/profiles/lines/profile_reader.h"
#include "HxRegionLib/profiles/per_profile.h"
#include "common/host_access/aoi.h"
#include "common/objects/ancestors.h"
#include "interfaces/HxRegionLib/property_ids.types.h"

namespace hx::region {
namespace {

/// The default member has no DISPID that could serve as its help context.
constexpr DISPID kProfileValuesHelp = 8204;
/// The properties of the feature collections have identifiers below this.
constexpr LONG kFirstForeignProperty = 8128;

/// Reads everything first, so that a source that fails changes nothing.
void CopySettings(const api::LineProfiles& source, const api::LineProfiles& target)
{
    const hxColorClass interpretation = source.Interpretation();
    const LONG frame = source.FrameIndex();
    const bool calibratedIntensity = source.CalibratedIntensity();
    const bool calibratedLength = source.CalibratedLength();
    const SamplingSettings sampling = {.mode = source.SampleMode(),
                                       .sampleCount = source.NumberOfSamplesDesired(),
                                       .sampleLength = source.LengthPerSampleDesired(),
                                       .width = source.VirtualWidth()};

    target.SetInterpretation(interpretation);
    target.SetFrameIndex(frame);
    target.SetCalibratedIntensity(calibratedIntensity);
    // This scales the length of a sample, which therefore comes after it.
    target.SetCalibratedLength(calibratedLength);
    // The target limits the width to the diagonal of its own image, so the copy can come out
    // narrower than the source.
    target.SetVirtualWidth(sampling.width);
    target.SetSampleMode(sampling.mode);
    target.SetNumberOfSamplesDesired(sampling.sampleCount);
    target.SetLengthPerSampleDesired(sampling.sampleLength);
}

/// For the members whose every failure reaches the caller as E_POINTER.
template <class Body>
void FailAsPointer(Body body)
{
    // Only success or failure of the body is kept; its own error code is replaced.
    Require(SUCCEEDED(ToHResult(body)), E_POINTER);
}

} // namespace

const HXU::ClassEntry kLineProfilesClass{CLSID_HxLineProfiles, u"HxRegionLib.HxLineProfiles",
                                         Allocate<CHxLineProfiles>};

// Errs towards true: a property below the limit counts even if it leaves the points alone, at the
// cost of sampling again. Threshold_Execute is let through whatever its number.
bool MayChangeFeatures(LONG property)
{
    return property < kFirstForeignProperty || property == ID_IHxThreshold_Execute;
}

template <class T>
void CHxLineProfiles::Change(DISPID id, T& setting, T value, Stale stale)
{
    // The new value is stored before anyone is notified, so a listener that reads the property
    // back sees it. Setting the same value again neither notifies nor discards anything.
    if (std::exchange(setting, value) == value)
        return;
    FireObjectNotify(id);
    SetStale(stale);
}

// Results

HRESULT CHxLineProfiles::get_ProfileValues(VARIANT selector, LONG channel, VARIANT* values)
{
    return Guarded(kProfileValuesHelp, [&] {
        // Computing comes before Select, which needs the current number of profiles to resolve the
        // selector.
        const LONG channels = ComputeProfileValues().channels;
        Require(channel < channels, E_INVALIDARG, "There is no such channel.");
        Out(values) = ResultPerProfile(Select(selector), [&](LONG index) {
            const Profile& profile = store_.At(index);
            // A negative channel asks for all of them. With 3 channels and 100 samples it gives a
            // 3 by 100 array, while channel 1 gives 100 values. With a single channel it gives a
            // plain list too.
            if (channel < 0 && channels > 1)
                return HXU::MakeArray(profile.values.View(),
                                      {size_t(channels), profile.sampleCount});
            return HXU::MakeArray(profile.Channel(std::max(channel, 0)));
        });
    });
}

HRESULT CHxLineProfiles::get_CountOfProfiles(LONG* count)
{
    return Guarded(kIdCountOfProfiles, [&] {
        // Placing the samples settles the count, so no values are read for it.
        FailAsPointer([&] { SampleProfiles(); });
        Out(count) = LONG(store_.Count());
    });
}

HRESULT CHxLineProfiles::get_NumberOfSamples(VARIANT selector, VARIANT* counts)
{
    return Guarded(kIdNumberOfSamples, [&] {
        SampleProfiles();
        Out(counts) = ResultPerProfile(
            Select(selector), [&](LONG index) { return LONG(store_.At(index).sampleCount); });
    });
}

HRESULT CHxLineProfiles::get_LengthPerSample(VARIANT selector, VARIANT* lengths)
{
    return Guarded(kIdLengthPerSample, [&] {
        SampleProfiles();
        Out(lengths) = ResultPerProfile(
            Select(selector), [&](LONG index) { return store_.At(index).lastSampleLength; });
    });
}

HRESULT CHxLineProfiles::get_NumberOfChannels(LONG* count)
{
    return Guarded(kIdNumberOfChannels, [&] {
        // Neither samples nor values are needed: a reader made for the purpose tells the number of
        // channels.
        FailAsPointer([&] { Out(count) = CheckReading(interpretation_, hxiiCurrentFrame); });
    });
}

HRESULT CHxLineProfiles::get_SamplesAsHxLines(IHxLines** lines)
{
    return Guarded(kIdSamplesAsHxLines, [&] {
        const api::Image image = RequireImage();
        // The object is made once and refilled on every later call, so a client that kept it from
        // an earlier call sees the new samples in it.
        if (!sampleLines_) {
            sampleLines_ = CreateObjectUnder(image.Get(), u"HxLines").As<api::Lines>();
            sampleLines_.SetOptionFlags(hxofDefaultPolyline, hxofDefaultPolyline);
        }
        SampleProfiles();
        FillSampleLines();
        sampleLines_.CopyTo(lines);
    });
}

HRESULT CHxLineProfiles::get_IsStale(VARIANT_BOOL* stale)
{
    // Reports the flag as it stands and computes nothing. Edits made without notification raise it
    // only once NoticeSilentChanges runs.
    return Guarded(kIdIsStale, [&] { Out(stale) = ToVariantBool(valuesStale_); });
}

// Settings

HRESULT CHxLineProfiles::get_Interpretation(hxColorClass* interpretation)
{
    return Guarded(kIdInterpretation, [&] { Out(interpretation) = interpretation_; });
}

HRESULT CHxLineProfiles::put_Interpretation(hxColorClass interpretation)
{
    return Guarded(kIdInterpretation, [&] {
        // Checked before the change, so that a refused value leaves the setting as it was. Without
        // an image there is nothing to check against, and the value is taken as it is.
        if (interpretation != interpretation_ && CachedImage())
            CheckReading(interpretation, hxiiCurrentFrame);
        Change(kIdInterpretation, interpretation_, interpretation, Stale::AllValues);
    });
}

HRESULT CHxLineProfiles::get_FrameIndex(LONG* frame)
{
    return Guarded(kIdFrameIndex, [&] { Out(frame) = frame_; });
}

HRESULT CHxLineProfiles::put_FrameIndex(LONG frame)
{
    return Guarded(kIdFrameIndex, [&] {
        // A frame must be 0 or more, unless it is the constant for the current frame.
        Require(frame >= 0 || frame == hxiiCurrentFrame, E_INVALIDARG);
        if (frame != frame_ && CachedImage())
            CheckReading(interpretation_, frame);
        Change(kIdFrameIndex, frame_, frame, Stale::AllValues);
    });
}

HRESULT CHxLineProfiles::get_CalibratedIntensity(VARIANT_BOOL* calibrated)
{
    return Guarded(kIdCalibratedIntensity,
                   [&] { Out(calibrated) = ToVariantBool(calibratedIntensity_); });
}

HRESULT CHxLineProfiles::put_CalibratedIntensity(VARIANT_BOOL calibrated)
{
    return Guarded(kIdCalibratedIntensity, [&] {
        // Anything but VARIANT_FALSE counts as true, so a client that passes 1 is understood.
        Change(kIdCalibratedIntensity, calibratedIntensity_, calibrated != VARIANT_FALSE,
               Stale::AllValues);
    });
}

HRESULT CHxLineProfiles::get_CalibratedLength(VARIANT_BOOL* calibrated)
{
    return Guarded(kIdCalibratedLength,
                   [&] { Out(calibrated) = ToVariantBool(calibratedLength_); });
}

HRESULT CHxLineProfiles::put_CalibratedLength(VARIANT_BOOL calibrated)
{
    return Guarded(kIdCalibratedLength, [&] {
        const bool wanted = calibrated != VARIANT_FALSE;
        // Change is not used here, because what becomes stale depends on how the scale differs,
        // which UpdateLengthCalibration finds out. It also converts the desired sample length
        // before listeners hear of the switch.
        if (std::exchange(calibratedLength_, wanted) == wanted)
            return;
        UpdateLengthCalibration();
        FireObjectNotify(kIdCalibratedLength);
    });
}

HRESULT CHxLineProfiles::get_VirtualWidth(double* width)
{
    return Guarded(kIdVirtualWidth, [&] { Out(width) = sampling_.width; });
}

HRESULT CHxLineProfiles::put_VirtualWidth(double width)
{
    return Guarded(kIdVirtualWidth, [&] {
        Require(width >= 0 && std::isfinite(width), E_INVALIDARG);
        // A line across the image can be no longer than its diagonal: in an image of 641 by 481 a
        // width of 5000 becomes 800. The limited value is the one compared and stored, so asking
        // for 5000 again changes nothing. Widths up to 1 skip both the check and the limit.
        if (const api::Image image = CachedImage(); image && width > 1) {
            CheckReading(interpretation_, hxiiCurrentFrame);
            width = std::min(width, std::ceil(std::hypot(image.Width() - 1, image.Height() - 1)));
        }
        Change(kIdVirtualWidth, sampling_.width, width, Stale::AllPositions);
    });
}

HRESULT CHxLineProfiles::get_SampleMode(hxLineProfilesSampleModes* mode)
{
    return Guarded(kIdSampleMode, [&] { Out(mode) = sampling_.mode; });
}

HRESULT CHxLineProfiles::put_SampleMode(hxLineProfilesSampleModes mode)
{
    return Guarded(kIdSampleMode, [&] {
        Require(mode == hxlpsmFixedNumberOfSamples || mode == hxlpsmFixedSampleLength,
                E_INVALIDARG);
        Change(kIdSampleMode, sampling_.mode, mode, Stale::AllPositions);
    });
}

HRESULT CHxLineProfiles::get_NumberOfSamplesDesired(LONG* count)
{
    return Guarded(kIdNumberOfSamplesDesired, [&] { Out(count) = sampling_.sampleCount; });
}

HRESULT CHxLineProfiles::put_NumberOfSamplesDesired(LONG count)
{
    return Guarded(kIdNumberOfSamplesDesired, [&] {
        Require(count >= 1, E_INVALIDARG);
        // The count is stored and announced in either mode, but the samples stay valid while the
        // other mode is on. A later switch of the mode places them anew, and the count takes
        // effect then.
        const bool inUse = sampling_.mode == hxlpsmFixedNumberOfSamples;
        Change(kIdNumberOfSamplesDesired, sampling_.sampleCount, count,
               inUse ? Stale::AllPositions : Stale::Nothing);
    });
}

HRESULT CHxLineProfiles::get_LengthPerSampleDesired(double* length)
{
    return Guarded(kIdLengthPerSampleDesired, [&] { Out(length) = sampling_.sampleLength; });
}

HRESULT CHxLineProfiles::put_LengthPerSampleDesired(double length)
{
    return Guarded(kIdLengthPerSampleDesired, [&] {
        Require(length > 0 && std::isfinite(length), E_INVALIDARG);
        // As with the count, a length that the mode does not use leaves the samples valid.
        const bool inUse = sampling_.mode == hxlpsmFixedSampleLength;
        Change(kIdLengthPerSampleDesired, sampling_.sampleLength, length,
               inUse ? Stale::AllPositions : Stale::Nothing);
    });
}

HRESULT CHxLineProfiles::Duplicate(IHxLineProfiles** copy)
{
    return Guarded(kIdDuplicate, [&] {
        // The copy is created under the same host item first, so its setters can check the values
        // against what they find there. Only settings are copied; the copy computes its own
        // profiles.
        const auto made =
            CreateObjectUnder(HostItem().Get(), u"HxLineProfiles").As<api::LineProfiles>();
        CopySettings(this, made);
        made.CopyTo(copy);
    });
}

HRESULT CHxLineProfiles::CopyFrom(IHxLineProfiles* source)
{
    return Guarded(kIdCopyFrom, [&] {
        Require(source, E_INVALIDARG);
        ChangeAsOne(*this, kIdCopyFrom, kIdIsStale, valuesStale_,
                    [&] { CopySettings(source, this); });
    });
}

// Following the surroundings

hxConnectionAnswer CHxLineProfiles::MayConnectTo(const api::ObjMgrItem& item)
{
    // Both an image and lines or regions are needed among the ancestors. An item without a parent
    // is not held to this.
    const bool hasFeatures = FindAncestor<api::Lines>(item) || FindAncestor<api::Regions>(item);
    if (item.Parent() && !(hasFeatures && FindAncestor<api::Image>(item)))
        return hxcaWrongPlace;
    return Implements::MayConnectTo(item);
}

// Whatever fails here fails again, and is reported, when the profiles are used.
void CHxLineProfiles::ConnectTo(const api::ObjMgrItem& item)
{
    Implements::ConnectTo(item);
    // The steps share one guard, so a failure skips those after it but does not reach the caller.
    ToHResult([&] {
        FollowImage();
        FollowFeatures();
        FollowIntensityCalibration();
        FollowSpatialCalibration();
        SetStale(Stale::AllPositions);
        UpdateLengthCalibration();
    });
}

void CHxLineProfiles::OnMoved(const api::ObjMgrItem& item)
{
    // Both items have to be noted before the base class handles the move, as there would be
    // nothing to compare with afterwards. A move that keeps the same image and features costs no
    // profiles.
    const std::pair before(ImageItem(), FeaturesItem());
    Implements::OnMoved(item);
    if (ImageItem() == before.first && FeaturesItem() == before.second)
        return;
    SetStale(Stale::AllPositions);
    UpdateLengthCalibration();
}

void CHxLineProfiles::OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data)
{
    // Discards the values whichever item sent the event and whichever frame is set, but keeps the
    // positions.
    if (code == hxoeFrameChanged)
        return SetStale(Stale::AllValues);
    if (code != hxoePropertyChanged)
        return;

    // The data is read as a property identifier only now that the code says it is one.
    const auto property = As<LONG>(data);
    if (item != FeaturesItem())
        return OnSurroundingsChanged(property);
    if (MayChangeFeatures(property))
        SetStale(Stale::ChangedFeatures);
    if (property == ID_IHxFeatures_IHxSpatialCalib)
        OnSpatialCalibrationChanged(true);
}

void CHxLineProfiles::OnSurroundingsChanged(LONG property)
{
    switch (property) {
    case IHxImage::kIdCurrentFrame:
        // Profiles of a fixed frame do not depend on which frame is current.
        return SetStale(frame_ == hxiiCurrentFrame ? Stale::AllValues : Stale::Nothing);
    case IHxImage::kIdFrameCount:
    case IHxImage::kIdRangeMinimum:
    case IHxImage::kIdRangeMaximum:
        return SetStale(Stale::AllValues);
    case IHxImage::kIdSpatialCalibration:
        return OnSpatialCalibrationChanged(true);
    case ID_IHxSpatialCalib_ScaleX:
    case ID_IHxSpatialCalib_ScaleY:
        // The calibration object is still the same one, only its scale differs, so it need not be
        // watched anew.
        return OnSpatialCalibrationChanged(false);
    }
    if (DependencyOfProperty(property) == hxmdfIntensityCalib) {
        // Watched anew even while intensities are uncalibrated, so that the right object is
        // followed if calibration is switched on later.
        WatchIntensityCalibration();
        SetStale(calibratedIntensity_ ? Stale::AllValues : Stale::Nothing);
    }
}

void CHxLineProfiles::OnSpatialCalibrationChanged(bool replaced)
{
    // A new calibration object has to be watched even if lengths are uncalibrated now, for the
    // same reason as with intensities.
    if (replaced)
        WatchSpatialCalibration();
    if (!calibratedLength_)
        return;
    UpdateLengthCalibration();
    // If only the scale changed, UpdateLengthCalibration has already marked what the change
    // requires.
    SetStale(replaced ? Stale::AllPositions : Stale::Nothing);
    FireObjectNotify(kIdCalibratedLength);
}

// The kinds differ in what they keep. AllValues leaves the positions in place, AllPositions drops
// them, and ChangedFeatures drops nothing here but has the samples placed again, so that
// ReadValues can pass over profiles that still have their values.
void CHxLineProfiles::SetStale(Stale stale)
{
    if (stale == Stale::Nothing)
        return;
    if (stale == Stale::AllPositions)
        store_.DropPositions();
    if (stale == Stale::AllValues)
        store_.DropValues();
    else
        positionsStale_ = true;
    // Listeners hear of staleness once: ten changes in a row give one notification, and the next
    // comes only after the values have been computed again.
    if (!std::exchange(valuesStale_, true))
        FireObjectNotify(kIdIsStale);
}

void CHxLineProfiles::UpdateLengthCalibration()
{
    // Keeps its default if lengths are uncalibrated or there is no calibration, so switching
    // calibration off converts the lengths back.
    Scale scale;
    // The sign of a scale is only the direction of its axis.
    if (const auto calibration = calibratedLength_ ? GetSpatialCalibration() : nullptr)
        scale = {std::abs(calibration.ScaleX()), std::abs(calibration.ScaleY())};
    const Scale old = std::exchange(sampling_.scale, scale);
    if (scale.x == old.x && scale.y == old.y)
        return;

    // Lengths follow the mean of both ratios. If both axes go from 1 to 0.5, a sample length of 10
    // becomes 5; if they go to 0.5 and 0.7, the factor is 0.6 and the length becomes 6.
    const Scale ratio = {scale.x / old.x, scale.y / old.y};
    const double factor = (ratio.y + ratio.x) * 0.5;
    sampling_.sampleLength *= factor;
    store_.ScaleLengths(factor);
    // Equal ratios stretch all directions alike, so stored profiles need not be dropped. With
    // unequal ones a line's length changes with its direction, and all positions go.
    SetStale(ratio.x == ratio.y ? Stale::ChangedFeatures : Stale::AllPositions);
}

// Computing

ComPtr<CHxFeaturesImpl> CHxLineProfiles::ParentFeatures() const
{
    const auto features = ImplementationOf<CHxFeaturesImpl>(InputFeatures().Get());
    // Points count as no features at all, and the callers that need some then report missing lines
    // or regions.
    return features && !features->Data().IsPoints() ? features : nullptr;
}

api::Image CHxLineProfiles::RequireImage() const
{
    const api::Image image = CachedImage();
    Require(image, kNoAncestorImage);
    return image;
}

ComPtr<CHxFeaturesImpl> CHxLineProfiles::RequireFeatures() const
{
    // The image is asked for first, so if both are missing, the missing image is what gets
    // reported.
    RequireImage();
    const ComPtr<CHxFeaturesImpl> features = ParentFeatures();
    Require(features, kNoAncestorLinesOrRegions);
    return features;
}

LONG CHxLineProfiles::CheckReading(hxColorClass interpretation, LONG frame) const
{
    // Called for its exceptions: there have to be features as well as an image. Setters ignore the
    // returned count and rely on the reader being created without a failure.
    RequireFeatures();
    return ProfileReader(RequireImage(), interpretation, frame).Channels();
}

/// A client may edit the features while their notifications are switched off.
void CHxLineProfiles::NoticeSilentChanges()
{
    // This runs ahead of both computing steps and throws if the image or the features are gone,
    // even if the stored profiles are up to date.
    if (RequireFeatures()->Data().Revision() != sampledRevision_)
        SetStale(Stale::ChangedFeatures);
}

void CHxLineProfiles::SampleProfiles()
{
    NoticeSilentChanges();
    if (!positionsStale_)
        return;
    const ComPtr<CHxFeaturesImpl> features = RequireFeatures();
    const CHxFeaturesData& data = features->Data();
    const CHxRect image = HXU::GetImageBounds(RequireImage().Get());
    const int32_t count = data.Count();
    // Noted before the loop, so that any later edit gives a different revision and leads to a new
    // sampling.
    sampledRevision_ = data.Revision();

    HXU::CHxProgressMeter meter(HostItem().Get());
    meter.BeginProgressWithStringId(kSetupSamplingText);
    meter.SetRange(0, count);
    store_.Prepare(count, data.GetClosure(), sampling_.scale);
    for (int32_t index = 0; index < count; ++index) {
        // Cancelling leaves by an exception with positionsStale_ still set, so half a set of
        // samples is not taken for a whole one.
        Require(!meter.StepProgress(index), hxheCancelled);
        store_.Sample(index, data.Record(index).id, data.Points(index), sampling_, image);
    }
    positionsStale_ = false;
}

const ProfileSet& CHxLineProfiles::ComputeProfileValues()
{
    // Has to come before the test of valuesStale_, which would otherwise miss edits made without
    // notification.
    NoticeSilentChanges();
    if (valuesStale_) {
        HXU::CHxProgressMeter meter(HostItem().Get());
        meter.BeginProgressWithStringId(kProfilingText);
        // Sampling is a pass of its own, but only if it is due. The flag must be read here, as
        // SampleProfiles clears it.
        meter.SetPassCount(positionsStale_ ? 2 : 1);
        SampleProfiles();
        ReadValues(meter);
        valuesStale_ = false;
        // Goes up with each completed computation and stays the same when stored values are
        // returned.
        ++generation_;
    }
    return store_.Set();
}

void CHxLineProfiles::ReadValues(HXU::CHxProgressMeter& meter)
{
    ProfileReader reader(RequireImage(), interpretation_, frame_);
    // The bounds cover the profiles still without values, so they have to be taken before the loop
    // fills those in.
    reader.Open(store_.UnreadBounds());
    const HXU::ProgressLevel level(meter, u"", 0, LONG(store_.Count()));
    for (size_t index = 0; index < store_.Count(); ++index) {
        // Values that survived the last change are kept, and only the others are read from the
        // image.
        if (store_.At(index).values)
            continue;
        // Only the sampling can be cancelled.
        std::ignore = meter.StepProgress(LONG(index));
        store_.SetValues(index, reader.Read(store_.PositionsAt(index), calibratedIntensity_));
    }
    store_.FinishValues(reader.Channels());
}

void CHxLineProfiles::FillSampleLines()
{
    // A feature without samples is shown by where it is, and one without vertices stays empty.
    const auto pointsOf = [&](size_t index) {
        const PointSpan markers = store_.PositionsAt(index).markers;
        const PointSpan vertices = store_.At(index).vertices.View();
        return markers.empty() && !vertices.empty() ? vertices.first(1) : markers;
    };
    size_t count = store_.Count();
    // Empty features at the end are cut off, so that the last one handled below does set points.
    // With 5 features of which the last 2 are empty, 3 remain; an empty one in the middle keeps
    // its index and is skipped.
    while (count > 0 && pointsOf(count - 1).empty())
        --count;

    // Only the last change is announced.
    CNotifyGuard silence(sampleLines_.Get(), count > 0);
    // If no feature has points, notifications were never switched off, and this reset is itself
    // the change that is announced.
    sampleLines_.Reset();
    for (size_t index = 0; index < count; ++index) {
        // Notifications return just before the last feature is set, so listeners hear of the lines
        // when they are complete.
        if (index + 1 == count)
            silence.Restore();
        if (const PointSpan points = pointsOf(index); !points.empty())
            sampleLines_.SetFeaturePoints(LONG(index), HXU::MakeArray(points));
    }
}

HXU::CHxSelector CHxLineProfiles::Select(const VARIANT& selector) const
{
    // The count is that of the store, so a caller has to bring the samples up to date first.
    return {selector, LONG(store_.Count())};
}

} // namespace hx::region

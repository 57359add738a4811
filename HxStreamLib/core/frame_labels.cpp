/*
 * Writes the known labels of a plane to a host frame, some as named object properties, the time
 * and position through the frame's own setters, and makes texts for channel names.
 */
#include "HxStreamLib/core/frame_labels.h"

#include "HxStreamLib/core/texts.h"
#include "common/host_access/object_properties.h"
#include "platform/text/numbers.h"

namespace hx::stream {

void FrameLabels::ApplyTo(const api::Frame& frame) const
{
    // Generic because labels are texts as well as numbers. The test is for presence, so a known 0
    // is still written.
    const auto set = [&](std::u16string_view name, const auto& value) {
        if (value)
            HXU::SetObjectProperty(frame.Raw(), name, *value);
    };
    set(u"ChannelName", channelName);
    set(u"EmissionWavelength", emissionWavelength);
    set(u"ExcitationWavelength", excitationWavelength);
    set(u"NumericalAperture", numericalAperture);
    set(u"RefractiveIndex", refractiveIndex);
    set(u"TimePoint", timePoint);

    if (time)
        frame.SetTime(*time);
    // X and Y are known together or not at all, whereas z may come alone.
    if (position) {
        frame.SetX(position->x);
        frame.SetY(position->y);
    }
    if (z)
        frame.SetZ(*z);
}

std::u16string NumberedChannelName(std::int64_t number)
{
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(number)});
}

std::u16string WavelengthChannelName(double nanometers)
{
    return HxFormatStringResource(kWavelengthText, {FormatGeneral(nanometers)});
}

} // namespace hx::stream

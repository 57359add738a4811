#include "tests/support/frame_labels.h"

#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "platform/automation/date.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

namespace hx::test {

std::string LabelsOf(const api::Image& image, int index, double timeScale)
{
    const api::Frame frame = image.Frame(index);
    const api::Attributes values = frame.Attributes();
    std::vector<std::string> labels;
    const auto add = [&](std::string_view label, std::u16string_view key, double scale = 1) {
        if (values.HasValue(key))
            labels.push_back(fmt::format("{}={:g}", label, values.Value(key).As<double>() * scale));
    };

    if (values.HasValue(u"ChannelName"))
        labels.push_back(ToUtf8(values.Value(u"ChannelName").As<std::u16string>()));
    add("em", u"EmissionWavelength");
    add("ex", u"ExcitationWavelength");
    add("na", u"NumericalAperture");
    add("ri", u"RefractiveIndex");
    if (frame.HasXY())
        labels.push_back(fmt::format("x={:g}, y={:g}", frame.X(), frame.Y()));
    if (frame.HasZ())
        labels.push_back(fmt::format("z={:g}", frame.Z()));
    add("t", u"TimePoint", timeScale);
    return fmt::format("{}", fmt::join(labels, ", "));
}

std::string TimeText(DATE date)
{
    const CalendarTime t = CalendarFromDate(date).value();
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", t.year, t.month, t.day, t.hour,
                       t.minute, t.second, t.millisecond);
}

std::string ShapeOf(const api::Stream& stream)
{
    return fmt::format("{} x {} x {}, {} of {} bits", stream.Width(), stream.Height(),
                       stream.TotalFrames(), ToUtf8(stream.DataTypeString()), stream.BitDepth());
}

std::string PixelSizeOf(const api::Image& image)
{
    const api::SpatialCalib size = image.SpatialCalibration();
    if (!size)
        return {};
    return fmt::format("{:g} x {:g} {}", size.ScaleX(), size.ScaleY(), ToUtf8(size.UnitAbbrev()));
}

void PropertiesTest::ExpectOnlyProperties(const std::filesystem::path& file) const
{
    const Bytes before = ReadWholeFile(file);
    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_WRITE, hxSTREAM_READ_WRITE})
        EXPECT_REPORTED(stream::kNotSupported, Open(file, mode)) << mode;
    EXPECT_EQ(ReadWholeFile(file), before);
}

} // namespace hx::test

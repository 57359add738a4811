/*
 * Builds a hand-written image set document and the two TIFF files it names, then gives the samples
 * expected from them. The document's frame numbers and the files' page order must agree: both run
 * through three Z planes for each of two time points, six pages per channel. One page description
 * serves both the written files and the expected samples, so the two can't drift apart.
 */
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"

#include <fmt/format.h>

namespace hx::test {
namespace {

std::string SourceData(const HandSet& set, int channel, int z, int t)
{
    // A given location replaces the whole element, not just its number, so it must be markup
    // itself; nothing here escapes it.
    const std::string zLocation = set.zLocation.empty()
                                      ? fmt::format(R"(<Location dimIndex="1" location="{}"/>)", z)
                                      : set.zLocation;
    // Z runs fastest: plane 2 at time 1 is frame 2 + 3 * 1 = 5, the last page of the channel's
    // file. Given attributes replace all of these, the same for every entry.
    const std::string source =
        set.frameSourceAttributes.empty()
            ? fmt::format(R"(filePath="c{}.tif" fileFrame="{}" xSize="{}" ySize="{}" )"
                          R"(dataType="1" interpretation="1" bitDepth="8")",
                          channel, z + 3 * t, kFrameWidth, kFrameHeight)
            : set.frameSourceAttributes;
    return fmt::format(R"(<SourceData><Location dimIndex="0" location="{}"/>{})"
                       R"(<location DIMINDEX="2" location="{}"/><FrameSource {}/></SourceData>)",
                       channel, zLocation, t, source);
}

} // namespace

std::string SetDocumentText(const HandSet& set)
{
    std::string frames;
    // Only channel 1 can lose an entry. With missingFrame 4, the one for z 1, t 1 goes; a number
    // outside 0 to 5 keeps all twelve.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 2; ++t)
            for (int z = 0; z < 3; ++z)
                if (c != 1 || z + 3 * t != set.missingFrame)
                    frames += SourceData(set, c, z, t) + "\n";
    // The start at 14:00+02:00 is the same instant as the creation at 12:00Z.
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<{0} {1}>
<!-- typed by hand -->
<ImageSet description="two stains" name="cells" experimenter="Ann" {2}
  creationDate="2000-01-01T12:00:00Z" startDate="2000-01-01T14:00:00+02:00"
  activeDimension="zpositions" xPixelSize="0.5" yPixelSize="0.25" unitPixelSize="um">
 <Dimensions>
  <Dimension dimType="Channels" dimLength="2"/>
  <Dimension dimType="ZPositions" dimLength="3"/>
  <Dimension dimType="TimePoints" dimLength="2"/>
  <Dimension dimType="Frames" dimLength="9"/>
 </Dimensions>
 <Channels>
  <ImageChannel description="green" name="GFP" emissionWavelength="510" tint="65280"/>
  <AudioChannel name="voice"/>
  <ImageChannel name="RFP" excitationWavelength="555" brightness="40" contrast="60" gamma="1.5"
   blackLevel="3" whiteLevel="200"/>
 </Channels>
 <ZPositions zType="zstack" zRangeStart="0" zRangeEnd="8" numberOfPlanes="3"/>
 <Sites/>
 <TimePoints>
  <TimePoint name="t0" timePointTime="2000-01-01T12:00:00Z"/>
  <TimePoint name="t1" timePointTime="00:00:01.500Z"/>
 </TimePoints>
 <UserDefined1 userFlags="3"><UserPosition name="well A1"/></UserDefined1>
 <ImageData>
{3} </ImageData>
 <CurrentLocation><Location dimIndex="1" location="2"/></CurrentLocation>
 <NavigationStart><Location dimIndex="1" location="1"/></NavigationStart>
 <NavigationEnd><Location dimIndex="1" location="2"/></NavigationEnd>
</ImageSet>
</{0}>
)",
                       set.rootName, set.rootAttributes, set.setAttributes, frames);
}

PlaneFile FramePage(int channel)
{
    // The offset, 0 or 10, keeps the channels' patterns apart.
    return {.width = kFrameWidth, .height = kFrameHeight, .patternOffset = channel * 10};
}

void WriteFrameFiles(const std::filesystem::path& folder)
{
    for (int c = 0; c < 2; ++c)
        WritePlaneFile(folder / fmt::format("c{}.tif", c), std::vector<PlaneFile>(6, FramePage(c)));
}

std::vector<std::uint8_t> FrameSamples(int channel, int frame)
{
    return StoredSamples(FramePage(channel), frame);
}

} // namespace hx::test

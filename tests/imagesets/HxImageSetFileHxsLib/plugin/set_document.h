#pragma once

// Set documents written by hand from the format's tables, over frame files written with libtiff.

#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace hx::test {

inline constexpr int kFrameWidth = 37;
inline constexpr int kFrameHeight = 29;

/// A set of 2 channels x 3 Z positions x 2 time points; channel c's frames lie in "c<c>.tif",
/// frame (z, t) as directory z + 3 t.
struct HandSet {
    /// What stands between the root's start tag and the first "ImageSet".
    std::string rootAttributes = R"(fileVersion="1" fileID="Tervane Image Sets")";
    std::string rootName = "imagesets";
    std::string setAttributes = R"(dimensionCount="3" imageCount="2" frameCount="12")";
    /// A frame of channel 1 that the document leaves out, as z + 3 t; -1 for none.
    int missingFrame = -1;
    /// Replaces the attributes of every "FrameSource".
    std::string frameSourceAttributes = {};
    /// Replaces the "Location" of each frame's Z.
    std::string zLocation = {};
};

std::string SetDocumentText(const HandSet& set);

/// Two levels of one image: two tiles side by side at full size, one tile at half. Of the four
/// places of the second dimension, the document fills the first three.
inline constexpr std::string_view kTwoLevelSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<ImageSets fileID="Tervane Image Sets" fileVersion="1">
<ImageSet name="slide" frameCount="4" dimensionCount="2">
 <Dimensions><Dimension dimType="ScanPositions" dimLength="2"/>
  <Dimension dimType="UserDefined1" dimLength="2"/></Dimensions>
 <Resolutions nativeWidth="74" nativeHeight="29" xUnitsPerPixel="0.5" yUnitsPerPixel="0.5" units="um">
  <Resolution xResolution="1" yResolution="1" xPosition="0" yPosition="0" xExtent="74" yExtent="29">
   <ScanPositions scanType="1" xNumber="2" yNumber="1" xExtent="37" yExtent="29">
    <ScanLocation locationIndex="0" xPosition="0" yPosition="0"/>
    <ScanLocation locationIndex="1" xPosition="37" yPosition="0"/>
   </ScanPositions>
  </Resolution>
  <Resolution xResolution="0.5" yResolution="0.5">
   <ScanPositions scanType="0" xNumber="1" yNumber="1" xExtent="37" yExtent="15">
    <ScanLocation locationIndex="0" xPosition="0" yPosition="0"/>
   </ScanPositions>
  </Resolution>
 </Resolutions>
 <ImageData>
  <SourceData><Location dimIndex="0" location="0"/><Location dimIndex="1" location="0"/>
   <FrameSource filePath="c0.tif" fileFrame="0" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
  <SourceData><Location dimIndex="0" location="1"/><Location dimIndex="1" location="0"/>
   <FrameSource filePath="c0.tif" fileFrame="1" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
  <SourceData><Location dimIndex="0" location="0"/><Location dimIndex="1" location="1"/>
   <FrameSource filePath="c0.tif" fileFrame="2" xSize="37" ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>
 </ImageData>
</ImageSet>
</ImageSets>
)";

/// The page of channel c's frame file in the folder.
PlaneFile FramePage(int channel);
void WriteFrameFiles(const std::filesystem::path& folder);

/// The samples of frame f of channel c.
std::vector<std::uint8_t> FrameSamples(int channel, int frame);

} // namespace hx::test

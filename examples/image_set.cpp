// Opens an OME-TIFF file as an image set and reads one plane of it on demand. The file is written
// here: two channels of three Z planes, each plane filled with one value, 10 * channel + Z.

#include "interfaces/host/image_set.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "platform/text/encoding.h"

#include <cstring>
#include <filesystem>
#include <iostream>

using namespace hx;

constexpr int kWidth = 64, kHeight = 48, kChannels = 2, kPlanes = 3;

/// The description that makes a multi-page TIFF file an OME-TIFF: Z runs fastest, then the channel.
constexpr char16_t kOmeXml[] = uR"(<?xml version="1.0" encoding="UTF-8"?>
<OME xmlns="http://www.openmicroscopy.org/Schemas/OME/2016-06">
  <Image ID="Image:0" Name="cells">
    <Pixels ID="Pixels:0" DimensionOrder="XYZCT" Type="uint8" SizeX="64" SizeY="48" SizeZ="3"
            SizeC="2" SizeT="1" PhysicalSizeX="0.5" PhysicalSizeY="0.5">
      <Channel ID="Channel:0:0" Name="DAPI" SamplesPerPixel="1"/>
      <Channel ID="Channel:0:1" Name="GFP" SamplesPerPixel="1"/>
      <TiffData/>
    </Pixels>
  </Image>
</OME>)";

void WriteOmeTiff(const api::Engine& engine, const std::filesystem::path& file)
{
    const api::Image stack =
        engine.Images().Add(u"cells", kWidth, kHeight, kChannels * kPlanes, hxptGray8);
    for (int frame = 0; frame < kChannels * kPlanes; ++frame) {
        const api::ImageData pixels = stack.CreateDataAccess(Variant::Missing(), -1, frame);
        const int channel = frame / kPlanes, z = frame % kPlanes;
        for (int y = 0; y < kHeight; ++y)
            std::memset(pixels.RowPointer(y, hxdaWrite), 10 * channel + z, kWidth);
        pixels.Commit();
    }
    stack.SetDescription(kOmeXml);
    const auto stream = engine.CreateObject(u"HxStreamLib.HxStream").As<api::Stream>();
    stream.Open(Variant(file.u16string()), hxSTREAM_WRITE);
    stream.Write(stack);
    stream.Close();
}

int main()
try {
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "cells.ome.tif";
    WriteOmeTiff(engine, file);

    // The host's driver finds the library that reads the file; each channel becomes an image
    // whose planes are read when they are first looked at.
    const auto files =
        engine.CreateObject(u"HxImageSetFilesLib.HxImageSetFiles").As<api::ImageSetFiles>();
    const api::ImageSets sets = files.Open(file.u16string(), hxicfHidden);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));

    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    location.SetIndex(hxsdChannel, 1);
    location.SetIndex(hxsdZ, 2);
    const api::FrameSource plane = set.FrameSource(location);
    const api::ImageData pixels =
        plane.Image().CreateDataAccess(Variant::Missing(), -1, plane.Frame());
    const int value = static_cast<const BYTE*>(pixels.RowPointer(20, hxdaRead))[10];

    const std::string channel = ToUtf8(set.Channels().Item(1).As<api::Channel>().Name());
    std::cout << ToUtf8(set.Name()) << ": " << set.Length(hxsdChannel) << " channels of "
              << set.Length(hxsdZ) << " Z planes; " << channel << " at Z 2 reads " << value << '\n';
    std::filesystem::remove(file);
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}

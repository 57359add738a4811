// Reads an image in any format and saves it as an LZW-compressed TIFF file.

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

#include <iostream>

using namespace hx;

int main(int argc, char** argv)
try {
    Require(argc == 3, E_INVALIDARG, "Usage: convert SOURCE DESTINATION.tif");

    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(argv[1]));
    const api::Image image = stream.Read();
    stream.Close();

    std::cout << image.Width() << " x " << image.Height() << " pixels";
    if (const api::SpatialCalib calibration = image.SpatialCalibration())
        std::cout << " of " << calibration.ScaleX() << ' ' << ToUtf8(calibration.UnitAbbrev());
    std::cout << '\n';

    stream.Open(PathText(argv[2]), hxSTREAM_WRITE);
    stream.SetCompression(hxscLZW);
    stream.Write(image);
    stream.Close();
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}

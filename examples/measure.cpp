// Counts the bright objects in an image and prints their areas.

#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"

#include <iostream>

using namespace hx;

int main(int argc, char** argv)
try {
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(argc > 1 ? argv[1] : "cells.png"));
    const api::Image image = stream.Read();

    const auto regions = api::Regions::Query(image.Get(u"RegionFeatures"));
    api::Threshold::Query(regions.Get(u"Threshold")).Execute();
    std::cout << regions.Count() << " regions\n";

    const Variant areas = api::Measure::Query(regions.Get(u"mRgnArea")).value();
    for (const double area : areas.Elements<double>())
        std::cout << area << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}

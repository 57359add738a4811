// Draws a line across the middle of an image and finds where the brightness rises along it.

#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/profile_edges.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"

#include <iostream>

using namespace hx;

int main(int argc, char** argv)
try {
    Require(argc == 2, E_INVALIDARG, "Usage: edges FILE");

    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(argv[1]));
    const api::Image image = stream.Read();

    const float middle = image.Height() / 2;
    const float ends[] = {0, middle, image.Width() - 1.0F, middle};
    const auto lines = api::Lines::Query(image.Get(u"LineFeatures"));
    lines.SetFeaturePoints(lines.Count(), SafeArray::From(ends));

    const auto profiles = api::Dispatch::Query(lines.Get(u"Profiles"));
    const auto edges = api::ProfileEdges::Query(profiles.Get(u"ProfileEdges"));
    edges.SetEdgeFindingMethod(hxpefmRisingEdges);
    edges.FindEdges();

    const Variant distances = edges.EdgeDistances(0);
    std::cout << "Rising edges at";
    for (const double distance : distances.Elements<double>())
        std::cout << ' ' << distance;
    std::cout << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}

// Does what a script does: it reaches every object and member by name, and includes no interface.

#include "platform/files/paths.h"
#include "platform/typelib/wrapper.h"

#include <iostream>

using namespace hx;
using api::Dispatch;

int main(int argc, char** argv)
try {
    Require(argc == 2, E_INVALIDARG, "Usage: late_binding FILE");

    const auto stream = Dispatch::Create(u"HxStreamLib.HxStream");
    stream.Call(u"Open", {PathText(argv[1])});
    const auto image = Dispatch::Query(stream.Call(u"Read"));

    // The region library adds this member to the host's images when it is registered.
    const auto regions = Dispatch::Query(image.Get(u"RegionFeatures"));
    Dispatch::Query(regions.Get(u"Threshold")).Call(u"Execute");

    // A name that nobody knows becomes a property of the object.
    regions.Put(u"Reviewer", u"Ada");

    const auto area = Dispatch::Query(regions.Get(u"mRgnArea"));
    std::cout << regions.Get(u"Count").As<int>() << " regions with a mean area of "
              << area.Get(u"Mean").As<double>() << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}

/*
 * Builds a list of members from a class name, beginning with a histogram for every class. The name
 * is compared exactly, case included: "HxImage" gets four members, and an unknown or empty name
 * the histogram alone.
 */
#include "host/objects/built_in_members.h"

#include "host/objects/class_catalog.h"
#include "interfaces/host/host_members.h"

namespace hx::host {
namespace {

Member Operator(hxHostMemberIDs id, const char16_t* name, const char16_t* className)
{
    return {id, name, u"Operators", Role::Object, hxvtDispatch, className};
}

} // namespace

std::vector<Member> BuiltInMembers(std::u16string_view className)
{
    // A histogram has settings, so every object that asks gets one of its own.
    std::vector<Member> members{Operator(hxhmHistogram, u"Histogram", u"HxHistogram")};

    if (className == u"HxImage") {
        members.push_back(Operator(hxhmHistogramSampled, u"HistogramSampled", u"HxHistogram"));
        members.push_back(Operator(hxhmMorphology, u"Morphology", u"HxMorpho"));
        members.push_back({hxhmImageSet, u"ImageSet", u"Properties", Role::WeakLink, hxvtUnknown});
    } else if (className == u"HxImageSet") {
        members.push_back(
            {hxhmImageSetFile, u"ImageSetFile", u"Properties", Role::Value, hxvtUnknown});
        // An image set has three members while some class is registered under a name ending in
        // ".HxRegions", and two otherwise.
        if (FindBareClass(u"HxRegions"))
            members.push_back(Operator(hxhmImageSetAoi, u"Aoi", u"HxRegions"));
    }
    return members;
}

} // namespace hx::host

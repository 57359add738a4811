#include "tools/hx/image_sets.h"

#include "common/errors/codes.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "tools/hx/failure.h"

namespace hx::cli {

namespace {

/// Libraries name a set after its file, and some take a path without a folder for the name with
/// its extension: they are given the whole path, as a file dialog gives it.
std::u16string WholePath(const std::filesystem::path& source)
{
    return PathText(std::filesystem::absolute(source));
}

} // namespace

std::optional<api::ImageSets> OpenImageSets(const Session& session,
                                            const std::filesystem::path& source)
{
    return Concerning(source, [&]() -> std::optional<api::ImageSets> {
        // The driver asks each library in turn, once; asking it first whether one reads the file
        // would ask them all twice.
        try {
            return session.Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles")
                .Open(WholePath(source), hxicfHidden);
        } catch (const Error& error) {
            if (error.Code() == HXU::ReportedCode(hxheNoSetReader))
                return std::nullopt;
            throw;
        }
    });
}

api::ImageSetLocations SetLocation(LONG channel, LONG z, LONG time, LONG position, LONG site)
{
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    location.SetIndex(hxsdChannel, channel);
    location.SetIndex(hxsdZ, z);
    location.SetIndex(hxsdTime, time);
    location.SetIndex(hxsdScanPosition, position);
    location.SetIndex(hxsdSite, site);
    return location;
}

} // namespace hx::cli

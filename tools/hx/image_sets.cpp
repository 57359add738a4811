#include "tools/hx/image_sets.h"

#include "common/errors/codes.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "platform/files/system_error.h"
#include "platform/text/encoding.h"
#include "tools/hx/failure.h"

#include <fmt/format.h>

#include <cerrno>

namespace hx::cli {

namespace {

/// Libraries name a set after its file, and some take a path without a folder for the name with
/// its extension: they are given the whole path, as a file dialog gives it.
std::u16string WholePath(const std::filesystem::path& source)
{
    return PathText(std::filesystem::absolute(source));
}

/// Names on standard error the sets that the host left out of what it opened, as it told its log,
/// and gives their count. Those whose entries the full log let go are counted and told together,
/// before the ones that it still holds.
std::size_t ReportLeftOutSets(const api::ErrorLog& log)
{
    const auto dropped = std::size_t(log.Dropped(hxlsWarning, hxlaUser));
    TellForgotten(dropped, "earlier image set was left out, whose reason",
                  "earlier image sets were left out, whose reasons");
    std::size_t count = dropped;
    for (LONG i = 0; i < log.Count(); ++i) {
        if (log.Audience(i) != hxlaUser || log.Severity(i) != hxlsWarning)
            continue;
        fmt::print(stderr, "hx: {} (0x{:08X})\n", ToUtf8(log.Text(i)), ULONG(log.Code(i)));
        ++count;
    }
    return count;
}

} // namespace

std::optional<api::ImageSets> OpenImageSets(const Session& session,
                                            const std::filesystem::path& source)
{
    std::size_t leftOut = 0;
    return OpenImageSets(session, source, leftOut);
}

std::optional<api::ImageSets>
OpenImageSets(const Session& session, const std::filesystem::path& source, std::size_t& leftOut)
{
    // The log drops its oldest entries when it is full, so counting them would not find the new
    // ones; what the client read of it before has been reported already.
    const api::ErrorLog log = session.Engine().ErrorLog();
    log.Clear();
    std::optional<api::ImageSets> sets = Concerning(source, [&]() -> std::optional<api::ImageSets> {
        // A library that takes a file by its extension alone would blame a missing one on itself.
        std::error_code error;
        if (!std::filesystem::exists(source, error))
            ThrowFileError(error ? error.value() : ENOENT, "open", source);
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
    leftOut += ReportLeftOutSets(log);
    return sets;
}

bool ReadBySets(const api::ImageSets& sets, const std::filesystem::path& file)
{
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        return false;
    // A folder is the source of the planes that its files give.
    const std::filesystem::path folder = std::filesystem::absolute(file, ignored).parent_path();
    // The planes of a file follow each other, so that each file is compared once or little more.
    std::u16string last;
    for (LONG s = 0; s < sets.Count(); ++s) {
        const api::FrameSources planes = sets.Item(Variant(s)).FrameSources();
        for (LONG p = 0; p < planes.Count(); ++p) {
            const std::u16string path = planes.Item(p).FilePath();
            if (path.empty() || path == last)
                continue;
            last = path;
            if (IsSameFile(ToPath(path), file) || IsSameFile(ToPath(path), folder))
                return true;
        }
    }
    return false;
}

void RequireNotReadBySets(const api::ImageSets& sets, const std::filesystem::path& file,
                          std::string_view option)
{
    if (ReadBySets(sets, file))
        throw UsageError(
            fmt::format("{} must not be a file that the set reads: {}", option, file.string()));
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

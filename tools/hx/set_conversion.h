#pragma once

#include "interfaces/host/image_sets.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

#include <set>
#include <string>

namespace hx::cli {

/// The sets of a conversion of image sets: into a set file, or of a source that only an image-set
/// library reads. A file that only a format reads goes into a set file as one set of its frames.
/// None for any other conversion. `leftOut` counts the sets of the source that
/// could not be loaded, each named on standard error.
std::optional<api::ImageSets> SetsToConvert(const Session& session, const ConvertOptions& options,
                                            std::size_t& leftOut);

/// Writes the sets of the one source: the whole of them as a set file through the host's driver,
/// their one stack into the file of a format that the destination names, or one TIFF stack of each
/// set's channel into the destination folder, named for the set and the channel, with its
/// calibration. What is written stays when sets were left out of the source, but the conversion
/// fails.
void ConvertSets(const Session& session, const api::ImageSets& sets, const ConvertOptions& options,
                 std::size_t leftOut);

/// The sets of one of several sources converted into a folder, if it is a file that only an
/// image-set library reads; none for any other, which converts as a file of a format does.
/// `leftOut` counts the sets that could not be loaded, as above.
std::optional<api::ImageSets>
SetsOfSource(const Session& session, const std::filesystem::path& source, std::size_t& leftOut);

/// `name`, or where one of `names` is that already, the first of `name`_2, `name`_3 and so on
/// that none is, which then takes it: channels, sets or sources of one name would write one file.
std::string UniqueName(const std::string& name, std::set<std::string>& names);

/// The files of a conversion into a folder that were written, and those that failed.
struct ConversionCounts {
    std::size_t converted = 0;
    std::size_t failed = 0;
};

/// Writes one stack of each channel of each set of `source` into the destination folder, as
/// ConvertSets does, under a name that none of `names` is, which then takes it. A stack that fails
/// is named on standard error and does not stop the others.
ConversionCounts WriteChannelStacks(const Session& session, const api::ImageSets& sets,
                                    const std::filesystem::path& source,
                                    const ConvertOptions& options, std::set<std::string>& names);

} // namespace hx::cli

#pragma once

// The one way in which every command reads its source: a file that a format reads, an image set's
// file or folder, or a folder of images.

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "tools/hx/commands.h"
#include "tools/hx/image_files.h"
#include "tools/hx/session.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::cli {

/// A source, opened either way.
struct OpenedSource {
    /// Where a stream reads the source and the selection names no plane.
    std::optional<api::Stream> stream;
    std::optional<api::ImageSets> sets;
};

/// Which way a file of a kind that both read is opened.
enum class Preferred {
    /// A stream's frames, as `dump` writes them.
    Stream,
    /// A set's planes, as every other command takes them.
    Sets,
};

/// Opens a source as image sets where it is a folder or where the selection names planes; else a
/// file the preferred way, and the other where that does not read it. Fails where neither does.
OpenedSource OpenSource(const Session& session, const std::filesystem::path& source,
                        const SetSelection& selection, Preferred preferred);

/// Refuses to replace a file that the source reads, which would change what it holds: one that a
/// plane of its sets is read from, or one that its stream reads besides the source, such as a file
/// of each plane that the source names. `option` names the output in the message.
void RequireNotRead(const OpenedSource& opened, const std::filesystem::path& source,
                    const std::filesystem::path& output, std::string_view option);

/// How a command takes the frames of its source.
struct FrameUse {
    Frames frames = Frames::All;
    /// For all frames: the command's name, and the dimensions of a set that it steps through, the
    /// most fitting first. A selection that leaves more than one dimension longer than 1 is
    /// refused, and the message offers the options that choose within the others.
    std::string_view command;
    std::vector<hxSetDimension> sequence;
    /// The files that the command writes, each with the option that names it: refused, before
    /// anything is read, where a set of the source reads one of them.
    Outputs outputs;
};

/// What a command works on.
struct SourceFrames {
    /// The frames of a stream, or the chosen planes of a set with the set's spatial calibration,
    /// and its channel's name as the title where the planes have none.
    api::Image image;
    /// The frames or planes that the source offers, of which `image` may hold the first only.
    LONG count = 0;
};

/// Reads what a command works on, the sets of a source preferred; errors are blamed on `source`.
/// Of a set, the planes are those that `dump` writes with the same selection, but of one channel,
/// the first unless it is chosen.
SourceFrames ReadSource(const Session& session, const std::filesystem::path& source,
                        const SetSelection& selection, const FrameUse& use);

} // namespace hx::cli

#pragma once

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::cli {

api::Stream NewStream(const Session& session);

/// Opens a file to read it in a mode. Where no format takes it, the error says which extension no
/// format is registered for, before the library's text.
void OpenToRead(const api::Stream& stream, const std::filesystem::path& file, hxfmFileMode mode);

api::Stream OpenForReading(const Session& session, const std::filesystem::path& file);

/// Some frames of an open stream, as a new image. Errors are blamed on `file`.
api::Image ReadFrames(const api::Stream& stream, const std::filesystem::path& file, LONG first,
                      LONG count);

/// Whether the slide plug-in serves the file: a slide of one of its vendors, which it reads as
/// OpenSlide does, sparse tiles as background among them. Such a slide is read through it.
bool IsServedSlide(const Session& session, const std::filesystem::path& file);

/// The image of a pyramidal file through the very-large-image library, whose storage reads its
/// parts and levels on demand; none for a file of one level, or of another kind.
std::optional<api::Image> OpenPyramid(const Session& session, const std::filesystem::path& file);

/// The pyramid that a command reads whole, through its library as `OpenPyramid` gives it: that
/// reads what a stream reads of its first level and more, with the pixel size that a slide's
/// description gives, and reads no other level. None where the slide plug-in serves the file,
/// which its sets then read, or for a file of one level.
std::optional<api::Image> PyramidToRead(const Session& session, const std::filesystem::path& file);

inline constexpr std::size_t kNumbersPerLevel = 6;

/// The storage's resolution levels of an image: six numbers each, the scale across and down, the
/// width, the height and the tile size; none for an image in memory.
std::vector<double> ResolutionLevels(const api::Image& image);

/// Files that a command writes, each with the option that names it.
using Outputs = std::vector<std::pair<std::filesystem::path, std::string_view>>;

/// Refuses to replace a file that the open stream of `source` reads besides it, such as a file of
/// each plane that the source names, which would change what it holds. `option` names the output
/// in the message.
void RequireNotReadByStream(const api::Stream& stream, const std::filesystem::path& source,
                            const std::filesystem::path& output, std::string_view option);

enum class Frames { All, First };

/// A pyramid's first level as `PyramidToRead` gives it, else frames that a stream reads; refused,
/// before anything is read, where the stream reads one of the `outputs` besides the file.
api::Image ReadImage(const Session& session, const std::filesystem::path& file, Frames frames,
                     const Outputs& outputs = {});

/// `--format jpg` must not write a JPEG file that is called ".tif".
void RequireFormatOfName(const Session& session, const std::filesystem::path& destination,
                         std::string_view format);

/// Whether a destination is a file of a format by its name: no folder, and of an extension that a
/// format takes.
bool NamesImageFile(const Session& session, const std::filesystem::path& destination);

/// Writes the whole file, or leaves the destination as it was.
void WriteImage(const Session& session, const api::Image& image, const std::filesystem::path& file,
                const WriteOptions& options);

/// The extension of a file, without its dot.
std::string ExtensionOf(const std::filesystem::path& file);

/// Makes the stream write a format, whatever the names of its files.
void ChooseFormat(const api::Stream& stream, std::string_view extension);

/// The code of a compression that the stream's format offers, for an image if one is given.
LONG FindCompression(const api::Stream& stream, std::string_view name, const api::Image& image);

} // namespace hx::cli

#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"
#include "platform/base/types.h"
#include "platform/xml/xml.h"

#include <filesystem>
#include <optional>
#include <unordered_map>

namespace hx::tifset {

/// What the readers need beyond the description: the TIFF files that it names.
class OmeReadHost {
public:
    virtual ~OmeReadHost() = default;

    /// The directories of a TIFF file, counted by a reader of its own; nothing when the file does
    /// not open.
    virtual std::optional<std::int32_t> DirectoryCount(const std::filesystem::path& path) = 0;

    /// The ImageDescription of the first directory of a TIFF file; nothing for a file that is no
    /// TIFF or has none.
    virtual std::optional<std::string> FirstDescription(const std::filesystem::path& path) = 0;
};

/// Without a document only the sizes, sample type, significant bits and dimension order are read,
/// as the first look at a file needs. 52019 when the order does not begin with "XY", 52008 when it
/// holds other letters than Z, C and T; 52014 when a file that a TiffData names does not open.
HRESULT ReadOmePixels(OmeReadState& state, OmeReadHost& host, const XmlNode& pixels,
                      OmeDocument* document, OmeImage& image);

/// The plane's Z position is kept in micrometres, as every set keeps its frames' Z.
void ReadOmePlane(const XmlNode& plane, OmeDocument& document, OmeImage& image);

/// `fileDirectories` belongs to the Pixels element: the directory count of each file, by its entry
/// in the document's `Files` (-1 for the file being read), that a TiffData naming neither IFD nor
/// PlaneCount has counted, and that the later ones of the element in that file reuse.
HRESULT ReadOmeTiffData(OmeReadState& state, OmeReadHost& host, const XmlNode& tiffData,
                        OmeDocument& document,
                        std::unordered_map<std::int32_t, std::int32_t>& fileDirectories);

void ReadOmeStageLabel(const XmlNode& stageLabel, OmeImage& image);

} // namespace hx::tifset

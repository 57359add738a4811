#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"
#include "platform/automation/vartype.h"
#include "platform/base/types.h"

#include <string_view>

namespace hx::tifset {

/// What the OME-XML of one file says: the image sets it offers, as documents, and what they share.
struct OmeFile {
    OmeReadState state;
    std::vector<OmeDocument> documents;
    /// Whether the description held an Image that could be read.
    bool found = false;
    /// The file name without its last extension, which names the documents.
    std::u16string baseName;
    std::filesystem::path folder;
    /// The last write of the file, UTC.
    DATE startDate = 0;
    /// Whether each document is a set of the file, as the images of a file without plates are;
    /// else the first is, and the others are offered as documents.
    bool setPerDocument = false;
    /// Whether the instrument was added to the experiment's description: once per read.
    bool instrumentDescribed = false;
};

/// Reads the OME-XML of a TIFF file's first description, or of the companion file that it points
/// to, into documents. 1 when the text holds no usable OME-XML, text that does not parse included,
/// so that the file goes on as a plain TIFF; else the status of the element readers.
HRESULT ReadOmeXml(const std::filesystem::path& path, std::string_view description,
                   OmeReadHost& host, OmeFile& file);

/// Makes the samples of each plane one channel of colour, as the host shows RGB planes.
void JoinColourSamples(OmeDocument& document);

} // namespace hx::tifset

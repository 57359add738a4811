#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"

#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"

#include <algorithm>

namespace hx::tifset {

TiffSetSource::TiffSetSource(const std::filesystem::path& path) : path_(path)
{
    reader_.Open(path);
}

void TiffSetSource::Build()
{
    layout_ = BuildTiffImageSets(reader_);
    frameLayout_ = reader_.ScanTiffDirectory();
}

namespace {

/// Whether the first plane of a document of several samples a plane is of colour, which the host
/// shows as one channel; a plane that cannot be read is taken so, as one plane is read whole.
bool HasColourPlanes(TiffSetSource& source, const OmeDocument& document)
{
    const auto plane = LocateOmeTiffPlane(source.ome.state, document, 0, 0);
    if (!plane || plane->directory < 0)
        return true;
    bool colour = true;
    ToHResult([&] {
        CHxBigTiffReader other;
        CHxBigTiffReader& reader = plane->path == source.Path() ? source.Reader() : other;
        if (!reader.IsOpen())
            reader.Open(plane->path);
        reader.SelectDirectory(std::size_t(plane->directory));
        colour = reader.ScanTiffDirectory().colourModel != 1;
    });
    return colour;
}

} // namespace

bool TiffSetSource::BuildOme()
{
    OmeFileAccess files;
    reader_.SelectDirectory(0);
    const HRESULT status =
        ReadOmeXml(path_, reader_.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION), files, ome);
    // OME-XML that cannot be read leaves the file what it is without it: a plain TIFF.
    if (static_cast<std::uint32_t>(status) > 1 || ome.documents.empty()) {
        ome = OmeFile{};
        return false;
    }
    for (OmeDocument& document : ome.documents) {
        if (document.SamplesPerPlane > 1 && HasColourPlanes(*this, document))
            JoinColourSamples(document);
    }
    reader_.SelectDirectory(0);
    frameLayout_ = reader_.ScanTiffDirectory();
    return true;
}

void TiffSetSource::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    // The host asks with channel -1 for nothing.
    if (channel < 0 || channel >= layout_.channelCount) {
        std::fill(frames.begin(), frames.end(), std::uint8_t{0});
        return;
    }
    const std::size_t frameBytes = frameLayout_.BytesPerPlane();
    Require(frames.size() >= frameBytes * std::size_t(count), E_INVALIDARG,
            "The frames do not fit.");
    for (LONG i = 0; i < count; ++i) {
        reader_.ReadPlane(frames.subspan(i * frameBytes, frameBytes),
                          layout_.DirectoryOf(channel, first + i), frameLayout_);
    }
}

} // namespace hx::tifset

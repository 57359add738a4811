#include "HxStreamLib/formats/tiff/tiff_image_writer.h"

#include "HxStreamLib/core/frame_rate.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/formats/tiff/layout_description.h"
#include "HxStreamLib/formats/tiff/private_metadata_writer.h"
#include "common/host_access/extended_properties.h"
#include "common/pixels/signed_samples.h"
#include "common/tiff/private_tags.h"
#include "interfaces/HxStreamLib/extended_properties.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"
#include "platform/graphics/color.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"

#include <array>

namespace hx::stream {
namespace {

using tiff::TiffTagEntry;

constexpr char kSoftware[] = "Halcyra Imaging Lumetra Vantage Ed.";

void RequireWritable(const FileLayout& pixels, std::uint16_t scheme)
{
    const int bits = pixels.bitDepth;
    Require(bits == 8 || bits == 12 || bits == 16 || bits == 32, kInvalidDestination,
            "A TIFF file takes samples of 8, 12, 16 or 32 bits.");
    Require(pixels.channels == (pixels.colorModel == hxcmRGB ? 3 : 1), kInvalidDestination,
            "A TIFF file takes grey, palette and RGB images.");
    Require(bits == 8 || pixels.colorModel != hxcmPalette, kInvalidDestination,
            "A TIFF file takes palette images of 8 bits.");
    Require(scheme != COMPRESSION_JPEG || (bits == 8 && pixels.colorModel != hxcmPalette),
            kInvalidDestination, "JPEG compression takes grey and RGB images of 8 bits.");
    Require(scheme != COMPRESSION_NONE || pixels.FrameBytes() <= UINT32_MAX / pixels.frames,
            kInvalidDestination, "A TIFF file holds at most 4 GiB.");
}

Variant ExtendedProperty(const api::Image& image, DISPID id)
{
    const api::ObjMgrItem item = HXU::GetExtendedPropertyItem(image.Raw(), id);
    return item ? item.Value() : Variant();
}

TiffTagEntry SavedCalibration(IUnknown* calibration)
{
    return {TIFF_BYTE, SaveToBytes(*Query<IPersistStorage>(calibration))};
}

tiff::ScaleRecord ScaleOf(const api::SpatialCalib& spatial)
{
    return {
        .name = ToWindows1252(spatial.Name()),
        .unit = ToWindows1252(spatial.UnitName()),
        .scaleX = spatial.ScaleX(),
        .scaleY = spatial.ScaleY(),
        .originX = spatial.OriginX(),
        .originY = spatial.OriginY(),
        .angle = spatial.Angle(),
    };
}

/// Nothing if the 16 bits of the record would give the reader another range.
std::optional<tiff::DisplayRangeRecord> DisplayRangeOf(const StreamMetadata& ranges, bool isFloat)
{
    const ValueRange& values = ranges.valueRange;
    const ValueRange& shown = ranges.displayRange;
    if (isFloat ? !values.IsProper() : shown.maximum >= UINT16_MAX + 1)
        return std::nullopt;
    const auto level = [&](double limit) {
        return Saturate<std::uint16_t>(isFloat ? (limit - values.minimum) * UINT16_MAX /
                                                     (values.maximum - values.minimum)
                                               : limit);
    };
    return tiff::DisplayRangeRecord{level(shown.minimum), level(shown.maximum),
                                    ranges.rangeIsSigned};
}

class ImageWriter {
public:
    ImageWriter(tiff::TiffWriter& file, WriteSource& source, const TiffCompression& compression,
                const StreamMetadata& ranges, std::u16string_view fileName)
        : fileName_(fileName),
          file_(file),
          tags_(file.Tags()),
          source_(source),
          image_(source.Image()),
          pixels_(source.Layout()),
          compression_(compression),
          ranges_(ranges),
          hasOwnValueRange_(source.HasOwnValueRange()),
          signedBits_(SignedBits(image_, pixels_)),
          placesStrips_(pixels_.frames > 1 && compression.Scheme() == COMPRESSION_NONE)
    {
    }

    void Write()
    {
        SetFileTags();
        if (placesStrips_)
            file_.ReserveStrips(
                CheckedProduct<std::uint64_t>(pixels_.FrameBytes(), pixels_.frames));
        for (LONG position = 0; position < pixels_.frames; ++position) {
            const LONG frame = source_.SelectFrame(position);
            SetLayoutTags();
            SetDescriptiveTags(position == 0);
            SetRangeTags();
            WritePrivateMetadata(file_, image_, frame, position == 0);
            WriteStrips();
            file_.WriteDirectory();
        }
    }

private:
    bool IsFloat() const { return IsFloatingPoint(pixels_.dataType); }

    /// Signed samples that were raised as they were read, as the image's calibration tells, are
    /// stored signed again: the bits of those raised, which may be fewer than the sample's, or 0.
    static int SignedBits(const api::Image& image, const FileLayout& pixels)
    {
        const int bits = pixels.bitDepth;
        if ((bits != 8 && bits != 16 && bits != 32) || IsFloatingPoint(pixels.dataType) ||
            pixels.colorModel == hxcmPalette)
            return 0;
        return HXU::RaisedSignedBits(image.IntensityCalibration(), bits);
    }

    std::uint16_t SampleFormat() const
    {
        return IsFloat()          ? SAMPLEFORMAT_IEEEFP
               : signedBits_ != 0 ? SAMPLEFORMAT_INT
                                  : SAMPLEFORMAT_UINT;
    }

    /// What the first directory holds for all.
    void SetFileTags()
    {
        tags_.SetPrivate(hxttHXID, TiffTagEntry::OfText(tiff::kOwnFileMarker));
        if (const api::SpatialCalib spatial = image_.SpatialCalibration()) {
            tags_.SetPrivate(hxttSpatialCalib, SavedCalibration(spatial.Raw()));
            tags_.SetPrivate(hxttLMWINSCALTAG, tiff::EncodeScale(ScaleOf(spatial)));
        }
        // Samples of fewer bits are stored as signed samples of all of them, whose reader gives
        // them the calibration of their own range.
        const api::IntensityCalib intensity = image_.IntensityCalibration();
        if (intensity && (signedBits_ == 0 || signedBits_ == pixels_.bitDepth))
            tags_.SetPrivate(hxttIntensityCalib, SavedCalibration(intensity.Raw()));
    }

    void SetLayoutTags()
    {
        file_.SetField(TIFFTAG_IMAGEWIDTH, pixels_.width);
        file_.SetField(TIFFTAG_IMAGELENGTH, pixels_.height);
        file_.SetField(TIFFTAG_BITSPERSAMPLE, pixels_.bitDepth);
        file_.SetField(TIFFTAG_SAMPLEFORMAT, SampleFormat());
        file_.SetField(TIFFTAG_SAMPLESPERPIXEL, pixels_.channels);
        file_.SetField(TIFFTAG_PHOTOMETRIC, int{pixels_.colorModel});
        file_.SetField(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        file_.SetField(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        file_.SetField(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (pixels_.colorModel == hxcmPalette)
            SetColorMap();

        file_.SetField(TIFFTAG_COMPRESSION, compression_.Scheme());
        if (const std::optional<std::uint16_t> predictor = compression_.PredictorFor(pixels_))
            file_.SetField(TIFFTAG_PREDICTOR, *predictor);
        file_.SetField(TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file_.Handle(), UINT32_MAX));
    }

    void SetColorMap()
    {
        constexpr std::uint16_t kByteToWord = 257;
        std::array<std::uint16_t, 256> red{}, green{}, blue{};
        for (std::size_t i = 0; i < std::min(red.size(), pixels_.palette.size()); ++i) {
            red[i] = GetRValue(pixels_.palette[i]) * kByteToWord;
            green[i] = GetGValue(pixels_.palette[i]) * kByteToWord;
            blue[i] = GetBValue(pixels_.palette[i]) * kByteToWord;
        }
        file_.SetField(TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }

    /// Asked for anew with each frame, since those who hear of a frame may change them.
    void SetDescriptiveTags(bool first)
    {
        SetText(TIFFTAG_DOCUMENTNAME, image_.Title());
        SetDescription(first);
        SetText(TIFFTAG_ARTIST, image_.Artist());
        SetText(TIFFTAG_COPYRIGHT,
                ValueOr(ExtendedProperty(image_, DISPID_IMAGE_COPYRIGHT), std::u16string()));
        file_.SetField(TIFFTAG_SOFTWARE, kSoftware);
        file_.SetField(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        file_.SetField(TIFFTAG_XRESOLUTION, double(std::max(image_.DotsPerInchX(), 0)));
        file_.SetField(TIFFTAG_YRESOLUTION, double(std::max(image_.DotsPerInchY(), 0)));

        if (pixels_.frames == 1)
            return;
        const double rate = FrameRateOf(image_);
        if (rate != 0)
            tags_.SetPrivate(hxttFramesPerSecond, TiffTagEntry::OfDoubles({rate}));
    }

    /// A description of the planes of a stack would tell readers of planes that one frame does
    /// not have, unless it describes that one plane alone, a numpy shape or an ImageJ header that
    /// counts other planes than the frames would have them take too few pages or refuse them, and
    /// a numpy shape of planes of samples, as a source of separate planes has it, would have them
    /// reshape our interleaved pages.
    /// Readers take a description of the layout from the first page alone, and one on every page
    /// would grow the file with the square of its planes.
    void SetDescription(bool first)
    {
        const std::u16string description = image_.Description();
        if (!DescribesLayout(description)) {
            SetText(TIFFTAG_IMAGEDESCRIPTION, description);
            return;
        }
        if (!first)
            return;
        // An image read from a file is named after it. A file of a set that leaves the set's
        // description to another stays one of the set under its own name, where the others find it.
        const bool keeps = pixels_.frames > 1 || DescribesOnePlane(description, image_.Name()) ||
                           (DefersToMetadataFile(description) && image_.Name() == fileName_);
        if (keeps && ShapeFitsPages(description, pixels_.frames, pixels_.height, pixels_.width,
                                    pixels_.channels))
            SetText(TIFFTAG_IMAGEDESCRIPTION,
                    OmeDescriptionOfCopy(description, image_.Name(), fileName_));
    }

    void SetText(std::uint32_t tag, std::u16string_view text)
    {
        if (!text.empty())
            file_.SetField(tag, ToWindows1252(text).c_str());
    }

    void SetRangeTags()
    {
        const ValueRange& values = ranges_.valueRange;
        if (IsFloat())
            tags_.SetPrivate(hxttFLOATRANGETAG,
                             tiff::EncodeFloatRange({values.minimum, values.maximum}));
        if (const auto shown = DisplayRangeOf(ranges_, IsFloat()); shown && hasOwnValueRange_)
            tags_.SetPrivate(hxttDISPRANGETAG, tiff::EncodeDisplayRange(*shown));
    }

    void WriteStrips()
    {
        const auto stripRows = tags_.Field<std::uint32_t>(TIFFTAG_ROWSPERSTRIP);
        std::uint32_t strip = 0;
        lines_.clear();
        for (LONG y = 0; y < pixels_.height; ++y) {
            const ByteSpan row = source_.PackedRow(y);
            lines_.insert(lines_.end(), row.begin(), row.end());
            if (signedBits_ != 0)
                LowerSignedSamples(MutableByteSpan(lines_).last(row.size()), pixels_.SampleBytes(),
                                   signedBits_);
            if ((y + 1) % stripRows == 0 || y + 1 == pixels_.height) {
                StoreStrip(strip++);
                lines_.clear();
            }
        }
    }

    void StoreStrip(std::uint32_t strip)
    {
        if (placesStrips_)
            file_.PlaceStrip(strip, lines_);
        else
            file_.WriteStrip(strip, lines_);
    }

    /// The name of the file written, which a description of the layout of its source names.
    const std::u16string fileName_;
    tiff::TiffWriter& file_;
    tiff::DirectoryTags& tags_;
    WriteSource& source_;
    const api::Image& image_;
    const FileLayout& pixels_;
    const TiffCompression& compression_;
    const StreamMetadata& ranges_;
    const bool hasOwnValueRange_;
    const int signedBits_;
    /// Readers that know a stack from its description take its uncompressed frames as one run
    /// from the first: some always, others where the directories seem to leave room for it, as
    /// those of a small stack do. So the frames lie together, ahead of every directory and of the
    /// large tags of the first.
    const bool placesStrips_;
    Bytes lines_;
};

} // namespace

void WriteTiffImage(tiff::TiffWriter& file, WriteSource& source, const TiffCompression& compression,
                    const StreamMetadata& ranges, std::u16string_view fileName)
{
    // Fields of 12 bits are kept for the images whose samples fit them, as files written before
    // and their readers have them.
    source.KeepEverySampleWhole();
    RequireWritable(source.Layout(), compression.Scheme());
    ImageWriter(file, source, compression, ranges, fileName).Write();
}

} // namespace hx::stream

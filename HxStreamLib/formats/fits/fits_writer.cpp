/*
 * Writes an image into a draft that is committed only after everything has been written and
 * closed. The constructor lets CFITSIO create the draft, and Write may then be called once, since
 * it closes the file. If the image names another FITS file as its source, the HDUs of that file
 * are copied in order and the new image replaces the first one with data; otherwise the image
 * stands alone. The image itself goes out as header, keywords and then rows, which pass through
 * RowCalibrator if there is a calibration.
 */
#include "HxStreamLib/formats/fits/fits_writer.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/write_source.h"
#include "HxStreamLib/formats/fits/fits_keyword_writer.h"
#include "common/pixels/signed_samples.h"
#include "common/values/arrays.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

/// Calibrated values may be negative, so they are stored signed; unsigned samples of 16 and 32 bits
/// keep their whole range through the offset that the standard gives them. Bytes that were signed
/// before they were raised are signed bytes again.
DataType StoredType(const FileLayout& image, const api::IntensityCalib& calibration)
{
    Require(image.channels == 1, kInvalidDestination, "A FITS file takes only grey images.");
    const int bits = image.bitDepth;
    Require((bits >= 8 && bits <= 16) || bits == 32 || bits == 64, kInvalidDestination,
            "A FITS file takes samples of 8 to 16, 32 or 64 bits.");
    // Has to come before the general rules, which leave UnsignedChar as it is.
    if (image.dataType == DataType::UnsignedChar && bits == 8 &&
        HXU::HasRaisedSignedPoints(calibration, 8))
        return DataType::SignedChar;
    if (!calibration)
        return image.dataType;
    if (image.dataType == DataType::UnsignedShort)
        return DataType::SignedShort;
    return image.dataType == DataType::UnsignedLong ? DataType::SignedLong : image.dataType;
}

template <class Sample>
Sample ToSample(double value)
{
    // Rounds halves upwards, so 2.5 becomes 3 and -2.5 becomes -2; a bare cast would cut towards
    // zero.
    if constexpr (std::is_integral_v<Sample>)
        return Saturate<Sample>(std::floor(value + 0.5));
    else
        return static_cast<Sample>(value);
}

/// Turns the rows of an image into those of its calibrated values.
class RowCalibrator {
public:
    RowCalibrator(api::IntensityCalib calibration, const FileLayout& image, DataType stored)
        : calibration_(std::move(calibration)),
          rawType_(image.dataType),
          storedType_(stored),
          raw_(image.width),
          row_(raw_.size() * GetDataTypeSize(stored))
    {
    }

    // Takes one row of raw samples and converts it with a single call to the calibration. The
    // result points into row_, so it holds only until the next call.
    ByteSpan operator()(ByteSpan samples)
    {
        VisitSampleType(rawType_, [&]<class Sample>(Sample) {
            for (std::size_t x = 0; x < raw_.size(); ++x)
                raw_[x] = Load<Sample>(&samples[x * sizeof(Sample)]);
        });
        const Variant result = calibration_.ConvertValues(HXU::LendArray(raw_.data(), raw_.size()));
        const HXU::ArrayArgument<double> values(result, raw_.size());
        VisitSampleType(storedType_, [&]<class Sample>(Sample) {
            for (std::size_t x = 0; x < raw_.size(); ++x)
                Store(&row_[x * sizeof(Sample)], ToSample<Sample>(values[x]));
        });
        return row_;
    }

private:
    const api::IntensityCalib calibration_;
    const DataType rawType_;
    const DataType storedType_;
    // Must be declared before row_, whose size is computed from it.
    std::vector<double> raw_;
    Bytes row_;
};

bool HasFitsExtension(std::u16string_view path)
{
    return EndsWithNoCase(path, u".fits") || EndsWithNoCase(path, u".fit") ||
           EndsWithNoCase(path, u".fts");
}

} // namespace

FitsWriter::FitsWriter(const std::filesystem::path& path) : path_(path), draft_(path)
{
    // CFITSIO insists on creating its file itself.
    const std::filesystem::path& draft = draft_.DraftPath();
    // Read before the draft is removed, because the file that CFITSIO creates in its place has
    // permissions of its own.
    const std::filesystem::perms permissions = std::filesystem::status(draft).permissions();
    RemoveFile(draft);
    file_ = FitsFile::Create(draft);
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, so a refusal here
    // does not stop the writing.
    std::filesystem::permissions(draft, permissions, ignored);
}

void FitsWriter::Write(WriteSource& source)
{
    const std::unique_ptr<FitsFile> origin = OpenOrigin(source);
    // A false result from CopyAroundImage does not mean an empty draft: the HDUs of the origin
    // have all been copied, and the image is appended after them.
    if (!origin || !CopyAroundImage(*origin, source))
        WriteImage(source);
    file_->Close();
    draft_.Commit();
}

std::unique_ptr<FitsFile> FitsWriter::OpenOrigin(const WriteSource& source) const
{
    const std::u16string name = SourcePathOf(source.Image().Attributes());
    std::unique_ptr<FitsFile> origin;
    // An image read from the very file that is being replaced gets no origin, so the other HDUs of
    // that file are not carried over. An origin that cannot be opened leaves the pointer null, and
    // the image is written alone.
    if (HasFitsExtension(name) && !IsSameFile(ToPath(name), path_))
        ToHResult([&] { origin = FitsFile::Open(ToPath(name)); });
    return origin;
}

bool FitsWriter::CopyAroundImage(FitsFile& origin, WriteSource& source)
{
    bool written = false;
    int hdu = 0;
    // The image has been read, so a failure here most likely lies in the rest of its file.
    const auto fromOrigin = [&](auto step) {
        try {
            return step();
        } catch (const Error& error) {
            Throw(error.Code(),
                  fmt::format("HDU {} of the file that the image was read from cannot "
                              "be copied. {}",
                              hdu, error.Detail()));
        }
    };
    for (; fromOrigin([&] { return origin.MoveTo(hdu); }); ++hdu) {
        // The first image with data is also the one that the FITS reader picks. With an empty HDU
        // 0 and images in 1 and 2, HDU 0 is copied, 1 is replaced and 2 is copied.
        if (!written &&
            fromOrigin([&] { return origin.Image().value_or(FitsImage()).HasData(); })) {
            WriteImage(source);
            written = true;
        } else {
            fromOrigin([&] { file_->AppendCopy(origin); });
        }
    }
    return written;
}

void FitsWriter::WriteImage(WriteSource& source)
{
    const FileLayout& image = source.Layout();
    const api::IntensityCalib calibration = source.Image().IntensityCalibration();
    const DataType stored = StoredType(image, calibration);
    file_->AppendImage(stored, {image.width, image.height, image.frames});
    // A header that grew after its pixels would have to move them all.
    WriteFitsKeywords(*file_, source.Image().Attributes(), IsFloatingPoint(stored));

    RowCalibrator calibrate(calibration, image, stored);
    // Runs on through all frames and is never reset: at a width of 100 and a height of 50, frame 2
    // begins at sample 10000.
    std::int64_t first = 0;
    for (LONG position = 0; position < image.frames; ++position) {
        source.SelectFrame(position);
        for (LONG y = 0; y < image.height; ++y, first += image.width) {
            if (calibration)
                file_->WriteSamples(stored, first, calibrate(source.Row(y)));
            else
                file_->WriteSamples(image.dataType, first, source.Row(y));
        }
    }
}

} // namespace hx::stream
